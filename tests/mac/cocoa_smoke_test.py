#!/usr/bin/env python3
"""Starts the built Brindlepad.app on Qt's cocoa platform, in the Mac's own window session, and
checks what a user sees first: one window, titled as the program names it, of its content size,
centred across the screen and on screen, with the style Titled | Closable | Resizable (11: no
Miniaturizable, whatever Qt sets); a menu bar whose application menu holds Quit on ⌘Q and whose
Edit menu holds the program's editing commands on their keys; and that choosing Quit ends the
program with status 0.

With --alert it checks the alert instead: a list one line over the batch limit, pasted with ⌘V
and sent with ⌘Return, brings up an alert that is Qt's own widget window (the one the window
tests run), not a native NSAlert; ⌘Return, pressed again and held so that it repeats, leaves it
up; Escape dismisses it, and the window's style is still 11 afterwards. It uses the pasteboard for a moment and gives it back. The alert's texts
are drawn by Qt and cannot be read through AppKit; the window tests check them.

The window and the menus are read inside the program by tests/mac/CocoaProbe.mm, loaded with
DYLD_INSERT_LIBRARIES: the program carries no code for tests, and reading them from outside,
through the accessibility API or System Events, would need an accessibility permission that a CI
runner's session is not known to have (the window server's list of windows names a window only
with the screen-recording permission). What the probe cannot see is how the window looks.
DYLD_INSERT_LIBRARIES works on a bundle without the hardened runtime, as the build tree's and
the ad-hoc signed one are; a Developer ID build refuses it.

macOS only. Usage: cocoa_smoke_test.py BUNDLE PROBE FACTS [--alert]
  BUNDLE  Brindlepad.app;  PROBE  the CocoaProbe library;
  FACTS   the brindlepad-facts tool, or a .json file of what it printed (for a bundle checked
          where the program was not built, as the workflow's disk image is)
"""
import json
import os
import pathlib
import plistlib
import subprocess
import sys
import tempfile

TIMEOUT = 60  # seconds for the program to start, be looked at and quit


def main():
    arguments = sys.argv[1:]
    alert = "--alert" in arguments
    if alert:
        arguments.remove("--alert")
    if len(arguments) != 3:
        sys.exit(__doc__)
    bundle, probe, facts_tool = (pathlib.Path(argument) for argument in arguments)
    if facts_tool.suffix == ".json":
        facts = json.loads(facts_tool.read_text(encoding="utf-8"))
    else:
        facts = json.loads(subprocess.run([str(facts_tool)], capture_output=True, text=True,
                                          check=True).stdout)
    with open(bundle / "Contents" / "Info.plist", "rb") as f:
        executable = bundle / "Contents" / "MacOS" / plistlib.load(f)["CFBundleExecutable"]

    with tempfile.TemporaryDirectory() as folder:
        report_path = pathlib.Path(folder) / "report.json"
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith("QT_")}
        environment.update(DYLD_INSERT_LIBRARIES=str(probe.resolve()),
                           COCOA_PROBE_REPORT=str(report_path), QT_QPA_PLATFORM="cocoa")
        if alert:
            environment["COCOA_PROBE_ALERT"] = str(facts["maximumTitleCount"] + 1)
        try:
            run = subprocess.run([str(executable)], env=environment, capture_output=True,
                                 text=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired as expired:
            print(f"FAIL the program did not quit within {TIMEOUT} s\n{expired.stderr or ''}")
            return 1
        if not report_path.exists():
            print(f"FAIL the probe wrote no report (status {run.returncode}):\n{run.stderr}")
            return 1
        report = json.loads(report_path.read_text(encoding="utf-8"))
    print(json.dumps(report, indent=1, ensure_ascii=False))

    problems = []

    def check(condition, message):
        print(("ok   " if condition else "FAIL ") + message)
        if not condition:
            problems.append(message)

    check(run.returncode == 0, f"Quit ends the program with status 0 (got {run.returncode})")
    if alert:
        check_alert(report, check, facts["window"]["styleMask"])
        return 1 if problems else 0
    titled = [w for w in report["windows"] if w["title"]]
    check(len(titled) == 1, f"one titled window is on screen (got {len(titled)})")
    if titled:
        window = titled[0]
        check(window["title"] == facts["title"], f"its title is {facts['title']!r}")
        check(window["styleMask"] == facts["window"]["styleMask"],
              f"its style is {facts['window']['styleMask']} (got {window['styleMask']})")
        width, height = facts["window"]["content"][2:]
        check(abs(window["content"][2] - width) < 0.5 and abs(window["content"][3] - height) < 0.5,
              f"its content is {width}x{height} points (got {window['content'][2:]})")
        x, y, w, h = window["frame"]
        sx, sy, sw, sh = window["screen"]
        check(sx <= x and x + w <= sx + sw and sy <= y and y + h <= sy + sh,
              "its frame lies within the screen's visible frame")
        check(abs((x + w / 2) - (sx + sw / 2)) <= 1, "it is centred across the screen")
        check(window["occlusionVisible"], "the window server shows it")

    menus = report["menus"]
    application = menus[0]["items"] if menus else []
    check(any(item["key"] == "q" and item["command"] and item["title"].startswith("Quit")
              for item in application), "the application menu holds Quit on ⌘Q")
    wanted = next(m for m in facts["menus"] if m["title"] == "Edit")
    edit = next((m for m in menus if m["title"] == "Edit"), None)
    check(edit is not None, "the menu bar holds the Edit menu")
    if edit:
        # AppKit adds its own items (dictation, emoji) to a menu named Edit, after the program's.
        got = [(item["title"], item["key"], item["command"]) for item in edit["items"]]
        expected = [(item["title"], item["key"], True) for item in wanted["items"]]
        check(got[:len(expected)] == expected, f"the Edit menu holds {expected} first (got {got})")
    return 1 if problems else 0


def check_alert(report, check, style):
    alert = report.get("alert")
    check(alert is not None, "a list over the limit, sent with ⌘Return, brings up an alert")
    if not alert:
        return
    check("QNSView" in alert["contentViewClass"],
          f"the alert is Qt's widget window, not a native NSAlert (its view: "
          f"{alert['contentViewClass']}, its window: {alert['class']})")
    check(alert["modal"], "the alert is modal")
    check(report.get("alertUpAfterCommandReturn") is True,
          "⌘Return, pressed again and repeating, leaves the alert up")
    check(report.get("alertUpAfterEscape") is False, "Escape dismisses the alert")
    check(report.get("styleMaskAfterAlert") == style,
          f"the window's style is {style} once the alert has gone "
          f"(got {report.get('styleMaskAfterAlert')})")


if __name__ == "__main__":
    sys.exit(main())
