#!/usr/bin/python3
"""The program as a person meets it: the real build on a desktop of its own (see backends.py),
driven by real key events and the real clipboard, handing its URL to a recorder that is the
registered handler of things: URLs in a private desktop (see program.py)."""

import argparse
import glob
import hashlib
import os
import re
import socket
import string
import struct
import subprocess
import sys
import threading
import time
import traceback
import urllib.parse
from collections import Counter
from dataclasses import dataclass
from typing import Callable

import png

from backends import DESKTOPS, Desktop, WindowWatch, wait_still, wait_until
from program import ICON_FOLDER, Facts, PrivateDesktop, add_facts_argument, url


def encoded(*titles):
    """The query encoding of the titles joined by line feeds: everything a query does not allow,
    and "&", as UTF-8 %XX."""
    return urllib.parse.quote("\n".join(titles), safe="!$'()*+,;=:@/?~")


class Session:
    """One run of the program in a fresh private desktop."""

    def __init__(self, desktop, program, facts, register=True, env=None):
        self.desktop = desktop
        self.program = program
        self.facts = facts
        self.private = PrivateDesktop(register=register)
        self.env = dict(self.private.env)
        self.env.update(desktop.program_environment())
        self.env.update(env or {})
        self.env = {k: v for k, v in self.env.items() if v is not None}
        self.log = self.private.path("stderr")
        self.editor_copied = False
        self.process = None
        self.windows = None
        self.window = None

    def path(self, sub):
        return self.private.path(sub)

    def is_window(self, name):
        return name == self.facts.title

    def is_alert(self, name):
        # An alert has only its two texts: no title of its own.
        return name != self.facts.title

    def launch(self, launcher=None, **env):
        """Starts the program, with these variables on top of its environment (None unsets),
        through a launcher (bash commands that end in `exec "$0"`) if one is given. (dash
        does not ignore SIGCHLD when told to.)"""
        env = {k: v for k, v in {**self.env, **env}.items() if v is not None}
        command = ["/bin/bash", "-c", launcher, self.program] if launcher else [self.program]
        with open(self.log, "w") as log:  # a file: a pipe nobody reads would fill and block
            self.process = subprocess.Popen(command, env=env, cwd=self.path("home"),
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.desktop.program_started(self.process.pid, self.log)

    def start(self, launcher=None, **env):
        self.launch(launcher, **env)
        self.windows = WindowWatch(self.desktop, self.process.pid)
        self.window = self.windows.wait(self.is_window)
        assert self.window, "the window did not appear"
        # Keys typed before the desktop has given the window the keyboard would go elsewhere.
        self.desktop.wait_for_keyboard(self.window, "window")
        return self

    def stderr_lines(self):
        with open(self.log, errors="replace") as log:
            return [line for line in log.read().splitlines() if line.strip()]

    def errors(self):
        """The last lines the program wrote to standard error (WAYLAND_DEBUG's record aside)."""
        try:
            with open(self.log, errors="replace") as log:
                lines = [line for line in log.read().splitlines() if "->" not in line
                         and not line.startswith("[")]
        except FileNotFoundError:
            return ""
        return "\n".join(lines[-20:])

    def input_record(self):
        """WAYLAND_DEBUG's record of the keyboard's and the menus' events and requests, the last
        of them: what a failed case on Wayland is told by."""
        try:
            with open(self.log, errors="replace") as log:
                lines = [line for line in log.read().splitlines()
                         if re.search(r"wl_keyboard@\d+\.(enter|leave|key)\(|xdg_popup|get_popup",
                                      line)]
        except FileNotFoundError:
            return ""
        return "\n".join(lines[-30:])

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.desktop.tidy()
        self.private.remove()

    # Input ---------------------------------------------------------------------------------

    def key(self, *keys, delay=15):
        self.desktop.key(*keys, delay=delay)

    def type(self, text):
        self.desktop.type(text)

    def paste(self, text):
        self.editor_copied = False
        self.desktop.set_clipboard(text)
        self.key("ctrl+v")

    def enter(self, text):
        """Puts plain lines into the editor, as the desktop does it best."""
        self.editor_copied = False
        self.desktop.enter(text)

    def editor_text(self):
        """The editor's text, copied out through the clipboard (which turns no-break spaces
        into spaces, as copying from the editor does). The program takes the clipboard only once
        it has handled every key sent before, a paste included."""
        if self.editor_copied:
            self.desktop.set_clipboard("\0sentinel")  # no paste is in flight: back to xclip
        self.editor_copied = True
        before = self.desktop.clipboard_owner()
        self.key("ctrl+a", "ctrl+c")
        wait_until(lambda: self.desktop.clipboard_owner() not in (before, 0, None),
                   "the editor did not copy", 120)
        return self.desktop.clipboard()

    def click(self, point, button=1):
        """Clicks at a point of the content area, in points from its bottom-left corner."""
        _, _, _, height = self.desktop.geometry(self.window)
        self.desktop.click(self.window, point[0], height - point[1], button)

    def click_button(self, button):
        self.click(self.facts.centre(button))

    # Observation ---------------------------------------------------------------------------

    def wait_for_menu(self, shown=True, timeout=5):
        wait_until(lambda: self.desktop.menu_open(self.process.pid) == shown
                   or self.process.poll() is not None,
                   "no menu opened" if shown else "the menu did not close", timeout)
        self.assert_running()

    def wait_for_menu_closed(self):
        """Returns once the menu has gone and the window has the keyboard again: a compositor
        sends keys typed before it has moved its keyboard off a closed menu to the menu."""
        self.wait_for_menu(shown=False)
        self.desktop.wait_for_keyboard(self.window, "window")

    def wait_for_alert(self, timeout=10):
        alert = self.windows.wait(self.is_alert, timeout)
        assert alert, "no alert appeared"
        return alert

    def shown_titles(self):
        """The titles of the program's windows that show now."""
        windows = self.desktop.find_windows(self.process.pid)
        return [self.desktop.title(window) for window in windows]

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
        return self.private.urls()

    def wait_for_urls(self, count, timeout=10):
        return self.private.wait_for_urls(count, timeout)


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
            session.click_button("add")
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
    session.key("alt+Return")
    session.type("d")
    session.key("ctrl+KP_Enter")  # had it sent the list, the "e" would never arrive
    session.type("e")
    session.key("ctrl+shift+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("a%0Ab%0Ac%0Ade")], session.urls()


def bare_alt_tap(session, out):
    """Alt pressed and released on its own leaves the keyboard with the editor: the letters typed
    next are in the list, and Space and Return, which in the menu bar's keyboard mode would open
    the first menu and choose Quit, are a space and a new line."""
    session.start()
    session.type("a")
    session.key("alt")
    session.type("b")
    session.key("alt", "space", "Return")
    session.type("c")
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("ab%0Ac")], session.urls()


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
    session.desktop.menu_key("alt+e")
    session.wait_for_menu()
    session.key("Return")
    session.wait_for_menu_closed()
    session.type("z")
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("z")], session.urls()


