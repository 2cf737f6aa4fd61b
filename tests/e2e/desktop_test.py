#!/usr/bin/env python3
"""The program as a person meets it: the real build on its own X server (Xvfb, no window
manager), driven by real key events and the real clipboard, handing its URL to a recorder that
is the registered handler of things: URLs in a private desktop."""

import argparse
import os
import urllib.parse
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from xclient import Display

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


class XServer:
    """An Xvfb of our own on a free display, which it picks and tells us."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.display = Display(self.name)

    def stop(self):
        self.display.close()
        self.process.terminate()
        self.process.wait(10)


class Session:
    """One run of the program in a fresh private desktop."""

    def __init__(self, server, program, register=True):
        self.server = server
        self.display = server.display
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
            DISPLAY=server.name, QT_QPA_PLATFORM="xcb", HOME=self.path("home"),
            XDG_DATA_HOME=self.path("data"), XDG_DATA_DIRS=self.path("data"),
            XDG_CONFIG_HOME=self.path("config"), XDG_CONFIG_DIRS=self.path("config"),
            XDG_RUNTIME_DIR=self.path("runtime"), BROWSER="false")
        self.clipboard_owner = None
        self.editor_copied = False
        self.process = None
        self.window = None

    def path(self, sub):
        return os.path.join(self.folder, sub)

    def register_handler(self):
        with open(self.path("data/applications/recorder.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                        f"Exec={RECORDER} {self.urls_file} %u\n"
                        "MimeType=x-scheme-handler/things;\n")
        with open(self.path("config/mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\nx-scheme-handler/things=recorder.desktop\n")

    def start(self):
        self.display.forget_mapped()
        self.process = subprocess.Popen([self.program], env=self.env, cwd=self.path("home"),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = self.display.wait_for_window(is_window)
        assert self.window, "the window did not appear"
        return self

    def stop(self):
        for process in (self.process, self.clipboard_owner):
            if process and process.poll() is None:
                process.kill()
                process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    # Input ---------------------------------------------------------------------------------

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "15", *keys], env=self.env, check=True,
                       timeout=30)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "15", text], env=self.env, check=True,
                       timeout=30)

    def set_clipboard(self, text):
        self.editor_copied = False
        if self.clipboard_owner:
            self.clipboard_owner.kill()
            self.clipboard_owner.wait(10)
        self.clipboard_owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.clipboard_owner.stdin.write(text.encode())
        self.clipboard_owner.stdin.close()
        deadline = time.monotonic() + 120
        while self.clipboard() != text:
            assert time.monotonic() < deadline, "xclip did not take the clipboard"
            time.sleep(0.02)

    def clipboard(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                                capture_output=True, timeout=30)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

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
        before = self.display.clipboard_owner()
        self.key("ctrl+a", "ctrl+c")
        deadline = time.monotonic() + 120
        while self.display.clipboard_owner() in (before, 0):
            assert time.monotonic() < deadline, "the editor did not copy"
            time.sleep(0.02)
        return self.clipboard()

    def click(self, x, y):
        """Clicks at a point of the content area, in points from its bottom-left corner."""
        _, _, _, height = self.display.geometry(self.window)
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window), str(x),
                        str(height - y), "click", "1"], env=self.env, check=True, timeout=30)

    def click_add(self):
        self.click(420 + 60, 18 + 15)

    def click_cancel(self):
        self.click(320 + 45, 18 + 15)

    # Observation ---------------------------------------------------------------------------

    def wait_for_alert(self, timeout=10):
        alert = self.display.wait_for_window(is_alert, timeout)
        assert alert, "no alert appeared"
        return alert

    def screenshot(self, name, out):
        if out:
            self.display.screenshot(os.path.join(out, name), self.display.geometry(self.window))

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
        session.display.forget_mapped()
        session.key("ctrl+Return")
        if session.display.wait_for_window(is_alert, timeout=1.5) is None:
            break
        assert time.monotonic() < deadline, "the new handler was never used"
        session.key("Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("first%0Asecond")], session.urls()


def empty_sends_nothing(session, out):
    session.start()
    session.key("ctrl+Return")
    session.paste("  \n\t\n\u3000\n")
    session.key("ctrl+Return")
    # Had either shown anything, this would not get through: the keys go to the editor.
    session.key("ctrl+a")
    session.type("z")
    assert session.display.viewable_top_levels() == [WINDOW_TITLE]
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
    session.display.request_close(session.window)
    assert session.wait_exit() == 0
    assert session.urls() == []


CASES = [(f"hand-over: {name}", hand_over(text, expected,
                                          shot="window.png" if name == "plain" else None))
         for name, text, expected in HAND_OVER]
CASES += [
    ("hand-over by the Add to Things button", hand_over("by button\nclick", "by%20button%0Aclick",
                                                        by_button=True)),
    ("keys: Return and Shift+Return insert a line, Ctrl+KP_Enter sends nothing, "
     "Ctrl+Shift+Return sends",
     keys_insert_lines),
    ("keys: Escape quits", quits_on("Escape")),
    ("keys: Ctrl+Shift+Escape quits", quits_on("ctrl+shift+Escape")),
    ("keys: Ctrl+Q quits", quits_on("ctrl+q")),
    ("limits: 251 one-character titles", over_the_limits("x\n" * 251, shot="limits-alert.png")),
    ("limits: one title of 4,001 units", over_the_limits("y" * 4001)),
    ("limits: a paste of 20 MB", huge_paste),
    ("failure: no handler, then one registered", failure_then_retry),
    ("empty: nothing is sent or shown", empty_sends_nothing),
    ("ending: the Cancel button", cancel_button),
    ("ending: the window's close control", close_control),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--screenshots", help="folder for the screenshots")
    parser.add_argument("-k", dest="only", help="run only cases whose name holds this")
    args = parser.parse_args()
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    server = XServer()
    passed = failed = 0
    try:
        for name, case in CASES:
            if args.only and args.only not in name:
                continue
            session = Session(server, os.path.abspath(args.program),
                              register="failure" not in name)
            started = time.monotonic()
            try:
                case(session, args.screenshots)
                passed += 1
                print(f"ok     {name} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as error:
                failed += 1
                print(f"FAILED {name}: {error or type(error).__name__}", flush=True)
                traceback.print_exc()
                if session.process and session.process.poll() is not None:
                    print(session.process.stderr.read().decode(errors="replace"))
            finally:
                session.stop()
    finally:
        server.stop()  # last: the program must not outlive its display
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
