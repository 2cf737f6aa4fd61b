#!/usr/bin/env python3
"""The program as a person meets it: the real build on a display server of its own (see
backends.py), driven by real key events and the real clipboard, handing its URL to a recorder
that is the registered handler of things: URLs in a private desktop."""

import argparse
import os
import urllib.parse
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from dataclasses import dataclass
from typing import Callable

from backends import DESKTOPS

WINDOW_TITLE = "Add List to Things"


def is_window(name):
    return name == WINDOW_TITLE


def is_alert(name):
    # An alert has only its two texts: no title of its own.
    return name != WINDOW_TITLE


HERE = os.path.dirname(os.path.abspath(__file__))
RECORDER = os.path.join(HERE, "..", "support", "record-url")


def url(titles):
    return "things:///add?titles=" + titles + "&reveal=true"


def encoded(*titles):
    """The query encoding of the titles joined by line feeds: everything a query does not allow,
    and "&", as UTF-8 %XX."""
    return urllib.parse.quote("\n".join(titles), safe="!$'()*+,;=:@/?~")


class Session:
    """One run of the program in a fresh private desktop."""

    def __init__(self, desktop, program, register=True):
        self.desktop = desktop
        self.program = program
        self.folder = tempfile.mkdtemp(prefix="brindlepad-e2e-")
        for sub in ("data/applications", "config", "home", "runtime"):
            os.makedirs(os.path.join(self.folder, sub))
        os.chmod(os.path.join(self.folder, "runtime"), 0o700)
        self.urls_file = os.path.join(self.folder, "urls")
        if register:
            self.register_handler()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        self.env.update(
            HOME=self.path("home"),
            XDG_DATA_HOME=self.path("data"), XDG_DATA_DIRS=self.path("data"),
            XDG_CONFIG_HOME=self.path("config"), XDG_CONFIG_DIRS=self.path("config"),
            XDG_RUNTIME_DIR=self.path("runtime"), BROWSER="false")
        self.env.update(desktop.program_environment())
        self.editor_copied = False
        self.process = None
        self.windows = None
        self.window = None

    def path(self, sub):
        return os.path.join(self.folder, sub)

    def register_handler(self, exec_line=None):
        with open(self.path("data/applications/recorder.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                        f"Exec={exec_line or f'{RECORDER} {self.urls_file} %u'}\n"
                        "MimeType=x-scheme-handler/things;\n")
        with open(self.path("config/mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\nx-scheme-handler/things=recorder.desktop\n")

    def start(self):
        self.process = subprocess.Popen([self.program], env=self.env, cwd=self.path("home"),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.windows = self.desktop.watch(self.process.pid)
        self.window = self.windows.wait(is_window)
        assert self.window, "the window did not appear"
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.desktop.forget_clipboard()
        shutil.rmtree(self.folder, ignore_errors=True)

    # Input ---------------------------------------------------------------------------------

    def key(self, *keys):
        self.desktop.key(*keys)

    def type(self, text):
        self.desktop.type(text)

    def set_clipboard(self, text):
        self.editor_copied = False
        self.desktop.set_clipboard(text)

    def paste(self, text):
        self.set_clipboard(text)
        self.key("ctrl+v")

    def editor_text(self):
        """The editor's text, copied out through the clipboard (which turns no-break spaces
        into spaces, as copying from the editor does). The program takes the clipboard only once
        it has handled every key sent before, a paste included."""
        if self.editor_copied:
            self.set_clipboard("\0sentinel")  # no paste is in flight: hand it back to xclip
        self.editor_copied = True
        before = self.desktop.clipboard_owner()
        self.key("ctrl+a", "ctrl+c")
        deadline = time.monotonic() + 120
        while self.desktop.clipboard_owner() in (before, 0, None):
            assert time.monotonic() < deadline, "the editor did not copy"
            time.sleep(0.02)
        return self.desktop.clipboard()

    def click(self, x, y):
        """Clicks at a point of the content area, in points from its bottom-left corner."""
        _, _, _, height = self.desktop.geometry(self.window)
        self.desktop.click(self.window, x, height - y)

    def click_add(self):
        self.click(420 + 60, 18 + 15)

    def click_cancel(self):
        self.click(320 + 45, 18 + 15)

    # Observation ---------------------------------------------------------------------------

    def wait_for_alert(self, timeout=10):
        alert = self.windows.wait(is_alert, timeout)
        assert alert, "no alert appeared"
        return alert

    def shown_titles(self):
        """The titles of the program's windows that show now."""
        windows = self.desktop.find_windows(self.process.pid)
        return [self.desktop.title(window) for window in windows]

    def request_close(self):
        self.desktop.request_close(self.window)

    def screenshot(self, name, out):
        if out:
            self.desktop.screenshot(os.path.join(out, name), self.window)

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")

    def assert_running(self):
        assert self.process.poll() is None, f"the program ended with {self.process.returncode}"

    def urls(self):
        try:
            with open(self.urls_file) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_urls(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.urls()) < count and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.urls()


# The cases ---------------------------------------------------------------------------------

HAND_OVER = [
    ("plain", "Buy oat milk\nCall the plumber\nBook train tickets for Friday\nReply to Anna",
     "Buy%20oat%20milk%0ACall%20the%20plumber%0ABook%20train%20tickets%20for%20Friday"
     "%0AReply%20to%20Anna"),
    ("CRLF", "one\r\ntwo\r\nthree\r\n", "one%0Atwo%0Athree"),
    ("blank lines and surrounding spaces", "  first  \n\n\n\t second\t\n   \n", "first%0Asecond"),
    ("accents and an emoji", "Café crème\n🎉 party\nnaïve ☕",
     "Caf%C3%A9%20cr%C3%A8me%0A%F0%9F%8E%89%20party%0Ana%C3%AFve%20%E2%98%95"),
    ("reserved characters", "a & b + c % d # e = f / g ? h",
     "a%20%26%20b%20+%20c%20%25%20d%20%23%20e%20=%20f%20/%20g%20?%20h"),
    ("inner no-break space", "tea\u00a0time\n\u00a0edge\u00a0", "tea%C2%A0time%0Aedge"),
    ("shell metacharacters", "$(touch pwned); `touch pwned` | \"q\" 'q' \\ > pwned",
     "$(touch%20pwned);%20%60touch%20pwned%60%20%7C%20%22q%22%20'q'%20%5C%20%3E%20pwned"),
    ("NUL, control characters and bidirectional overrides",
     "nul\0inside\n\x01\x07bell\x1b[31mred\n\u202eevil\u202c txt\n%s %u %% ${HOME}",
     encoded("nul\0inside", "\x01\x07bell\x1b[31mred", "\u202eevil\u202c txt",
             "%s %u %% ${HOME}")),
]


def hand_over(text, expected, by_button=False, shot=None):
    def case(session, out):
        session.start()
        session.paste(text)
        if shot:
            session.editor_text()  # the paste has landed
            session.key("ctrl+End")
            session.screenshot(shot, out)
        if by_button:
            session.click_add()
        else:
            session.key("ctrl+Return")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url(expected)], session.urls()
        assert not os.path.exists(session.path("home/pwned"))
    return case


def keys_insert_lines(session, out):
    session.start()
    session.type("a")
    session.key("Return")
    session.type("b")
    session.key("shift+Return")
    session.type("c")
    session.key("ctrl+KP_Enter")  # had it sent the list, the "d" would never arrive
    session.type("d")
    session.key("ctrl+shift+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("a%0Ab%0Acd")], session.urls()


def quits_on(*keys):
    def case(session, out):
        session.start()
        session.paste("not sent")
        session.key(*keys)
        assert session.wait_exit() == 0
        assert session.urls() == []
    return case


def over_the_limits(text, shot=None):
    def case(session, out):
        session.start()
        session.paste(text)
        session.key("ctrl+Return")
        session.wait_for_alert()
        session.screenshot(shot, out) if shot else None
        session.key("Return")  # dismisses the alert
        session.assert_running()
        assert session.editor_text() == text
        assert session.urls() == []
        session.key("Escape")
        assert session.wait_exit() == 0
        assert session.urls() == []
    return case


HUGE_LINES = 340_000


def huge_list():
    """About 20 MB in over 300,000 lines, plain enough to come back unchanged through a copy."""
    words = ["buy", "milk", "call", "Anna", "café", "crème", "book", "train", "tickets",
             "Friday", "naïve", "résumé", "renew", "passport", "plan", "Zürich", "review"]
    lines = []
    for i in range(HUGE_LINES):
        lines.append(" ".join(words[(i * 7 + k * 3) % len(words)] for k in range(6 + i % 5))
                     + f" #{i:07d}")
    return "\n".join(lines) + "\n"


def huge_paste(session, out):
    session.start()
    text = huge_list()
    assert len(text.encode()) > 20_000_000
    session.paste(text)
    session.key("ctrl+Return")
    session.wait_for_alert(timeout=120)
    session.key("Return")
    session.assert_running()
    assert session.editor_text() == text, "the text changed"
    assert session.urls() == []
    session.key("Escape")
    assert session.wait_exit() == 0


def failure_then_retry(session, out):
    session.start()
    text = "first\nsecond"
    session.paste(text)
    session.key("ctrl+Return")
    session.wait_for_alert()
    session.screenshot("failure-alert.png", out)
    session.key("Return")
    session.assert_running()
    assert session.editor_text() == text
    session.register_handler()
    # The desktop notices a new handler a moment after it appears; retry until it does.
    deadline = time.monotonic() + 15
    while True:
        time.sleep(0.5)
        session.windows.forget()
        session.key("ctrl+Return")
        if session.windows.wait(is_alert, timeout=1.5) is None:
            break
        assert time.monotonic() < deadline, "the new handler was never used"
        session.key("Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("first%0Asecond")], session.urls()


def handler_cannot_start(exec_line):
    """A registered handler whose program cannot be executed: the failure alert, the text kept."""
    def case(session, out):
        broken = session.path("broken-handler")
        with open(broken, "w") as script:
            script.write(f"#!/no/such/interpreter\nprintf '%s\\n' \"$1\" >> {session.urls_file}\n")
        os.chmod(broken, 0o755)
        session.register_handler(exec_line.format(broken=broken))
        session.start()
        text = "kept\nafter a failure"
        session.paste(text)
        session.key("ctrl+Return")
        assert session.wait_for_alert(), "no failure alert"
        session.key("Return")
        session.assert_running()
        assert session.editor_text() == text, "the text changed"
        assert session.urls() == []
        session.key("Escape")
        assert session.wait_exit() == 0
    return case


def empty_sends_nothing(session, out):
    session.start()
    session.key("ctrl+Return")
    session.paste("  \n\t\n\u3000\n")
    session.key("ctrl+Return")
    # Had either shown anything, this would not get through: the keys go to the editor.
    session.key("ctrl+a")
    session.type("z")
    assert session.shown_titles() == [WINDOW_TITLE]
    session.assert_running()
    assert session.urls() == []
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("z")], session.urls()


def cancel_button(session, out):
    session.start()
    session.paste("not sent")
    session.click_cancel()
    assert session.wait_exit() == 0
    assert session.urls() == []


def close_control(session, out):
    session.start()
    session.paste("not sent")
    session.editor_text()
    session.request_close()
    assert session.wait_exit() == 0
    assert session.urls() == []


@dataclass
class Case:
    name: str
    run: Callable
    handler_registered: bool = True  # the recorder is the things: handler from the start


CASES = [Case(f"hand-over: {name}", hand_over(text, expected,
                                              shot="window.png" if name == "plain" else None))
         for name, text, expected in HAND_OVER]
CASES += [
    Case("hand-over by the Add to Things button",
         hand_over("by button\nclick", "by%20button%0Aclick", by_button=True)),
    Case("keys: Return and Shift+Return insert a line, Ctrl+KP_Enter sends nothing, "
         "Ctrl+Shift+Return sends", keys_insert_lines),
    Case("keys: Escape quits", quits_on("Escape")),
    Case("keys: Ctrl+Shift+Escape quits", quits_on("ctrl+shift+Escape")),
    Case("keys: Ctrl+Q quits", quits_on("ctrl+q")),
    Case("limits: 251 one-character titles",
         over_the_limits("x\n" * 251, shot="limits-alert.png")),
    Case("limits: one title of 4,001 units", over_the_limits("y" * 4001)),
    Case("limits: a paste of 20 MB", huge_paste),
    Case("failure: no handler, then one registered", failure_then_retry,
         handler_registered=False),
    Case("failure: a handler script with a missing interpreter",
         handler_cannot_start("{broken} %u"), handler_registered=False),
    Case("failure: a handler that runs env on a missing program",
         handler_cannot_start("env FOO=1 /no/such/program %u"), handler_registered=False),
    Case("empty: nothing is sent or shown", empty_sends_nothing),
    Case("ending: the Cancel button", cancel_button),
    Case("ending: the window's close control", close_control),
]


def run_cases(desktop, program, cases, screenshots):
    """Runs the cases one after another on the started desktop; returns (passed, failed)."""
    passed = failed = 0
    for case in cases:
        session = Session(desktop, program, register=case.handler_registered)
        started = time.monotonic()
        try:
            case.run(session, screenshots)
            passed += 1
            print(f"ok     [{desktop.name}] {case.name} ({time.monotonic() - started:.1f} s)",
                  flush=True)
        except Exception as error:
            failed += 1
            print(f"FAILED [{desktop.name}] {case.name}: {error or type(error).__name__}",
                  flush=True)
            traceback.print_exc()
            if session.process and session.process.poll() is not None:
                print(session.process.stderr.read().decode(errors="replace"))
        finally:
            session.stop()
    return passed, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--screenshots", help="folder for the screenshots, one folder a desktop")
    parser.add_argument("-k", dest="only", help="run only cases whose name holds this")
    parser.add_argument("--desktop", action="append", choices=sorted(DESKTOPS),
                        help="run on this desktop (may be repeated; default: all of them)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    cases = [case for case in CASES if not args.only or args.only in case.name]

    passed = failed = 0
    for name in args.desktop or list(DESKTOPS):
        screenshots = None
        if args.screenshots:
            screenshots = os.path.join(args.screenshots, name)
            os.makedirs(screenshots, exist_ok=True)
        desktop = DESKTOPS[name]()
        try:
            desktop.start()
        except Exception as error:
            failed += len(cases)
            print(f"FAILED [{name}] the desktop did not start: {error}", flush=True)
            continue
        try:
            counts = run_cases(desktop, program, cases, screenshots)
            passed, failed = passed + counts[0], failed + counts[1]
        finally:
            desktop.stop()  # the display server last: the program must not outlive it
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