def f10_opens_the_first_menu(session, out):
    """F10 opens the application menu, whose one item is Quit."""
    session.start()
    session.type("not sent")
    session.desktop.menu_key("F10")
    session.wait_for_menu()
    if "x11" in session.desktop.capabilities:
        assert_menu_hangs_from_bar(session)
    session.key("Down", "Return")
    assert session.wait_exit() == 0
    assert session.urls() == []


def menu_bar_height(session):
    """The menu bar's height: the window's inside less the content area below it."""
    return session.desktop.geometry(session.window)[3] - session.facts.content[1]


def assert_menu_hangs_from_bar(session):
    """On X the program places its menus itself, from where Qt takes its window to be: the first
    menu hangs from the bar's bottom edge, a title's margin from the window's left edge."""
    desktop = session.desktop
    x, y, _, _ = desktop.geometry(session.window)
    bar = menu_bar_height(session)
    display = desktop.display
    menus = [window for window in desktop.find_windows(session.process.pid)
             if display.is_override_redirect(window) and display.is_viewable(window)]
    assert len(menus) == 1, f"{len(menus)} menus shown"
    menu_x, menu_y, _, _ = desktop.geometry(menus[0])
    corner = (menu_x - x, menu_y - (y + bar))
    print(f"  the menu's corner {corner} from the bar's bottom left")
    assert 0 <= corner[0] <= 16 and abs(corner[1]) <= EDGE_SLACK, \
        f"the menu's corner is {corner} from the bar's bottom left"


def open_first_menu_by_click(session):
    """Clicks the first menu's title, at the left end of the menu bar above the content."""
    session.desktop.click(session.window, 15, menu_bar_height(session) // 2)


MENU_OPENERS = [
    ("Alt+E", lambda session: session.desktop.menu_key("alt+e")),
    ("F10", lambda session: session.desktop.menu_key("F10")),
    ("a click on its title", open_first_menu_by_click),
]


def escape_from_menu(opener):
    """Escape closes the menu and gives the keyboard back to the editor: the letter typed then
    is in the list sent. Left with the menu bar, it would open a menu by its mnemonic instead,
    and Ctrl+Return would send nothing."""
    def case(session, out):
        session.start()
        session.type("a")
        opener(session)
        session.wait_for_menu()
        session.key("Escape")
        session.wait_for_menu_closed()
        session.type("b")
        session.key("ctrl+Return")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url("ab")], session.urls()
    return case


def key_closes_menu(opener):
    """A letter that no item of the open menu has closes the menu and goes into the list. The key
    is held until the menu has gone, as a person's key is, and let go well before it repeats:
    KWin on Wayland gives the keyboard back to the window only if the key is still down when the
    menu goes, and xdotool's own keys are up again within milliseconds."""
    def case(session, out):
        session.start()
        session.type("a")
        opener(session)
        session.wait_for_menu()
        session.desktop.key_down("z")
        session.wait_for_menu(shown=False)
        session.desktop.key_up("z")
        session.wait_for_menu_closed()
        session.key("ctrl+Return")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url("az")], session.urls()
    return case


def quits_on(*keys):
    def case(session, out):
        session.start()
        session.type("not sent")
        session.key(*keys)
        assert session.wait_exit() == 0
        assert session.urls() == []
    return case


def assert_same_text(copied, text):
    def digest(value):
        return hashlib.sha256(value.encode()).hexdigest()[:16]
    assert copied == text, (f"the text changed: {len(copied):,} characters ({digest(copied)}), "
                            f"expected {len(text):,} ({digest(text)})")


