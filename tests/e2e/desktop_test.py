#!/usr/bin/env python3
"""The program as a person meets it: the real build on a display server of its own (see
backends.py), driven by real key events and the real clipboard, handing its URL to a recorder
that is the registered handler of things: URLs in a private desktop."""

import argparse
import os
import urllib.parse
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib
from dataclasses import dataclass, field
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
        self.env = {k: v for k, v in self.env.items() if v is not None}
        self.log = self.path("stderr")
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
        with open(self.log, "w") as log:  # a file: a pipe nobody reads would fill and block
            self.process = subprocess.Popen([self.program], env=self.env, cwd=self.path("home"),
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.desktop.program_started(self.process.pid, self.log)
        self.windows = self.desktop.watch(self.process.pid)
        self.window = self.windows.wait(is_window)
        assert self.window, "the window did not appear"
        # Keys typed before the desktop has given the window the keyboard would go elsewhere.
        wait_active(self, self.window, "window")
        return self

    def errors(self):
        """The last lines the program wrote to standard error (WAYLAND_DEBUG's record aside)."""
        try:
            with open(self.log, errors="replace") as log:
                lines = [line for line in log.read().splitlines() if "->" not in line
                         and not line.startswith("[")]
        except FileNotFoundError:
            return ""
        return "\n".join(lines[-20:])

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.desktop.forget_clipboard()
        shutil.rmtree(self.folder, ignore_errors=True)

    # Input ---------------------------------------------------------------------------------

    def key(self, *keys, delay=15):
        self.desktop.key(*keys, delay=delay)

    def type(self, text):
        self.desktop.type(text)

    def set_clipboard(self, text):
        self.editor_copied = False
        self.desktop.set_clipboard(text)

    def paste(self, text):
        self.set_clipboard(text)
        self.key("ctrl+v")

    def enter(self, text):
        """Puts plain lines into the editor: pasted on X, typed where no clipboard of ours can
        reach the program."""
        if not self.desktop.wayland:
            return self.paste(text)
        for i, line in enumerate(text.split("\n")):
            if i:
                self.key("Return")
            if line:
                self.type(line)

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
        session.enter(text)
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


def focus_keys(session, out):
    """Ctrl+Tab leaves the editor for the next control and inserts nothing (the "b" typed then
    goes to the button); Shift+Tab comes back; Tab itself inserts a tab."""
    session.start()
    session.type("a")
    session.key("ctrl+Tab")
    session.type("b")
    session.key("shift+Tab")
    session.type("c")
    session.key("Tab")
    session.type("d")
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("ac%09d")], session.urls()


def space_presses_after(*keys, sends):
    """Moves the focus with the keys and presses the button it reaches with Space."""
    def case(session, out):
        session.start()
        session.type("pressed")
        session.key(*keys)
        session.key("space")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1 if sends else 0) == ([url("pressed")] if sends else [])
    return case


def alt_e_opens_edit(session, out):
    """Alt+E opens the Edit menu with its first item, Undo, chosen: Return undoes the typing.
    Had it typed an "e", or opened another menu, the list sent would not be just "z"."""
    session.start()
    session.type("abc")
    session.key("alt+e")
    session.key("Return")
    session.type("z")
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("z")], session.urls()


def f10_opens_the_first_menu(session, out):
    """F10 opens the application menu, whose one item is Quit."""
    session.start()
    session.type("not sent")
    session.key("F10")
    session.key("Down", "Return")
    assert session.wait_exit() == 0
    assert session.urls() == []


def quits_on(*keys):
    def case(session, out):
        session.start()
        session.type("not sent")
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
    session.type("not sent")
    session.click_cancel()
    assert session.wait_exit() == 0
    assert session.urls() == []


def close_control(session, out):
    session.start()
    session.type("not sent")
    session.editor_text()  # the program has handled the keys
    session.request_close()
    assert session.wait_exit() == 0
    assert session.urls() == []