def one_long_line(length):
    """Letters only: no space or other break point anywhere in the line."""
    letters = string.ascii_letters
    return (letters * (length // len(letters) + 1))[:length]


def over_the_limits(text, shot=None, alert_timeout=10):
    """alert_timeout only tells a hang from slowness: speed is the benchmarks' matter."""
    def case(session, out):
        session.start()
        session.paste(text)
        session.key("ctrl+Return")
        session.wait_for_alert(alert_timeout)
        session.screenshot(shot, out) if shot else None
        session.key("Return")  # dismisses the alert
        session.assert_running()
        assert_same_text(session.editor_text(), text)
        assert session.urls() == []
        session.key("Escape")
        assert session.wait_exit() == 0
        assert session.urls() == []
    return case


LONG_LINE = 1_000_000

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


class SilentServer:
    """A Unix socket that takes every connection and never answers, as a hung server does.
    `address` is a path, or a name in the abstract namespace when it starts with a NUL."""

    def __init__(self, address):
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            self._socket.bind(address)
            self._socket.listen(16)
        except OSError:
            self._socket.close()
            raise
        self._connections = []
        self._thread = threading.Thread(target=self._take, daemon=True)
        self._thread.start()

    def _take(self):
        while True:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                return
            self._connections.append(connection)
            self._taken(connection)

    def _taken(self, connection):
        """What becomes of a connection once it is taken: here, nothing."""

    def close(self):
        self._socket.shutdown(socket.SHUT_RDWR)  # wakes the accept()
        self._thread.join(5)
        self._socket.close()
        for connection in self._connections:
            connection.close()


def silent_display(session):
    """An X display that nothing serves: a free display number whose abstract socket, the one
    Xlib's connection tries first on Linux, is a silent server's."""
    for number in range(900, 1000):
        if any(os.path.exists(path) for path in (f"/tmp/.X11-unix/X{number}",
                                                 f"/tmp/.X{number}-lock")):
            continue
        try:
            server = SilentServer(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            continue
        return server, {"DISPLAY": f":{number}", "QT_QPA_PLATFORM": "xcb"}, \
            f"display server at :{number} did not answer"
    raise AssertionError("no free display number")


def silent_session_bus(session):
    """A session bus that never answers, beside the desktop's real display."""
    address = "unix:path=" + session.path("runtime/bus")
    return SilentServer(session.path("runtime/bus")), {"DBUS_SESSION_BUS_ADDRESS": address}, \
        f"session bus at {address} did not answer"


# The accessibility launcher's service on the session bus, run with the session bus's address and
# the accessibility bus's: a screen reader is on, and the bus is where it says.
ACCESSIBILITY_LAUNCHER = """
import sys
from gi.repository import Gio, GLib
session, address = sys.argv[1:]
bus = Gio.DBusConnection.new_for_address_sync(
    session, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
node = Gio.DBusNodeInfo.new_for_xml(
    '<node><interface name="org.a11y.Bus"><method name="GetAddress">'
    '<arg type="s" direction="out"/></method></interface>'
    '<interface name="org.a11y.Status"><property name="IsEnabled" type="b" access="read"/>'
    '<property name="ScreenReaderEnabled" type="b" access="read"/></interface></node>')
bus.register_object("/org/a11y/bus", node.lookup_interface("org.a11y.Bus"),
                    lambda *call: call[-1].return_value(GLib.Variant("(s)", (address,))))
bus.register_object("/org/a11y/bus", node.lookup_interface("org.a11y.Status"), None,
                    lambda *asked: GLib.Variant("b", True))
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
              "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None, 0, -1, None)
print("ready", flush=True)
GLib.MainLoop().run()
"""


class SilentAccessibilityBus(SilentServer):
    """A silent accessibility bus beside a session bus of its own that answers. It is named
    where a desktop's accessibility launcher names its bus: on the display's root window, or
    (`by_session_bus`) in the launcher's answer on the session bus, with a screen reader on."""

    def __init__(self, session, by_session_bus):
        path = session.path("runtime/at-spi-bus")
        self.address = "unix:path=" + path
        super().__init__(path)
        self._bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.session_address = self._bus.stdout.readline().strip()
        self._display = self._launcher = None
        if by_session_bus:
            self._launcher = subprocess.Popen(
                [sys.executable, "-c", ACCESSIBILITY_LAUNCHER, self.session_address,
                 self.address], stdout=subprocess.PIPE, text=True)
            assert self._launcher.stdout.readline().strip() == "ready", "no launcher"
        else:
            self._display = session.desktop.display
            self._display.set_string(self._display.root, "AT_SPI_BUS", self.address.encode())

    def close(self):
        if self._launcher:
            self._launcher.terminate()
            self._launcher.wait(5)
        if self._display:
            self._display.set_string(self._display.root, "AT_SPI_BUS", None)
        self._bus.terminate()
        self._bus.wait(5)
        super().close()


def silent_accessibility_bus(by_session_bus):
    """A session bus that answers, and the silent accessibility bus that it or the root window
    names."""
    def silent(session):
        bus = SilentAccessibilityBus(session, by_session_bus)
        return bus, {"DBUS_SESSION_BUS_ADDRESS": bus.session_address}, \
            f"brindlepad: the accessibility bus at {bus.address} did not answer"
    return silent


class UnconfiguringCompositor(SilentServer):
    """A Wayland compositor that never lets a window be drawn: relays each connection to the
    desktop's compositor, file descriptors and all, and keeps back only the configure events of
    the client's xdg_surface objects, which a client waits for before it may draw."""

    def __init__(self, path, compositor):
        self.path, self._compositor = path, compositor
        super().__init__(path)

    def _taken(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self._compositor)
        self._connections.append(server)
        surfaces = set()
        for source, sink, upward in [(client, server, True), (server, client, False)]:
            threading.Thread(target=self._relay, args=(source, sink, upward, surfaces),
                             daemon=True).start()

    @staticmethod
    def _messages(pending):
        """The whole messages at the start of `pending` as (object, opcode, body, bytes), and
        what is left of it."""
        messages = []
        while len(pending) >= 8:
            sender, word = struct.unpack_from("=II", pending)
            size = word >> 16
            if size < 8 or len(pending) < size:
                break
            messages.append((sender, word & 0xFFFF, pending[8:size], pending[:size]))
            pending = pending[size:]
        return messages, pending

    def _relay(self, source, sink, upward, surfaces):
        # The client's requests name the objects: wl_display (1) gets the registry, the
        # registry binds xdg_wm_base by its interface's name, which makes the xdg_surfaces.
        pending, registries, wm_bases = b"", set(), set()
        while True:
            try:
                data, fds, _, _ = socket.recv_fds(source, 65536, 32)
            except OSError:
                return
            if not data:
                return
            messages, pending = self._messages(pending + data)
            kept = b""
            for sender, opcode, body, whole in messages:
                if upward and sender == 1 and opcode == 1:
                    registries.add(struct.unpack_from("=I", body)[0])
                elif upward and sender in registries and opcode == 0:
                    length = struct.unpack_from("=I", body, 4)[0]
                    after = 8 + (length + 3) // 4 * 4
                    if body[8:8 + length - 1] == b"xdg_wm_base":
                        wm_bases.add(struct.unpack_from("=I", body, after + 4)[0])
                elif upward and sender in wm_bases and opcode == 2:  # get_xdg_surface
                    surfaces.add(struct.unpack_from("=I", body)[0])
                elif not upward and sender in surfaces and opcode == 0:  # configure
                    continue
                kept += whole
            try:
                if fds:
                    socket.send_fds(sink, [kept], fds)
                elif kept:
                    sink.sendall(kept)
            except OSError:
                return
            finally:
                for fd in fds:
                    os.close(fd)

    def close(self):
        super().close()
        os.unlink(self.path)


def unconfigured_window(session):
    """The desktop's compositor behind one that never lets the window be drawn."""
    path = session.path("runtime/wayland-unconfiguring")
    env = session.desktop.program_environment()
    return UnconfiguringCompositor(path, env["WAYLAND_DISPLAY"]), \
        {"WAYLAND_DISPLAY": path, "WAYLAND_DEBUG": None}, \
        f"Wayland compositor at {path} sent nothing"


# The program gives up on a wait after 10 s without an answer, seen at its next half-second
# tick: a little more for its exit.
STARTUP_EXIT_WITHIN = 12


def start_that_never_hangs(silent):
    """The program gives up on a server that never answers, with one line saying which."""
    def case(session, out):
        server, env, waited_for = silent(session)
        try:
            started = time.monotonic()
            session.launch(**env)
            code = session.wait_exit(STARTUP_EXIT_WITHIN)
            took = time.monotonic() - started
        finally:
            server.close()
        lines = session.stderr_lines()
        print(f"  exit {code} after {took:.1f} s: {lines}")
        assert code == 1, code
        assert len(lines) == 1, lines
        assert waited_for in lines[0], lines[0]
    return case


def settled(measure, unlike=None, timeout=5):
    """What measure() gives once it has stopped changing (and differs from `unlike`): a window
    manager draws a new or retitled frame a moment later."""
    values, deadline = [], time.monotonic() + timeout
    while True:
        value = measure()
        values = (values + [value])[-3:]
        if len(values) == 3 and len(set(values)) == 1 and value and value != unlike:
            return value
        assert time.monotonic() < deadline, f"not settled: {values}"
        time.sleep(0.1)


def caption_width(desktop, window):
    """The width of the caption the window manager draws in the window's title bar: the run of
    columns nearest the bar's middle whose pixels differ from the bar's own colour (the commonest
    in each row), letters joined across gaps narrower than a letter."""
    x, y, width, _ = desktop.frame(window)
    top = desktop.frame_extents(window)[2]
    columns = set()
    for row in desktop.pixels((x, y, width, top))[3:-3]:  # clear of the frame's edge lines
        background = Counter(row).most_common(1)[0][0]
        columns.update(i for i, pixel in enumerate(row) if pixel != background)
    runs = []
    for column in sorted(columns):
        if runs and column - runs[-1][1] <= max(top // 5, 3):
            runs[-1][1] = column
        else:
            runs.append([column, column])
    if not runs:
        return 0
    middle = width / 2
    start, end = min(runs, key=lambda run: max(run[0] - middle, middle - run[1], 0))
    return end - start + 1


def check_alert_reads_well(session, alert):
    """The alert's title is the application's name, also in WM_NAME on X, where window lists
    and tools read only that; it is transient for the window; where the window manager honours
    the program's hints it offers no minimize. Returns what completes the check once the alert
    has gone: where a window manager frames it, the caption it drew is as wide as the same
    caption drawn where there is room for it, on the program's window retitled."""
    desktop, facts = session.desktop, session.facts
    name = facts.application_name
    assert desktop.title(alert) == name, f"the alert's title is {desktop.title(alert)!r}"
    has = desktop.capabilities
    if "x11" in has:
        display = desktop.display
        assert display.property(alert, "_NET_WM_NAME") == name.encode(), "no _NET_WM_NAME"
        assert display.property(alert, "WM_TRANSIENT_FOR") == [session.window], "not transient"
    if "motif hints" in has:
        actions = display.property(alert, "_NET_WM_ALLOWED_ACTIONS") or []
        assert display.atom("_NET_WM_ACTION_MINIMIZE") not in actions, "minimize offered"
    if "frames" not in has:
        return lambda: None
    drawn = settled(lambda: caption_width(desktop, alert))
    alert_width = desktop.frame(alert)[2]

    def whole_caption():
        before = caption_width(desktop, session.window)
        display.set_title(session.window, name)
        try:
            full = settled(lambda: caption_width(desktop, session.window), unlike=before)
        finally:
            display.set_title(session.window, facts.title)
        print(f"  the alert's frame {alert_width} px wide: its caption drawn "
              f"{drawn} px, in full {full} px")
        assert drawn >= full - 1, f"the alert's caption is cut: {drawn} px of {full}"
    return whole_caption


@dataclass
class BrokenHandler:
    """A things: handler the program cannot hand its list to, and how it is mended."""
    name: str
    exec_line: str = None  # the Exec line registered at the start; None: no handler at all
    screenshot: str = None
    launcher: str = None  # how the program is started (see Session.launch)
    env: dict = None  # on top of the program's environment (None unsets)
    runs_on: Callable = None  # by default, every desktop


# Handlers a desktop's own answer already tells apart (a missing program, a script whose
# interpreter is missing) are the workspace test's; here the program meets them for real. Those
# that start and then fail have the window step aside and come back.
BROKEN_HANDLERS = [
    BrokenHandler("no handler", screenshot="failure-alert.png"),
    BrokenHandler("a handler that runs env on a missing program",
                  exec_line="env FOO=1 /no/such/program %u"),
    BrokenHandler("a handler that exits 1 at once", exec_line='sh -c "exit 1" sh %u'),
    # An ignored SIGCHLD survives exec: the system would reap the handler itself.
    BrokenHandler("a handler that exits 127, the program started with SIGCHLD ignored",
                  exec_line="env FOO=1 /no/such/program %u",
                  launcher="trap '' CHLD; exec \"$0\""),
    # The display connection would be opened as descriptor 2, and Qt's warning about the
    # missing runtime folder written into it. Without standard error, only an X desktop shows
    # which windows the program has.
    BrokenHandler("no handler, the program started with standard output and error closed and "
                  "no XDG_RUNTIME_DIR", launcher='exec "$0" >&- 2>&-',
                  env={"XDG_RUNTIME_DIR": None}, runs_on=lambda has: "x11" in has),
]


def failure_then_mended(broken):
    """The failure alert: modal and over the window, and once it has gone the same window is
    where it was, and the editor has the text and the keyboard; with the handler mended the same
    list, and the "!" typed after the alert, go out."""
    def case(session, out):
        if broken.exec_line:
            session.private.register_handler(broken.exec_line)
        session.start(broken.launcher, **(broken.env or {}))
        session.desktop.keep_keyboard_on(session.window)
        session.type("first")
        session.key("Return")
        session.type("second")
        placed = wait_still(session.desktop, session.window)
        session.key("ctrl+Return")
        alert = session.wait_for_alert()
        session.desktop.assert_modal(alert, session.window)
        caption_check = check_alert_reads_well(session, alert)
        if broken.screenshot:
            session.screenshot(broken.screenshot, out)
        session.key("Return")
        session.assert_running()
        wait_until(lambda: alert not in session.desktop.find_windows(session.process.pid),
                   "Return did not answer the alert")
        # A handler that started and then failed had the window step aside for a moment: it is
        # the same window (a Wayland toplevel made anew would be placed anew), in the same place.
        assert session.window in session.desktop.find_windows(session.process.pid), \
            "the window did not come back"
        session.desktop.wait_for_keyboard(session.window, "window")
        back = wait_still(session.desktop, session.window)
        assert back == placed, f"the window moved from {placed} to {back}"
        caption_check()
        assert session.urls() == []
        session.private.register_handler()
        session.type("!")
        # The desktop notices a new handler a moment after it appears; retry until it does.
        deadline = time.monotonic() + 15
        while True:
            session.windows.forget()
            session.key("ctrl+Return")
            alert = session.windows.wait(session.is_alert, timeout=1.5)
            if alert is None:
                break
            assert time.monotonic() < deadline, "the new handler was never used"
            session.key("Return")
            session.desktop.wait_for_keyboard(session.window, "window")
            time.sleep(0.5)
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url("first%0Asecond!")], session.urls()
    return case


# Return, Enter, Space and Escape with Ctrl or Alt: none of them answers an alert.
KEYS_AN_ALERT_IGNORES = ["ctrl+Return", "ctrl+KP_Enter", "alt+Return", "ctrl+space",
                         "ctrl+Escape"]


def failure_ignores_modified_keys(session, out):
    """Ctrl+Return twice quickly: the second comes while the failure alert shows, and neither it
    nor any other key with Ctrl or Alt takes the alert away; Return does, and no second alert
    follows."""
    session.start()
    session.desktop.keep_keyboard_on(session.window)
    session.type("x")
    session.key("ctrl+Return", "ctrl+Return")
    alert = session.windows.wait(session.is_alert, timeout=10)
    assert alert, "no alert stays up after Ctrl+Return twice"
    session.key(*KEYS_AN_ALERT_IGNORES)
    time.sleep(0.5)  # the keys handled, had they answered the alert it would have gone
    assert alert in session.desktop.find_windows(session.process.pid), "the alert went"
    session.key("Return")
    wait_until(lambda: alert not in session.desktop.find_windows(session.process.pid),
               "Return did not answer the alert")
    assert session.windows.wait(session.is_alert, timeout=1) is None, "a second alert showed"
    session.assert_running()
    assert session.urls() == []
    session.desktop.wait_for_keyboard(session.window, "window")
    session.key("Escape")
    assert session.wait_exit() == 0


class InputMethod:
    """ibus with its pinyin engine, in a D-Bus session of its own, with the program's home and
    config folder: it writes its address where the program's input method module reads it."""

    ENGINE = "libpinyin"

    def __init__(self, session):
        self.env = session.desktop.tool_environment()
        self.env.update(HOME=session.path("home"), XDG_CONFIG_HOME=session.path("config"),
                        XDG_CACHE_HOME=session.path("home/.cache"),
                        XDG_DATA_HOME=session.path("data"),
                        XDG_RUNTIME_DIR=session.path("runtime"), GSETTINGS_BACKEND="memory")
        self.log = session.path("ibus.log")
        with open(self.log, "w") as output:
            self.process = subprocess.Popen(
                ["dbus-run-session", "--", "ibus-daemon", "--panel=disable",
                 "--emoji-extension=disable", "--replace"], env=self.env,
                stdin=subprocess.DEVNULL, stdout=output, stderr=output, start_new_session=True)
        try:
            wait_until(lambda: glob.glob(session.path("config/ibus/bus/*"))
                       or self.process.poll() is not None, "ibus wrote no address", 30)
            assert self.process.poll() is None, "ibus ended: " + self.output()
            # It answers 1 as it cannot set the keyboard layout, yet takes the engine.
            self._ibus("engine", self.ENGINE)
            wait_until(lambda: self._ibus("engine").stdout.strip() == self.ENGINE,
                       f"ibus did not take {self.ENGINE}", 10)
        except BaseException:
            self.stop()
            raise

    def _ibus(self, *args):
        return subprocess.run(["ibus", *args], env=self.env, capture_output=True, text=True,
                              timeout=30)

    def output(self):
        with open(self.log, errors="replace") as log:
            return log.read()[-2000:]

    def stop(self):
        Desktop._end_group(self.process)


def send_with_a_composition_open(session, send):
    """Commits one composition (nihao, then Space for its first candidate), starts a line and
    leaves a second composition open, then sends with `send`: both go out, as they show."""
    method = InputMethod(session)
    try:
        session.env["QT_IM_MODULE"] = "ibus"
        session.start()
        session.desktop.keep_keyboard_on(session.window)
        session.type("nihao")
        session.key("space")
        session.key("Return")
        session.type("xiexie")
        send()
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url(encoded("你好", "谢谢"))], session.urls()
    finally:
        method.stop()


def input_method_composition(session, out):
    """A committed composition and one still open when Ctrl+Return comes both go out."""
    send_with_a_composition_open(session, lambda: session.key("ctrl+Return"))


def input_method_alt_a(session, out):
    """Alt+A, the mnemonic of the button that sends, with a composition open: the composition
    is committed and the list goes out, as a click on the button sends it. The Alt press
    commits the composition, which ibus takes a moment to answer; a hand gives it that moment
    before the letter comes."""
    send_with_a_composition_open(
        session, lambda: session.desktop.chord("alt", session.facts.mnemonics.add))


def empty_sends_nothing(session, out):
    session.start()
    session.key("ctrl+Return")
    session.paste("  \n\t\n\u3000\n")
    session.key("ctrl+Return")
    # Had either shown anything, this would not get through: the keys go to the editor.
    session.key("ctrl+a")
    session.type("z")
    assert session.shown_titles() == [session.facts.title]
    session.assert_running()
    assert session.urls() == []
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("z")], session.urls()


def paste_of_nothing(session, out):
    """With nothing on the clipboard or in the primary selection (after login, or on Wayland
    once the program that copied has quit) every way to paste inserts nothing and loses nothing:
    the list typed goes out whole."""
    if "clipboard tool" in session.desktop.capabilities:
        session.desktop.empty_clipboard()
    session.start()
    session.type("first")
    session.key("Return")
    session.type("second")
    session.key("ctrl+v")
    session.key("shift+Insert")
    session.desktop.menu_key("alt+e")  # Edit › Paste, by its mnemonic
    session.wait_for_menu()
    session.key("p")
    session.wait_for_menu_closed()
    x, y, width, height = session.facts.views["scrollView"].frame
    session.click((x + width / 2, y + height / 2), button=2)
    session.key("ctrl+Return")
    code = session.wait_exit()
    assert code == 0, f"the program ended with {code}"
    assert session.wait_for_urls(1) == [url("first%0Asecond")], session.urls()


def cancel_button(session, out):
    session.start()
    session.type("not sent")
    session.click_button("cancel")
    assert session.wait_exit() == 0
    assert session.urls() == []


def close_control(session, out):
    session.start()
    session.type("not sent")
    session.editor_text()  # the program has handled the keys
    session.desktop.request_close(session.window)
    assert session.wait_exit() == 0
    assert session.urls() == []


# The window on each desktop ---------------------------------------------------------------

# The scroll view's frame line may fall a pixel either side of where its frame says.
EDGE_SLACK = 2


def editor_area(session, timeout=10):
    """The white inside of the scroll view, (left, right, bottom, top) as distances from the
    edges of the window's inside, found in the pixels the program drew along its middle row and
    column. A window just mapped may not be painted yet, on a busy machine for a while: it waits
    for the white."""
    white = (255, 255, 255)
    bottom_margin = session.facts.margins("scrollView")[2]
    deadline = time.monotonic() + timeout
    while True:
        pixels = session.desktop.window_pixels(session.window)
        if pixels:
            width, height = len(pixels[0]), len(pixels)
            middle = height - bottom_margin - 60  # in the editor at any size
            row = [i for i, pixel in enumerate(pixels[middle]) if pixel == white]
            column = [j for j in range(height) if pixels[j][width // 2] == white]
            if row and column:
                return row[0], width - 1 - row[-1], height - 1 - column[-1], column[0]
        assert time.monotonic() < deadline, "no editor to be seen"
        time.sleep(0.05)


def assert_near(measured, expected, slack, what):
    assert all(abs(m - e) <= slack for m, e in zip(measured, expected)), \
        f"{what}: {measured}, expected {expected}"


def title_and_size(session, out):
    session.start()
    desktop, facts = session.desktop, session.facts
    assert desktop.title(session.window) == facts.title
    assert desktop.app_id(session.window) == getattr(facts, desktop.app_id_fact)
    assert desktop.content_width(session.window) == facts.content[0]
    wait_still(desktop, session.window)
    left, right, bottom, top = editor_area(session)
    # The content area is the scroll view with its margins; the menu bar sits above it.
    margins = facts.margins("scrollView")
    assert_near((left, right, bottom), margins[:3], EDGE_SLACK, "scroll view margins")
    _, _, width, height = desktop.geometry(session.window)
    # The scroll view's frame line lies just outside the white; the menu bar above the content.
    content_height = height - (top - 1) + margins[3]
    print(f"  content {width} x {content_height} under a menu bar of {height - content_height}; "
          f"editor's white at {left}, {right}, {bottom} from the left, right and bottom edges")
    assert_near((width, content_height), facts.content, EDGE_SLACK, "content area")
    session.screenshot("start.png", out)
    session.key("Escape")
    assert session.wait_exit() == 0


MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 1, 2
MWM_FUNC_ALL, MWM_FUNC_MINIMIZE = 1, 8
MWM_DECOR_ALL, MWM_DECOR_MINIMIZE = 1, 32


def minimize_actions(session):
    """Whether the window manager offers minimize, from _NET_WM_ALLOWED_ACTIONS (None if it
    says nothing), once the program's _MOTIF_WM_HINTS are checked to ask for none."""
    display = session.desktop.display
    flags, functions, decorations = (display.property(session.window, "_MOTIF_WM_HINTS")
                                     or [0, 0, 0])[:3]
    assert flags & MWM_HINTS_FUNCTIONS, "no functions in _MOTIF_WM_HINTS"
    assert not functions & MWM_FUNC_ALL and not functions & MWM_FUNC_MINIMIZE, functions
    if flags & MWM_HINTS_DECORATIONS:
        assert not decorations & MWM_DECOR_ALL and not decorations & MWM_DECOR_MINIMIZE
    actions = display.property(session.window, "_NET_WM_ALLOWED_ACTIONS")
    minimize = display.atom("_NET_WM_ACTION_MINIMIZE") in (actions or [])
    print(f"  _MOTIF_WM_HINTS functions {functions:#x}; the window manager offers minimize: "
          f"{minimize}")
    return minimize if actions else None


def no_minimize_asked(session, out):
    session.start()
    minimize_actions(session)
    session.key("Escape")
    assert session.wait_exit() == 0


def no_minimize_offered(session, out):
    session.start()
    minimize = minimize_actions(session)
    assert minimize is not None, "no _NET_WM_ALLOWED_ACTIONS"
    assert not minimize, "the window manager offers minimize"
    session.key("Escape")
    assert session.wait_exit() == 0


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


def shipped_icons():
    """The program's own PNG icons, {(width, height): [(r, g, b, a), ...]}."""
    shipped = {}
    for size in os.listdir(ICON_FOLDER):
        path = os.path.join(ICON_FOLDER, size, "org.brindlepad.Brindlepad.png")
        if os.path.exists(path):
            width, height, rows, _ = png.Reader(filename=path).asRGBA8()
            shipped[(width, height)] = [tuple(row[x:x + 4]) for row in rows
                                        for x in range(0, width * 4, 4)]
    return shipped


def own_icon(session, out):
    session.start()
    data = session.desktop.display.property(session.window, "_NET_WM_ICON")
    assert data, "no _NET_WM_ICON"
    icons = net_wm_icons(data)
    shipped = shipped_icons()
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
    assert_centred(session)
    session.key("Escape")
    assert session.wait_exit() == 0


SCALE = 2


def centred_when_scaled(session, out):
    """Qt's geometry is then in logical pixels, X's and the frame's in device pixels: the window
    is twice its size on the screen, and centred there."""
    session.start()
    width = wait_still(session.desktop, session.window)[2]
    assert width == SCALE * session.facts.content[0], f"{width} device pixels wide"
    assert_centred(session)
    session.key("Escape")
    assert session.wait_exit() == 0


def assert_centred(session):
    """The frame's centre within a pixel of the available area's, in X's device pixels."""
    desktop = session.desktop
    wait_still(desktop, session.window)
    area = desktop.available_area()
    frame = desktop.frame(session.window)
    offset = (frame[0] + frame[2] / 2 - (area[0] + area[2] / 2),
              frame[1] + frame[3] / 2 - (area[1] + area[3] / 2))
    print(f"  frame {frame}, extents {desktop.frame_extents(session.window)}, available area "
          f"{area}, centre offset ({offset[0]:+g}, {offset[1]:+g})")
    assert_near(offset, (0, 0), 1, "frame centre minus the available area's centre")


def minimum_size(session, out):
    session.start()
    size, slack = session.desktop.smallest_frame(session.window)
    below, above = slack
    assert all(m - below <= s <= m + above for s, m in zip(size, session.facts.min_size)), \
        f"smallest frame: {size}, expected {session.facts.min_size} (-{below}, +{above})"
    session.key("Escape")
    assert session.wait_exit() == 0


def in_front_and_focused(session, out):
    desktop = session.desktop
    other = desktop.hold_focus()
    try:
        session.start()
        desktop.wait_for_focus(session.window, "window")
        desktop.assert_in_front(session.window, other)
        session.type("typed here")
        session.key("Return")
        session.type("and here")
        session.key("ctrl+Return")
        assert session.wait_exit() == 0
        assert session.wait_for_urls(1) == [url("typed%20here%0Aand%20here")], session.urls()
    finally:
        desktop.release_focus(other)


RESIZE_BY = (100, 50)


def resized(session, out):
    session.start()
    desktop, facts = session.desktop, session.facts
    x, y, width, height = wait_still(desktop, session.window)
    size = (width + RESIZE_BY[0], height + RESIZE_BY[1])
    desktop.resize(session.window, *size)
    wait_until(lambda: desktop.geometry(session.window)[2:] == size,
               f"the window is not {size}")
    # Laid out and drawn at the new size, which a busy machine takes a while for.
    margins = facts.margins("scrollView")
    deadline = time.monotonic() + 10
    while True:
        measured = editor_area(session)[:3]
        if all(abs(m - e) <= EDGE_SLACK for m, e in zip(measured, margins)):
            break
        assert time.monotonic() < deadline, \
            f"scroll view margins: {measured}, expected {margins[:3]}; the window's inside " \
            f"{desktop.geometry(session.window)}, its frame {desktop.frame(session.window)}"
        time.sleep(0.05)
    session.screenshot("resized.png", out)
    session.type("kept")
    # The buttons keep their distances to the right and bottom edges: Cancel is where its
    # frame, carried along with the right edge, says.
    session.click(facts.centre("cancel", grown=RESIZE_BY))
    assert session.wait_exit() == 0
    assert session.urls() == []


def limits_alert(session, out):
    session.start()
    count = session.facts.maximum_title_count
    session.desktop.keep_keyboard_on(session.window)
    session.key(*["x", "Return"] * (count + 1), delay=2)
    session.key("ctrl+Return")
    alert = session.wait_for_alert()
    session.desktop.assert_modal(alert, session.window)
    caption_check = check_alert_reads_well(session, alert)
    session.screenshot("limits-alert.png", out)
    session.key("Return")
    session.assert_running()
    started = time.monotonic()
    session.desktop.wait_for_keyboard(session.window, "window")
    print(f"  the window has the focus again {time.monotonic() - started:.2f} s after the alert")
    caption_check()
    session.key("BackSpace", "BackSpace")  # just within the limit
    session.key("ctrl+Return")
    assert session.wait_exit() == 0
    assert session.wait_for_urls(1) == [url("%0A".join(["x"] * count))], session.urls()


# The table of cases ------------------------------------------------------------------------

def everywhere(has):
    return True


def needs(*capabilities):
    """A desktop that has every one of the capabilities."""
    return lambda has: set(capabilities) <= has


def plainest(has):
    """The text and the URL do not depend on the desktop: these run where nothing but the
    display server and the clipboard tool stand between the test and the program."""
    return "window manager" not in has and "clipboard tool" in has


@dataclass
class Case:
    name: str
    run: Callable
    runs_on: Callable = everywhere  # a predicate over the desktop's capabilities
    handler_registered: bool = True  # the recorder is the things: handler from the start
    env: dict = None  # on top of the program's environment


def cases(facts):
    titles, length = facts.maximum_title_count, facts.maximum_joined_length
    width, height = facts.content
    minimum = facts.min_size
    table = [Case(f"hand-over: {name}",
                  hand_over(text, expected, shot="window.png" if name == "plain" else None),
                  plainest)
             for name, text, expected in HAND_OVER]
    table += [
        Case(f"hand-over by the {facts.buttons.add} button",
             hand_over("by button\nclick", "by%20button%0Aclick", by_button=True)),
        Case("keys: Return, Shift+Return and Alt+Return insert a line, Ctrl+KP_Enter sends "
             "nothing, Ctrl+Shift+Return sends", keys_insert_lines, plainest),
        Case("keys: a bare Alt tap leaves the keyboard with the editor", bare_alt_tap),
        Case("keys: Escape quits", quits_on("Escape")),
        Case("keys: Ctrl+Shift+Escape quits", quits_on("ctrl+shift+Escape"), plainest),
        Case("keys: Ctrl+Q quits", quits_on("ctrl+q")),
        Case("keys: Ctrl+Tab inserts nothing and leaves the editor, Tab inserts a tab",
             focus_keys),
    ]
    # From the editor, Ctrl+Tab reaches the first button of the tab order, Ctrl+Shift+Tab the last.
    table += [Case(f"keys: {shown}, then Space presses {getattr(facts.buttons, button)}",
                   space_presses_after(keys, sends=button == "add"))
              for shown, keys, button in [("Ctrl+Tab", "ctrl+Tab", facts.tab_order[0]),
                                          ("Ctrl+Shift+Tab", "ctrl+shift+Tab",
                                           facts.tab_order[-1])]]
    table += [
        Case("keys: Alt+E opens the Edit menu", alt_e_opens_edit),
        Case("keys: F10 opens the first menu", f10_opens_the_first_menu),
    ]
    table += [Case(f"menus: Escape from a menu opened by {how} gives the keyboard back",
                   escape_from_menu(opener)) for how, opener in MENU_OPENERS]
    table += [Case(f"menus: a letter no item has closes a menu opened by {how} and is typed",
                   key_closes_menu(opener)) for how, opener in MENU_OPENERS]
    table += [
        Case(f"limits: {titles + 1} one-character titles",
             over_the_limits("x\n" * (titles + 1), shot="limits-alert.png"), plainest),
        Case(f"limits: one title of {length + 1:,} units", over_the_limits("y" * (length + 1)),
             plainest),
        Case(f"limits: a pasted line of {LONG_LINE:,} letters", over_the_limits(
            one_long_line(LONG_LINE), alert_timeout=60), plainest),
        Case("limits: a paste of 20 MB", huge_paste, plainest),
    ]
    # The alert's modality, the window's place and the keyboard's return matter on every
    # desktop: a handler that starts and then fails has the window step aside and come back.
    table += [Case(f"failure: {broken.name}, then mended", failure_then_mended(broken),
                   broken.runs_on or everywhere, handler_registered=False)
              for broken in BROKEN_HANDLERS]
    table += [
        Case("failure: Ctrl+Return twice, and keys with Ctrl or Alt, leave the alert up",
             failure_ignores_modified_keys, handler_registered=False),
    ]
    # Neither needs a window manager: once, on the plainest desktop.
    table += [Case(f"start-up: {what} that never answers ends it with one line",
                   start_that_never_hangs(silent), plainest)
              for what, silent in [("a display server", silent_display),
                                   ("a session bus", silent_session_bus),
                                   ("an accessibility bus named on the root window",
                                    silent_accessibility_bus(by_session_bus=False)),
                                   ("an accessibility bus named by the session bus (a screen "
                                    "reader on)", silent_accessibility_bus(by_session_bus=True))]]
    # What the start waits for on Wayland is Qt's, the same on every compositor: once, on weston.
    table += [Case("start-up: a Wayland compositor that never lets the window be drawn ends it "
                   "with one line", start_that_never_hangs(unconfigured_window),
                   needs("reference compositor"))]
    table += [
        Case("empty: nothing is sent or shown", empty_sends_nothing, plainest),
        Case("paste: Ctrl+V, Shift+Insert, Edit › Paste and a middle click with nothing to "
             "paste insert nothing, and the list typed goes out", paste_of_nothing),
        Case("input method: a committed and an open composition are both sent",
             input_method_composition, plainest),
        Case(f"input method: Alt+{facts.mnemonics.add.upper()} with a composition open sends it, "
             f"as the {facts.buttons.add} button does", input_method_alt_a, plainest),
        Case(f"ending: the {facts.buttons.cancel} button", cancel_button),
        # A Wayland client's close control is its own decoration; weston sends no close.
        Case("ending: the window's close control", close_control,
             needs("close request", "clipboard tool")),
        Case(f"window: title (and app id), and the content area {width} x {height} at start",
             title_and_size),
        Case("window: no minimize asked for", no_minimize_asked, needs("x11")),
        Case("window: no minimize offered", no_minimize_offered, needs("x11", "motif hints")),
        Case("window: the program's own icon", own_icon, needs("x11")),
        Case("window: the frame centred on the available area", centred,
             needs("client placement")),
        # The frame, in device pixels, counted as logical ones would move the centre by half
        # the title bar's height: the tallest title bar shows it best.
        Case(f"window: the frame centred at QT_SCALE_FACTOR={SCALE}", centred_when_scaled,
             needs("client placement", "room at scale 2"), env={"QT_SCALE_FACTOR": str(SCALE)}),
        Case(f"window: the frame cannot shrink below {minimum[0]} x {minimum[1]}", minimum_size),
        Case("window: in front and focused after a start while another window has the focus, "
             "typed text lands in the editor, Ctrl+Return hands over", in_front_and_focused),
        Case(f"window: resizing by +{RESIZE_BY[0]}, +{RESIZE_BY[1]} moves and sizes the views",
             resized, needs("client resize")),
        Case("alerts: the limits alert is modal, the editor keeps the text and the focus",
             limits_alert),
    ]
    return table


def run_cases(desktop, program, facts, table, screenshots):
    """Runs the cases one after another on the started desktop; returns (passed, the failures'
    lines)."""
    passed, failures = 0, []
    for case in table:
        session = Session(desktop, program, facts, register=case.handler_registered,
                          env=case.env)
        started = time.monotonic()
        try:
            case.run(session, screenshots)
            passed += 1
            print(f"ok     [{desktop.name}] {case.name} ({time.monotonic() - started:.1f} s)",
                  flush=True)
        except Exception as error:
            failures.append(f"FAILED [{desktop.name}] {case.name}: "
                            f"{error or type(error).__name__}")
            print(failures[-1], flush=True)
            traceback.print_exc()
            if session.process:
                print(session.errors())
                print(session.input_record())
        finally:
            session.stop()
    return passed, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    add_facts_argument(parser)
    parser.add_argument("--screenshots", help="folder for the screenshots, one folder a desktop")
    parser.add_argument("-k", dest="only", help="run only cases whose name holds this")
    parser.add_argument("--desktop", action="append", choices=list(DESKTOPS),
                        help="run on this desktop (may be repeated; default: all of them)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    facts = Facts(args.facts)
    table = [case for case in cases(facts) if not args.only or args.only in case.name]

    passed, failures = 0, []
    for name in args.desktop or list(DESKTOPS):
        kind = DESKTOPS[name]
        mine = [case for case in table if case.runs_on(kind.capabilities)]
        if not mine:
            continue
        screenshots = None
        if args.screenshots:
            screenshots = os.path.join(args.screenshots, name)
            os.makedirs(screenshots, exist_ok=True)
        desktop = kind()
        try:
            desktop.start()
        except Exception as error:
            failures += [f"FAILED [{name}] the desktop did not start: {error}"] * len(mine)
            print(failures[-1], flush=True)
            continue
        try:
            mine_passed, mine_failed = run_cases(desktop, program, facts, mine, screenshots)
            passed, failures = passed + mine_passed, failures + mine_failed
        finally:
            desktop.stop()  # the display server last: the program must not outlive it
    # Again at the end, where a log cut short in the middle still shows them.
    for line in dict.fromkeys(failures):
        print(line.splitlines()[0] if line else line)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