# The window on each desktop ---------------------------------------------------------------

CONTENT = (560, 390)
MIN_FRAME = (460, 320)
# The scroll view's margins to the content area's left, right, bottom and top edges; its frame
# line may fall a pixel either side.
SCROLL_MARGINS = (20, 20, 65, 55)
EDGE_SLACK = 2


def editor_area(session, timeout=10):
    """The white inside of the scroll view, (left, right, bottom, top) as distances from the
    edges of the window's inside, found in the pixels along its middle row and column. A window
    just mapped may not be painted yet, on a busy machine for a while: it waits for the white."""
    white = (255, 255, 255)
    deadline = time.monotonic() + timeout
    while True:
        x, y, width, height = session.desktop.geometry(session.window)
        pixels = session.desktop.pixels((x, y, width, height))
        middle = height - SCROLL_MARGINS[2] - 60  # in the editor at any size
        row = [i for i, pixel in enumerate(pixels[middle]) if pixel == white]
        column = [j for j in range(height) if pixels[j][width // 2] == white]
        if row and column:
            return row[0], width - 1 - row[-1], height - 1 - column[-1], column[0]
        assert time.monotonic() < deadline, "no editor to be seen"
        time.sleep(0.05)


def assert_near(measured, expected, slack, what):
    assert all(abs(m - e) <= slack for m, e in zip(measured, expected)), \
        f"{what}: {measured}, expected {expected}"


def wait_still(session, window, timeout=5):
    """Its geometry once it has stopped changing: a window manager may move a new window."""
    last, since = None, time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        now = session.desktop.geometry(window)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > 0.3:
            break
        time.sleep(0.02)
    return last


def title_and_size(session, out):
    session.start()
    assert session.desktop.title(session.window) == WINDOW_TITLE
    if session.desktop.wayland:
        toplevel = session.desktop.toplevel(session.window)
        left, right, top, bottom = session.desktop.decorations
        assert toplevel["app_id"] == "org.brindlepad.Brindlepad", toplevel
        assert toplevel["window_geometry"][2] == CONTENT[0] + left + right, toplevel
    else:
        assert session.desktop.geometry(session.window)[2] == CONTENT[0]
    wait_still(session, session.window)
    left, right, bottom, top = editor_area(session)
    # The content area is the scroll view with its margins; the menu bar sits above it.
    assert_near((left, right, bottom), SCROLL_MARGINS[:3], EDGE_SLACK, "scroll view margins")
    _, _, width, height = session.desktop.geometry(session.window)
    # The scroll view's frame line lies just outside the white; the menu bar above the content.
    content_height = height - (top - 1) + SCROLL_MARGINS[3]
    print(f"  content {width} x {content_height} under a menu bar of {height - content_height}; "
          f"editor's white at {left}, {right}, {bottom} from the left, right and bottom edges")
    assert_near((width, content_height), CONTENT, EDGE_SLACK, "content area")
    session.screenshot("start.png", out)
    session.key("Escape")
    assert session.wait_exit() == 0


MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE = 1, 8
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE = 1, 32


def no_minimize(session, out):
    session.start()
    display = session.desktop.display
    flags, functions, decorations = (display.property(session.window, "_MOTIF_WM_HINTS")
                                     or [0, 0, 0])[:3]
    assert flags & MWM_HINTS_FUNCTIONS, "no functions in _MOTIF_WM_HINTS"
    assert not functions & MWM_FUNC_ALL and not functions & MWM_FUNC_MINIMIZE, functions
    if flags & MWM_HINTS_DECORATIONS:
        assert not decorations & MWM_DECOR_ALL and not decorations & MWM_DECOR_MINIMIZE
    actions = display.property(session.window, "_NET_WM_ALLOWED_ACTIONS") or []
    minimize = display.atom("_NET_WM_ACTION_MINIMIZE") in actions
    print(f"  _MOTIF_WM_HINTS functions {functions:#x}; the window manager offers minimize: "
          f"{minimize}")
    if session.desktop.honours_motif_hints:
        assert actions, "no _NET_WM_ALLOWED_ACTIONS"
        assert not minimize, "the window manager offers minimize"
    session.key("Escape")
    assert session.wait_exit() == 0


ICON_FOLDER = os.path.join(HERE, "..", "..", "share", "icons")


def read_png(path):
    """An 8-bit RGBA, non-interlaced PNG file as (width, height, [(r, g, b, a), ...])."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    i, body = 8, b""
    while i < len(data):
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(
                ">IIBBBBB", data[i + 8:i + 21])
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            body += data[i + 8:i + 8 + length]
        i += 12 + length
    raw, stride, previous, rows = zlib.decompress(body), width * 4, bytearray(width * 4), []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append(line)
        previous = line
    pixels = [tuple(row[x:x + 4]) for row in rows for x in range(0, stride, 4)]
    return width, height, pixels


def net_wm_icons(data):
    """The pictures in a _NET_WM_ICON, {(width, height): [(r, g, b, a), ...]}."""
    icons, i = {}, 0
    while i + 2 <= len(data):
        width, height = data[i], data[i + 1]
        argb = data[i + 2:i + 2 + width * height]
        icons[(width, height)] = [((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
                                  for v in argb]
        i += 2 + width * height
    return icons


def own_icon(session, out):
    session.start()
    data = session.desktop.display.property(session.window, "_NET_WM_ICON")
    assert data, "no _NET_WM_ICON"
    icons = net_wm_icons(data)
    shipped = {}
    for size in os.listdir(ICON_FOLDER):
        path = os.path.join(ICON_FOLDER, size, "org.brindlepad.Brindlepad.png")
        if os.path.exists(path):
            width, height, pixels = read_png(path)
            shipped[(width, height)] = pixels
    print(f"  _NET_WM_ICON sizes {sorted(icons)}; shipped PNG sizes {sorted(shipped)}")
    # A window manager's fallback is a picture of its own; the program's are its own PNGs.
    common = set(icons) & set(shipped)
    assert common, "none of the program's icon sizes is on the window"
    for size in sorted(common):
        worst = max(abs(a - b) for mine, theirs in zip(icons[size], shipped[size])
                    for a, b in zip(mine, theirs) if mine[3] or theirs[3])
        assert worst <= 2, f"the {size[0]} px icon differs from the program's by {worst}"
    session.key("Escape")
    assert session.wait_exit() == 0


def centred(session, out):
    session.start()
    wait_still(session, session.window)
    area = session.desktop.available_area()
    frame = session.desktop.frame(session.window)
    extents = session.desktop.display.property(session.window, "_NET_FRAME_EXTENTS")
    offset = (frame[0] + frame[2] / 2 - (area[0] + area[2] / 2),
              frame[1] + frame[3] / 2 - (area[1] + area[3] / 2))
    print(f"  frame {frame}, extents {extents}, available area {area}, "
          f"centre offset ({offset[0]:+g}, {offset[1]:+g})")
    assert_near(offset, (0, 0), 1, "frame centre minus the available area's centre")
    session.key("Escape")
    assert session.wait_exit() == 0


def minimum_size(session, out):
    session.start()
    if session.desktop.wayland:
        time.sleep(0.5)  # the program sets it again once Qt knows its decorations
        minimum = session.desktop.toplevel(session.window)["min_size"]
        print(f"  xdg_toplevel min size {minimum}")
        assert minimum and minimum[0] >= MIN_FRAME[0] and minimum[1] >= MIN_FRAME[1], minimum
        assert_near(minimum, MIN_FRAME, 1, "minimum window size")
    else:
        wait_still(session, session.window)
        session.desktop.resize(session.window, 300, 200)
        time.sleep(0.3)
        frame = wait_still(session, session.window) and session.desktop.frame(session.window)
        hints = session.desktop.display.property(session.window, "WM_NORMAL_HINTS")
        print(f"  frame after asking for 300 x 200: {frame[2]} x {frame[3]}; "
              f"WM_NORMAL_HINTS min {hints[5:7] if hints else None}")
        if session.desktop.frames:
            assert_near(frame[2:], MIN_FRAME, 1, "smallest frame")
        else:  # nothing but the program stands for its minimum
            assert hints and hints[0] & 16, "no minimum size hint"
            assert tuple(hints[5:7]) == MIN_FRAME, hints[5:7]
    session.key("Escape")
    assert session.wait_exit() == 0


def in_front_and_focused(session, out):
    other = session.desktop.hold_focus()
    try:
        session.start()
        if other is not None and session.desktop.wayland:
            wait_active(session, session.window, "window")  # weston stacks it on top
        elif other is not None:
            deadline = time.monotonic() + 5
            while session.desktop.active_window() != session.window:
                assert time.monotonic() < deadline, \
                    f"the active window is {session.desktop.active_window():#x}, " \
                    f"not the program's {session.window:#x}"
                time.sleep(0.02)
            stacking = session.desktop.stacking()
            assert stacking.index(session.window) > stacking.index(other), "behind the other"
        session.type("typed here")
        session.key("Return")
        session.type("and here")
        session.key("ctrl+Return")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url("typed%20here%0Aand%20here")], session.urls()
    finally:
        if other is not None:
            session.desktop.release_focus(other)


def resized(session, out):
    session.start()
    x, y, width, height = wait_still(session, session.window)
    session.desktop.resize(session.window, width + 100, height + 50)
    deadline = time.monotonic() + 5
    while session.desktop.geometry(session.window)[2:] != (width + 100, height + 50):
        assert time.monotonic() < deadline, \
            f"the window is {session.desktop.geometry(session.window)[2:]}"
        time.sleep(0.02)
    # Laid out and drawn at the new size, which a busy machine takes a while for.
    deadline = time.monotonic() + 10
    while True:
        margins = editor_area(session)[:3]
        if all(abs(m - e) <= EDGE_SLACK for m, e in zip(margins, SCROLL_MARGINS)):
            break
        assert time.monotonic() < deadline, \
            f"scroll view margins: {margins}, expected {SCROLL_MARGINS[:3]}"
        time.sleep(0.05)
    session.screenshot("resized.png", out)
    session.type("kept")
    # The buttons keep their distances to the right and bottom edges: where "Add to Things"
    # stood before, "Cancel" stands now.
    session.click(CONTENT[0] + 100 - 150 - 45, 18 + 15)
    assert session.wait_exit() == 0
    assert session.urls() == []


def wait_active(session, window, what):
    """Waits until the window has the keyboard, where a window manager or compositor says which
    window has it; without one the focus follows the pointer, and the keys tell."""
    desktop = session.desktop
    if not desktop.frames and not desktop.wayland:
        return
    deadline = time.monotonic() + 5
    while desktop.active_window() != window:
        assert time.monotonic() < deadline, f"the {what} does not have the focus"
        time.sleep(0.02)


def alert_is_modal(session, alert):
    """The alert stands over the window, belongs to it and has the focus."""
    desktop = session.desktop
    if desktop.wayland:
        made = desktop.toplevel(alert)
        assert made["parent"] == desktop.toplevel(session.window)["id"], "no parent"
        wait_active(session, alert, "alert")
        return
    display = desktop.display
    assert display.property(alert, "WM_TRANSIENT_FOR") == [session.window], "not transient"
    state = display.property(alert, "_NET_WM_STATE") or []
    assert display.atom("_NET_WM_STATE_MODAL") in state, "not modal"
    wait_active(session, alert, "alert")
    if desktop.frames:
        stacking = desktop.stacking()
        assert stacking.index(alert) > stacking.index(session.window), "behind the window"
    ax, ay, aw, ah = desktop.geometry(alert)
    wx, wy, ww, wh = desktop.geometry(session.window)
    centre = (ax + aw / 2, ay + ah / 2)
    print(f"  alert {aw} x {ah}, centre {centre[0] - wx - ww / 2:+g}, "
          f"{centre[1] - wy - wh / 2:+g} from the window's")
    assert wx <= centre[0] <= wx + ww and wy <= centre[1] <= wy + wh, "not over the window"


def keep_pointer_on_window(session):
    """Without a window manager the focus follows the pointer: once an alert goes, the keys go
    to the window under it. Keep it on the editor, clear of where an alert shows."""
    if not session.desktop.frames and not session.desktop.wayland:
        _, _, width, height = session.desktop.geometry(session.window)
        session.desktop.hover(session.window, 40, height - 80)


def limits_alert(session, out):
    session.start()
    keep_pointer_on_window(session)
    session.key(*["x", "Return"] * 251, delay=2)
    session.key("ctrl+Return")
    alert = session.wait_for_alert()
    alert_is_modal(session, alert)
    session.screenshot("limits-alert.png", out)
    session.key("Return")
    session.assert_running()
    started = time.monotonic()
    wait_active(session, session.window, "window")
    print(f"  the window has the focus again {time.monotonic() - started:.2f} s after the alert")
    session.key("BackSpace", "BackSpace")  # 250 titles: within the limit
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("%0A".join(["x"] * 250))], session.urls()


def failure_alert(session, out):
    # A handler whose script cannot start until it is mended: the desktop's entry stays the same.
    handler = session.path("handler")

    def write_handler(interpreter):
        with open(handler, "w") as script:
            script.write(f"#!{interpreter}\nexec {RECORDER} {session.urls_file} \"$1\"\n")
        os.chmod(handler, 0o755)

    write_handler("/no/such/interpreter")
    session.register_handler(f"{handler} %u")
    session.start()
    keep_pointer_on_window(session)
    session.type("first")
    session.key("Return")
    session.type("second")
    session.key("ctrl+Return")
    alert = session.wait_for_alert()
    alert_is_modal(session, alert)
    session.screenshot("failure-alert.png", out)
    session.key("Return")
    session.assert_running()
    wait_active(session, session.window, "window")
    write_handler("/bin/sh")
    session.type("!")
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("first%0Asecond!")], session.urls()


# The table of cases ------------------------------------------------------------------------

X_DESKTOPS = ("bare-xvfb", "openbox", "mutter")
FRAMED = ("openbox", "mutter")


@dataclass
class Case:
    name: str
    run: Callable
    handler_registered: bool = True  # the recorder is the things: handler from the start
    desktops: tuple = None  # the desktops it runs on; None: every one
    # Desktops where the program is known to fail it, each with why: it runs, and is reported
    # as an expected failure; should it pass there, it is reported as a failure.
    expected_failures: dict = field(default_factory=dict)


TEXT_ONLY = ("bare-xvfb",)  # the text and the URL do not depend on the desktop

CASES = [Case(f"hand-over: {name}", hand_over(text, expected,
                                              shot="window.png" if name == "plain" else None),
              desktops=TEXT_ONLY)
         for name, text, expected in HAND_OVER]
CASES += [
    Case("hand-over by the Add to Things button",
         hand_over("by button\nclick", "by%20button%0Aclick", by_button=True)),
    Case("keys: Return and Shift+Return insert a line, Ctrl+KP_Enter sends nothing, "
         "Ctrl+Shift+Return sends", keys_insert_lines, desktops=TEXT_ONLY),
    Case("keys: Escape quits", quits_on("Escape")),
    Case("keys: Ctrl+Shift+Escape quits", quits_on("ctrl+shift+Escape"), desktops=TEXT_ONLY),
    Case("keys: Ctrl+Q quits", quits_on("ctrl+q")),
    Case("keys: Ctrl+Tab inserts nothing and leaves the editor, Tab inserts a tab", focus_keys),
    Case("keys: Ctrl+Tab, then Space presses Cancel",
         space_presses_after("ctrl+Tab", sends=False)),
    Case("keys: Ctrl+Shift+Tab, then Space presses Add to Things",
         space_presses_after("ctrl+shift+Tab", sends=True)),
    Case("keys: Alt+E opens the Edit menu", alt_e_opens_edit),
    Case("keys: F10 opens the first menu", f10_opens_the_first_menu),
    Case("limits: 251 one-character titles",
         over_the_limits("x\n" * 251, shot="limits-alert.png"), desktops=TEXT_ONLY),
    Case("limits: one title of 4,001 units", over_the_limits("y" * 4001), desktops=TEXT_ONLY),
    Case("limits: a paste of 20 MB", huge_paste, desktops=TEXT_ONLY),
    Case("failure: no handler, then one registered", failure_then_retry,
         handler_registered=False, desktops=TEXT_ONLY),
    Case("failure: a handler script with a missing interpreter",
         handler_cannot_start("{broken} %u"), handler_registered=False, desktops=TEXT_ONLY),
    Case("failure: a handler that runs env on a missing program",
         handler_cannot_start("env FOO=1 /no/such/program %u"), handler_registered=False,
         desktops=TEXT_ONLY),
    Case("empty: nothing is sent or shown", empty_sends_nothing, desktops=TEXT_ONLY),
    Case("ending: the Cancel button", cancel_button),
    # A Wayland client's close control is its own decoration; weston sends no close of its own.
    Case("ending: the window's close control", close_control, desktops=X_DESKTOPS),
    Case("window: title (and app id), and the content area 560 x 390 at start", title_and_size),
    Case("window: no minimize offered", no_minimize, desktops=X_DESKTOPS),
    Case("window: the program's own icon", own_icon, desktops=X_DESKTOPS),
    # A Wayland client cannot place its window: the compositor does.
    Case("window: the frame centred on the available area", centred, desktops=X_DESKTOPS),
    Case("window: the frame cannot shrink below 460 x 320", minimum_size),
    Case("window: in front and focused after a start while another window has the focus, "
         "typed text lands in the editor, Ctrl+Return hands over", in_front_and_focused),
    # Only the compositor resizes a Wayland window, at the user's hand.
    Case("window: resizing by +100, +50 moves and sizes the views", resized,
         desktops=X_DESKTOPS),
    Case("alerts: the limits alert is modal, the editor keeps the text and the focus",
         limits_alert),
    Case("alerts: the failure alert is modal, the editor keeps the text and the focus",
         failure_alert),
]


def run_cases(desktop, program, cases, screenshots):
    """Runs the cases one after another on the started desktop; returns (passed, failed)."""
    passed = failed = 0
    for case in cases:
        if case.desktops is not None and desktop.name not in case.desktops:
            continue
        expected = case.expected_failures.get(desktop.name)
        session = Session(desktop, program, register=case.handler_registered)
        started = time.monotonic()
        try:
            case.run(session, screenshots)
            if expected:
                failed += 1
                print(f"FAILED [{desktop.name}] {case.name}: passes, but was expected to fail "
                      f"({expected})", flush=True)
            else:
                passed += 1
                print(f"ok     [{desktop.name}] {case.name} ({time.monotonic() - started:.1f} s)",
                      flush=True)
        except Exception as error:
            if expected:
                passed += 1
                print(f"xfail  [{desktop.name}] {case.name}: {error or type(error).__name__} "
                      f"(known: {expected})", flush=True)
            else:
                failed += 1
                print(f"FAILED [{desktop.name}] {case.name}: {error or type(error).__name__}",
                      flush=True)
                traceback.print_exc()
                if session.process:
                    print(session.errors())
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
            failed += len([c for c in cases if c.desktops is None or name in c.desktops])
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
