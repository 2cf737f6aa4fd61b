"""The desktops the program is tested on. Each starts its own Xvfb (and window manager or
compositor on it), says what it offers as a set of capabilities, how the program is started on
it, how its windows are found and measured, and how keys, clicks and the clipboard reach it.

Adding a desktop is one class: a subclass with a `name` is registered in DESKTOPS by that alone.
The cases (desktop_test.py) pick desktops by their capabilities:
  x11               the program is an X client: its windows' X properties can be read
  wayland           the program is a Wayland client
  window manager    something manages the windows and says which one has the keyboard
  frames            an X window manager puts the program's windows into frames
  clipboard tool    xclip reaches the program's clipboard
  close request     a test can ask the window to close, as the desktop's close control does
  client placement  where the program puts its window is where the window shows
  client resize     a client's request to resize the window reaches it
  motif hints       the window manager leaves out the controls _MOTIF_WM_HINTS leaves out
  room at scale 2   the screen holds the window and its frame at twice the size
  alerts over windows  an alert shows over the window it belongs to (weston puts every new
                    window where it likes; mutter on Wayland centres an alert marked modal)"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from xclient import Display

POLL_INTERVAL = 0.02

DESKTOPS = {}  # name: class, in the order they are defined


def wait_until(condition, what, timeout=5):
    """Returns once condition() is true, or fails saying what did not happen."""
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, what
        time.sleep(POLL_INTERVAL)


class Desktop:
    """A private Xvfb on a free display, which it picks and tells us, and what runs on it (see
    start_session()). Every desktop here shows on an Xvfb, so screenshots, pixels and xdotool's
    input work the same on all of them; what differs is in the subclasses."""

    name = None  # what --desktop picks it by; a class with one is a desktop
    capabilities = frozenset()
    screen = "1280x800x24"
    xvfb_arguments = ()

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        if cls.name:
            DESKTOPS[cls.name] = cls

    def __init__(self):
        self.display_name = None
        self.display = None
        self._xvfb = None
        self._helpers = []  # window managers, compositors, D-Bus sessions: ended before Xvfb
        self._folders = []

    # Servers -------------------------------------------------------------------------------

    def start(self):
        try:
            self._start_xvfb()
            self.display = Display(self.display_name)
            self.start_session()
        except BaseException:
            self.stop()
            raise
        return self

    def start_session(self):
        """Starts what manages the windows, through spawn(); nothing here."""

    def stop(self):
        self.tidy()
        for process in reversed(self._helpers):
            self._end_group(process)
        self._helpers.clear()
        if self.display:
            self.display.close()
            self.display = None
        if self._xvfb:
            self._end(self._xvfb)  # last: a client outlives its display only to crash
            self._xvfb = None
        for folder in self._folders:
            shutil.rmtree(folder, ignore_errors=True)
        self._folders.clear()

    def tidy(self):
        """Ends what a case left running on the desktop (a clipboard owner, say)."""

    def private_folder(self):
        """A folder of mode 0700 that lives as long as the desktop runs: a home or runtime folder
        for what the desktop starts."""
        folder = tempfile.mkdtemp(prefix=f"brindlepad-{self.name}-")
        os.chmod(folder, 0o700)
        self._folders.append(folder)
        return folder

    def _start_xvfb(self):
        read, write = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-noreset", *self.xvfb_arguments], pass_fds=[write], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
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
        self.display_name = ":" + number.decode().strip()

    def spawn(self, command, env=None, log=None):
        """Starts a helper process (a window manager, say) in a process group of its own, which
        stop() ends as a whole, before Xvfb: a D-Bus session and what runs inside it, say."""
        with open(log or os.devnull, "w") as output:
            process = subprocess.Popen(command, env=env or self.tool_environment(),
                                       stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                       start_new_session=True)
        self._helpers.append(process)
        return process

    def helpers_running(self):
        return all(process.poll() is None for process in self._helpers)

    @staticmethod
    def _end_group(process):
        """Ends the helper's process group, which its process id names, and waits until every
        process of it has gone: politely first, then by force."""

        def group_gone(timeout):
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                process.poll()  # reaps the leader, our child
                try:
                    os.killpg(process.pid, 0)
                except ProcessLookupError:
                    return True
                time.sleep(POLL_INTERVAL)
            return False

        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                break
            if group_gone(10):
                break
        process.wait(10)

    @staticmethod
    def _end(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)

    def tool_environment(self):
        """The environment of the tools that drive the display: xdotool, xclip, helpers."""
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env["DISPLAY"] = self.display_name
        return env

    # What each desktop says for itself -----------------------------------------------------

    def program_environment(self):
        """What the program's environment gets on top of its private desktop's (None unsets)."""
        raise NotImplementedError

    def program_started(self, pid, log):
        """Tells the desktop the program's process id and the file its standard error goes to."""

    def find_windows(self, pid):
        """The program's windows that show now, as values the other methods take."""
        raise NotImplementedError

    def title(self, window):
        raise NotImplementedError

    app_id_fact = "app_id"  # which of the program's facts app_id() gives

    def app_id(self, window):
        """The name the desktop knows the program's window by."""
        raise NotImplementedError

    def content_width(self, window):
        """The width of the window's inside, as the program tells the desktop."""
        raise NotImplementedError

    def geometry(self, window):
        """The window's inside as (x, y, width, height) on the screen."""
        raise NotImplementedError

    def smallest_frame(self, window):
        """The smallest size the window with its frame can have, measured as this desktop can,
        and how many pixels (below, above) the program's minimum that measure may fall."""
        raise NotImplementedError

    def wait_for_focus(self, window, what):
        """Returns once the desktop says the window has the keyboard."""
        raise NotImplementedError

    def wait_for_keyboard(self, window, what):
        """Returns once keys sent go to the window."""
        self.wait_for_focus(window, what)

    def keep_keyboard_on(self, window):
        """Makes sure keys go to the window once an alert over it has gone."""

    def assert_in_front(self, window, other):
        """The window stands in front of the other client's window."""
        raise NotImplementedError

    def assert_modal(self, alert, window):
        """The alert belongs to the window, stands over it and has the keyboard."""
        raise NotImplementedError

    def hold_focus(self):
        """Shows a window of another client and gives it the keyboard, as a terminal has it
        before the program starts from it; returns it, for release_focus()."""
        raise NotImplementedError

    def release_focus(self, other):
        raise NotImplementedError

    def screenshot(self, path, window):
        """Writes what the screen shows around the window to a PNG file."""
        raise NotImplementedError

    def menu_open(self, pid):
        """Whether one of the program's menus shows now."""
        raise NotImplementedError

    # Input and the screen, the same on every Xvfb ------------------------------------------

    def key(self, *keys, delay=15):
        self._xdotool("key", "--delay", str(delay), *keys)

    def chord(self, modifier, key, pause=0.05):
        """Holds the modifier and presses the key a moment later, as a person's hand does:
        xdotool's own chords come within microseconds, faster than any keyboard sends them."""
        self._xdotool("keydown", modifier, "sleep", str(pause), "key", key, "keyup", modifier)

    # How long a key that opens a menu is held down, where the desktop needs it held.
    MENU_KEY_HOLD = 0

    def menu_key(self, keys):
        """Presses keys that open a menu ("alt+e"), holding them for MENU_KEY_HOLD seconds."""
        if self.MENU_KEY_HOLD:
            self._xdotool("keydown", keys, "sleep", str(self.MENU_KEY_HOLD), "keyup", keys)
        else:
            self.key(keys)

    def type(self, text):
        self._xdotool("type", "--delay", "15", text)

    def key_down(self, key):
        self._xdotool("keydown", key)

    def key_up(self, key):
        self._xdotool("keyup", key)

    def enter(self, text):
        """Puts plain lines into the focused editor, by typing them."""
        for i, line in enumerate(text.split("\n")):
            if i:
                self.key("Return")
            if line:
                self.type(line)

    def click(self, window, x, y, button=1):
        """Clicks at (x, y) from the top-left corner of the window's inside, with the left
        button, or the middle one (2)."""
        left, top, _, _ = self.geometry(window)
        # No --sync: it waits until the pointer has moved, for ever where it is there already.
        self._xdotool("mousemove", str(left + x), str(top + y), "click", str(button))

    def hover(self, window, x, y):
        """Puts the pointer at (x, y) from the top-left corner of the window's inside."""
        left, top, _, _ = self.geometry(window)
        self._xdotool("mousemove", str(left + x), str(top + y))

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.tool_environment(), check=True, timeout=30)

    def pixels(self, rect):
        """What the screen shows in the rectangle, as rows of (red, green, blue)."""
        return self.display.pixels(rect)

    def window_pixels(self, window):
        """What the program has drawn in the window's inside, as rows of (red, green, blue), or
        None for now. Here what the screen shows there: a Wayland client's contents show nowhere
        else."""
        return self.pixels(self.geometry(window))


class WindowWatch:
    """The program's windows as they show, each reported once: a window that hides and shows
    again is new again. It polls what the desktop finds, which works the same everywhere."""

    def __init__(self, desktop, pid):
        self._desktop = desktop
        self._pid = pid
        self._showing = set()
        self._new = []
        self.forget()

    def _poll(self):
        now = self._desktop.find_windows(self._pid)
        self._new += [window for window in now if window not in self._showing]
        self._showing = set(now)

    def forget(self):
        """Ignores what has shown so far, and what shows now."""
        self._poll()
        self._new.clear()

    def wait(self, accept, timeout=10.0):
        """The next window to show whose title (or None) `accept` takes, waiting at most `timeout`
        seconds; windows it refuses are passed over for good."""
        deadline = time.monotonic() + timeout
        while True:
            self._poll()
            while self._new:
                window = self._new.pop(0)
                if accept(self._desktop.title(window)):
                    return window
            if time.monotonic() >= deadline:
                return None
            time.sleep(POLL_INTERVAL)


# X11: the program runs on Qt's xcb platform ----------------------------------------------------

class XDesktop(Desktop):
    """The program as an X client of the Xvfb, alone on it: its windows are the root's children,
    nothing frames them, and the keyboard focus follows the pointer."""

    capabilities = frozenset({"x11", "clipboard tool", "close request", "client placement",
                              "client resize", "alerts over windows"})

    def __init__(self):
        super().__init__()
        self._clipboard_owner = None

    def program_environment(self):
        return {"DISPLAY": self.display_name, "QT_QPA_PLATFORM": "xcb"}

    def client_windows(self):
        """The top-level windows of every client, whether or not a window manager frames them:
        those in _NET_CLIENT_LIST, and for each child of the root the nearest window at or below
        it that has WM_STATE, or the child itself where none has (no window manager)."""
        found = list(self.display.property(self.display.root, "_NET_CLIENT_LIST") or [])
        for child in self.display.children(self.display.root):
            client = self._client_below(child)
            if client not in found:
                found.append(client)
        return found

    def _client_below(self, top):
        level = [top]
        while level:
            for window in level:
                if self.display.property(window, "WM_STATE") is not None:
                    return window
            level = [child for window in level for child in self.display.children(window)]
        return top

    def find_windows(self, pid):
        """The client windows whose _NET_WM_PID is the program's."""
        return [window for window in self.client_windows()
                if self.display.property(window, "_NET_WM_PID") == [pid]
                and self.display.is_viewable(window)]

    def title(self, window):
        return self.display.name(window)

    def menu_open(self, pid):
        """A menu is a window of the program's own that the window manager does not manage."""
        return any(self.display.is_override_redirect(window) for window in self.find_windows(pid))

    app_id_fact = "application_name"

    def app_id(self, window):
        """The class in WM_CLASS, by which X desktops match a window to its desktop entry: Qt
        puts the application's name there."""
        value = self.display.property(window, "WM_CLASS") or b""
        parts = value.split(b"\0")
        return parts[1].decode() if len(parts) > 1 else None

    def content_width(self, window):
        return self.geometry(window)[2]

    def geometry(self, window):
        return self.display.geometry(window)

    def frame(self, window):
        """The window with its frame, (x, y, width, height) on the screen: its inside grown by
        _NET_FRAME_EXTENTS (left, right, top, bottom), which only a window manager sets."""
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def frame_extents(self, window):
        return tuple(self.display.property(window, "_NET_FRAME_EXTENTS") or [0] * 4)

    def smallest_frame(self, window):
        """Nothing but the program stands for its minimum: its WM_NORMAL_HINTS, exactly."""
        hints = self.display.property(window, "WM_NORMAL_HINTS")
        assert hints and hints[0] & 16, "no minimum size hint"  # PMinSize
        return tuple(hints[5:7]), (0, 0)

    def available_area(self):
        """The part of the screen windows are placed in: the work area, where the window manager
        says which, else the whole screen."""
        area = self.display.property(self.display.root, "_NET_WORKAREA")
        if area:
            return tuple(area[:4])
        return self.display.geometry(self.display.root)

    def stacking(self):
        """The client windows from the bottom up."""
        stacked = self.display.property(self.display.root, "_NET_CLIENT_LIST_STACKING")
        if stacked:
            return list(stacked)
        return [self._client_below(child) for child in self.display.children(self.display.root)
                if self.display.is_viewable(child)]

    def active_window(self):
        """The window the window manager calls active, else the one with the keyboard focus."""
        active = self.display.property(self.display.root, "_NET_ACTIVE_WINDOW")
        if active and active[0]:
            return active[0]
        return self.display.input_focus()

    def wait_for_focus(self, window, what):
        wait_until(lambda: self.active_window() == window,
                   f"the {what} does not have the focus, {self.active_window():#x} has")

    def wait_for_keyboard(self, window, what):
        """Without a window manager the focus follows the pointer (keep_keyboard_on)."""

    def keep_keyboard_on(self, window):
        """Puts the pointer on the editor, clear of where an alert shows: once an alert goes, the
        keys go to the window under the pointer."""
        _, _, width, height = self.geometry(window)
        self.hover(window, 40, height - 80)

    def assert_in_front(self, window, other):
        stacking = self.stacking()
        assert stacking.index(window) > stacking.index(other), "behind the other window"

    def assert_modal(self, alert, window):
        display = self.display
        assert display.property(alert, "WM_TRANSIENT_FOR") == [window], "not transient"
        state = display.property(alert, "_NET_WM_STATE") or []
        assert display.atom("_NET_WM_STATE_MODAL") in state, "not modal"
        self.wait_for_keyboard(alert, "alert")
        # A window manager may give a window it has just taken on the focus a moment before it
        # lists it in its stacking order (KWin).
        wait_until(lambda: alert in self.stacking(), "the alert is not in the stacking order")
        stacking = self.stacking()
        assert stacking.index(alert) > stacking.index(window), "behind the window"
        ax, ay, aw, ah = self.geometry(alert)
        wx, wy, ww, wh = self.geometry(window)
        centre = (ax + aw / 2, ay + ah / 2)
        print(f"  alert {aw} x {ah}, centre {centre[0] - wx - ww / 2:+g}, "
              f"{centre[1] - wy - wh / 2:+g} from the window's")
        assert wx <= centre[0] <= wx + ww and wy <= centre[1] <= wy + wh, "not over the window"

    def hold_focus(self):
        window = self.display.create_window("another client", (40, 40, 300, 200))
        wait_until(lambda: self.display.is_viewable(window), "the other window did not show",
                   10)
        deadline = time.monotonic() + 10
        while True:
            self.give_focus(window)
            time.sleep(0.1)
            if window in (self.active_window(), self.display.input_focus()):
                return window
            assert time.monotonic() < deadline, "the other window did not get the focus"

    def give_focus(self, window):
        self.display.set_input_focus(window)

    def release_focus(self, other):
        self.display.destroy_window(other)

    def request_close(self, window):
        """Asks the window to close, as the window manager's close control does."""
        self.display.request_close(window)

    def resize(self, window, width, height):
        """Asks for a new size of the window's inside, as a client or xdotool does."""
        self.display.resize(window, width, height)

    def screenshot(self, path, window):
        """The window and its frame, whatever stands in front of it (an alert, say) included."""
        self.display.screenshot(path, self.frame(window))

    def window_pixels(self, window):
        """The window's own contents, which under a compositing window manager need not be what
        the screen shows: mutter has shown a resized window's old picture inside its new frame
        for as long as no other window changed, updating only what the program drew again."""
        return self.display.window_pixels(window)

    def enter(self, text):
        """Pastes: quicker than typing, and it takes any text."""
        self.set_clipboard(text)
        self.key("ctrl+v")

    def set_clipboard(self, text):
        """Puts the text on the clipboard and returns once it is there to paste."""
        self.tidy()
        self._clipboard_owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.tool_environment(),
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._clipboard_owner.stdin.write(text.encode())
        self._clipboard_owner.stdin.close()
        wait_until(lambda: self.clipboard() == text, "xclip did not take the clipboard", 120)

    def empty_clipboard(self):
        """Leaves the clipboard with no owner. A clipboard manager keeps what an owner that
        quits offers in the types it knows (mutter's keeps text and images): an owner of data of
        a type nobody knows takes the clipboard, and quits."""
        self.tidy()
        before = self.clipboard_owner()
        owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", "application/x-nobody-knows",
             "-i"], env=self.tool_environment(), stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.stdin.write(b"nothing")
        owner.stdin.close()
        try:
            wait_until(lambda: self.clipboard_owner() not in (before, 0, None),
                       "xclip did not take the clipboard", 30)
        finally:
            owner.kill()
            owner.wait(10)
        wait_until(lambda: not self.clipboard_owner(), "the clipboard keeps an owner", 10)

    def tidy(self):
        """Ends whatever set_clipboard() left holding the clipboard."""
        if self._clipboard_owner:
            if self._clipboard_owner.poll() is None:
                self._clipboard_owner.kill()
            self._clipboard_owner.wait(10)
            self._clipboard_owner = None

    def clipboard(self):
        """The clipboard's text, or None if nobody offers one."""
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                env=self.tool_environment(), capture_output=True, timeout=30)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def clipboard_owner(self):
        """A value that changes whenever a client takes the clipboard; falsy if nobody has it."""
        return self.display.clipboard_owner()


class BareXvfb(XDesktop):
    """Xvfb alone."""

    name = "bare-xvfb"


class XWindowManager(XDesktop):
    """Xvfb with a window manager, which frames the program's windows and gives them the
    keyboard, started from `command` ({display} is the display's name) with a home of its own;
    one with `session_bus` runs inside a D-Bus session of its own, and the session, the window
    manager and what they start form one process group."""

    capabilities = XDesktop.capabilities | {"window manager", "frames"}
    command = ()
    session_bus = False

    def start_session(self):
        home = self.private_folder()
        env = self.tool_environment()
        env.update(XDG_RUNTIME_DIR=home, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        command = [part.format(display=self.display_name) for part in self.command]
        if self.session_bus:
            command = ["dbus-run-session", "--"] + command
        log = os.path.join(home, "window-manager.log")
        self.spawn(command, env=env, log=log)
        try:
            # Once it says it runs, through _NET_SUPPORTING_WM_CHECK.
            wait_until(lambda: self.display.property(self.display.root,
                                                     "_NET_SUPPORTING_WM_CHECK")
                       or not self.helpers_running(), "the window manager did not start", 60)
            assert self.helpers_running(), "the window manager ended"
        except AssertionError as error:
            with open(log, errors="replace") as output:
                raise RuntimeError(f"{error}: {output.read()[-2000:]}") from None

    def smallest_frame(self, window):
        """The frame's size after asking for a smaller one than the minimum: the window manager
        holds to the program's minimum, give or take a pixel of its own rounding."""
        wait_still(self, window)
        self.resize(window, 300, 200)
        time.sleep(0.3)
        wait_still(self, window)
        hints = self.display.property(window, "WM_NORMAL_HINTS")
        frame = self.frame(window)
        print(f"  frame after asking for 300 x 200: {frame[2]} x {frame[3]}; "
              f"WM_NORMAL_HINTS min {hints[5:7] if hints else None}")
        return frame[2:], (1, 1)

    def wait_for_keyboard(self, window, what):
        self.wait_for_focus(window, what)

    def keep_keyboard_on(self, window):
        """The window manager gives the window the keyboard back once an alert goes."""

    def give_focus(self, window):
        self.display.activate(window)


class Openbox(XWindowManager):
    """openbox, a reparenting window manager. It ignores _MOTIF_WM_HINTS' functions and offers
    minimize whatever a window asks."""

    name = "openbox"
    # The system's configuration, not the user's.
    command = ("openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml")


class Mutter(XWindowManager):
    """GNOME's window manager in X11 mode, a compositing one."""

    name = "mutter"
    capabilities = XWindowManager.capabilities | {"motif hints", "room at scale 2"}
    # Room for the window at twice its size under the tallest frame of these window managers.
    screen = "1920x1200x24"
    command = ("mutter", "--x11", "--replace", "--display={display}")
    session_bus = True


class KWin(XWindowManager):
    """KDE's window manager, with its Breeze decoration. It draws title bars at the screen's
    resolution, hence a fixed one, and shortens a caption that does not fit in its title bar
    (not the window's own title). Like openbox it offers minimize whatever _MOTIF_WM_HINTS ask.
    It does not list _NET_REQUEST_FRAME_EXTENTS: the frame is known only once it manages the
    window."""

    name = "kwin"
    command = ("kwin_x11", "--replace")
    session_bus = True
    xvfb_arguments = ("-dpi", "96")


def wait_still(desktop, window, timeout=5):
    """The window's geometry once it has stopped changing: a window manager may move a new
    window."""
    last, since = None, time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        now = desktop.geometry(window)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since > 0.3:
            break
        time.sleep(POLL_INTERVAL)
    return last


# Wayland: the program runs on Qt's Wayland platform -------------------------------------------

class WaylandDesktop(Desktop):
    """A Wayland compositor whose output is a window on our Xvfb: input sent to that window with
    xdotool reaches its Wayland clients through the compositor's seat. The program runs as a
    Wayland client; it tells its windows through WAYLAND_DEBUG's record of its requests, as X
    cannot see them. A Wayland client does not place its windows, only the compositor resizes
    them, and the compositor decides what the clipboard holds.

    A subclass gives the compositor's `command` ({socket} is the socket's name, {display} the
    Xvfb's, {width} and {height} the output's, and what prepare() adds), how its output window is known (`output_title`,
    how its name starts), and what frames a window (`decorations`); it runs inside a D-Bus
    session of its own where `session_bus` says so."""

    capabilities = frozenset({"wayland", "window manager"})
    # Smaller than the screen: a compositor may learn where the pointer is only when it enters
    # its window, and follow it by relative motion after that.
    output = (1200, 760)
    command = ()
    output_title = b""
    session_bus = False
    # Qt's own decorations around the window's inside, where the compositor leaves them to the
    # client: left, right, top (title bar), bottom.
    decorations = (3, 3, 30, 3)
    # The window's inside as the program declares it holds the decorations (Qt's own), or not
    # (the compositor's).
    client_decorations = True

    def start_session(self):
        self._runtime = self.private_folder()
        self.socket = os.path.join(self._runtime, "wayland-brindlepad")
        env = self.tool_environment()
        env.update(XDG_RUNTIME_DIR=self._runtime, HOME=self._runtime)
        env.update(self.compositor_environment())
        fields = dict(socket=os.path.basename(self.socket), display=self.display_name,
                      width=self.output[0], height=self.output[1])
        fields.update(self.prepare())
        command = [part.format(**fields) for part in self.command]
        if self.session_bus:
            command = ["dbus-run-session", "--"] + command
        log = os.path.join(self._runtime, "compositor.log")
        self.spawn(command, env=env, log=log)
        deadline = time.monotonic() + 30
        self.output_window = None
        while self.output_window is None or not os.path.exists(self.socket):
            if time.monotonic() > deadline or not self.helpers_running():
                with open(log, errors="replace") as output:
                    raise RuntimeError(f"{self.name} did not start: " + output.read()[-2000:])
            for child in self.display.children(self.display.root):
                name = self.display.property(child, "_NET_WM_NAME") or \
                    self.display.property(child, "WM_NAME") or b""
                if self.display.is_viewable(child) and name.startswith(self.output_title):
                    self.output_window = child
            time.sleep(POLL_INTERVAL)
        self._logs = {}
        self._xdotool("mousemove", "--sync", str(self.output[0] - 1), str(self.output[1] - 1))
        self._xdotool("windowfocus", "--sync", str(self.output_window))
        self.wait_until_drawn(max(deadline - time.monotonic(), 1))
        # What the output shows with no window on it, the pointer in its corner.
        self._empty = self.display.pixel_values((0, 0) + self.output)

    def compositor_environment(self):
        """What the compositor's environment gets on top of the tools'."""
        return {}

    def prepare(self):
        """Makes what the compositor needs in the runtime folder before it starts; returns more
        fields for `command`."""
        return {}

    def wait_until_drawn(self, timeout):
        """Returns once the compositor has drawn its empty output: once the output has not
        changed for half a second."""
        last, since = None, time.monotonic()
        deadline = since + timeout
        while True:
            now = self.display.pixel_values((0, 0) + self.output)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since > 0.5:
                return
            assert time.monotonic() < deadline, f"{self.name}'s output never settled"
            time.sleep(0.1)

    def program_environment(self):
        return {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.socket,
                "WAYLAND_DEBUG": "1", "DISPLAY": None}

    def program_started(self, pid, log):
        self._logs = {pid: log}  # one program at a time

    # The program's windows: its xdg_toplevel objects, from its own record of its requests.

    _REQUEST = re.compile(r"->\s+(xdg_wm_base|xdg_surface|xdg_toplevel)@(\d+)\.(\w+)\((.*)\)\s*$")
    _KEYBOARD = re.compile(r"\]\s+wl_keyboard@\d+\.(enter|leave)\(\d+, (?:wl_surface@(\d+))?")

    def toplevels(self, pid):
        """Every toplevel the program made, oldest first, as dicts: title, app_id, parent,
        min_size, window_geometry, shown (configured and not yet destroyed)."""
        self._focus = None
        try:
            with open(self._logs[pid], errors="replace") as log:
                lines = log.read().splitlines()
        except (KeyError, FileNotFoundError):
            return []
        made, surfaces, toplevels, wl_surfaces, on = [], {}, {}, {}, {}
        for line in lines:
            match = self._KEYBOARD.search(line)
            if match:
                event, surface = match.groups()
                self._focus = on.get(surface) if event == "enter" else None
                continue
            match = self._REQUEST.search(line)
            if not match:
                continue
            kind, number, request, arguments = match.groups()
            if kind == "xdg_wm_base":
                if request == "get_xdg_surface":
                    xdg, surface = re.findall(r"@(\d+)", arguments)[:2]
                    wl_surfaces[xdg] = surface
            elif kind == "xdg_surface":
                if request == "get_toplevel":
                    new = re.search(r"xdg_toplevel@(\d+)", arguments).group(1)
                    window = {"id": len(made) + 1, "title": None, "app_id": None, "parent": None,
                              "min_size": None, "window_geometry": None, "shown": False}
                    made.append(window)
                    surfaces[number] = window
                    toplevels[new] = window
                    on[wl_surfaces.get(number)] = window
                elif number in surfaces:
                    window = surfaces[number]
                    if request == "ack_configure":
                        window["shown"] = True
                    elif request == "set_window_geometry":
                        window["window_geometry"] = tuple(int(v) for v in arguments.split(","))
                    elif request == "destroy":
                        window["shown"] = False
                        del surfaces[number]
            elif number in toplevels:
                window = toplevels[number]
                if request in ("set_title", "set_app_id"):
                    window[request[4:]] = arguments.strip().strip('"')
                elif request == "set_parent":
                    parent = re.search(r"xdg_toplevel@(\d+)", arguments)
                    window["parent"] = toplevels[parent.group(1)]["id"] if parent else None
                elif request == "set_min_size":
                    window["min_size"] = tuple(int(v) for v in arguments.split(","))
                elif request == "destroy":
                    window["shown"] = False
                    del toplevels[number]
        return made

    _POPUP = re.compile(r"->\s+xdg_surface@\d+\.get_popup\(new id xdg_popup@(\d+)"
                        r"|\]\s+xdg_popup@(\d+)\.configure\(|\]\s+wl_display@1\.delete_id\((\d+)\)")

    def menu_open(self, pid):
        """A menu is an xdg_popup the program made, the compositor has configured (it has taken
        the grab: a key pressed before it does so makes it refuse) and not yet taken down: the
        compositor frees the popup's id once it has handled the program's destroying it."""
        try:
            with open(self._logs[pid], errors="replace") as log:
                found = self._POPUP.findall(log.read())
        except (KeyError, FileNotFoundError):
            return False
        made, showing = set(), set()
        for new, configured, destroyed in found:
            if new:
                made.add(new)
            elif configured in made:
                showing.add(configured)
            else:
                made.discard(destroyed)
                showing.discard(destroyed)
        return bool(showing)

    def toplevel(self, window):
        for pid in self._logs:
            for made in self.toplevels(pid):
                if (pid, made["id"]) == window:
                    return made
        return None

    def find_windows(self, pid):
        return [(pid, made["id"]) for made in self.toplevels(pid) if made["shown"]]

    def active_window(self):
        """The program's window that has the compositor's keyboard, from the program's own
        record."""
        for pid in self._logs:
            self.toplevels(pid)
            if self._focus:
                return pid, self._focus["id"]
        return None

    def title(self, window):
        made = self.toplevel(window)
        return made["title"] if made else None

    def app_id(self, window):
        """xdg_toplevel's app id: the name of the program's desktop entry."""
        return self.toplevel(window)["app_id"]

    def content_width(self, window):
        """The window's geometry as the program declares it, less Qt's decorations where it
        draws them."""
        left, right, _, _ = self.decorations if self.client_decorations else (0, 0, 0, 0)
        return self.toplevel(window)["window_geometry"][2] - left - right

    def geometry(self, window):
        """The window's inside on the screen. The compositor puts a new window where it likes:
        the window is what differs from the empty output, less its decorations, once it is drawn
        at its full size (a compositor may show a new window growing)."""
        l, r, t, b = self.decorations
        _, _, width, height = self.toplevel(window)["window_geometry"]
        if not self.client_decorations:
            width, height = width + l + r, height + t + b
        deadline = time.monotonic() + 5
        while True:
            found = self._drawn_window()
            if found and (found[2] - found[0], found[3] - found[1]) == (width, height):
                break
            assert time.monotonic() < deadline, \
                f"no window of {width} x {height} shows on {self.name}'s output: {found}"
            time.sleep(0.1)
        left, top, right, bottom = found
        return left + l, top + t, right - left - l - r, bottom - top - t - b

    def _drawn_window(self):
        """The rectangle (left, top, right, bottom) that windows cover on the output: where it
        differs from the empty output."""
        width, height = self.output
        data = self.display.pixel_values((0, 0, width, height))
        runs = []  # per row: the longest stretch that differs from the empty output
        for y in range(height):
            row = [value != empty for value, empty in zip(data[y * width:(y + 1) * width],
                                                            self._empty[y * width:(y + 1) * width])]
            best, start = (0, 0), None
            for x, differs in enumerate(row + [False]):
                if differs and start is None:
                    start = x
                elif not differs and start is not None:
                    best = max(best, (x - start, start))
                    start = None
            if best[0] >= 100:  # wider than the pointer
                runs.append((y, best[1], best[1] + best[0]))
        if not runs:
            return None
        top, bottom = runs[0][0], runs[-1][0] + 1
        left = sorted(run[1] for run in runs)[len(runs) // 2]
        right = sorted(run[2] for run in runs)[len(runs) // 2]
        return left, top, right, bottom

    def _covered(self):
        """The smallest rectangle (left, top, right, bottom) that holds every window drawn on
        the output: the stretches of a row that differ from the empty output and are wider than
        the pointer (a compositor's background may differ in a pixel here and there)."""
        width, height = self.output
        data = self.display.pixel_values((0, 0, width, height))
        rows = []
        for y in range(height):
            row = data[y * width:(y + 1) * width]
            empty = self._empty[y * width:(y + 1) * width]
            stretches, start = [], None
            for x, differs in enumerate([a != b for a, b in zip(row, empty)] + [False]):
                if differs and start is None:
                    start = x
                elif not differs and start is not None:
                    if x - start >= 100:
                        stretches.append((start, x))
                    start = None
            if stretches:
                rows.append((y, stretches[0][0], stretches[-1][1]))
        assert rows, f"no window shows on {self.name}'s output"
        return (min(row[1] for row in rows), rows[0][0], max(row[2] for row in rows),
                rows[-1][0] + 1)

    def smallest_frame(self, window):
        """The xdg_toplevel's minimum size, which holds Qt's decorations, and which it rounds up
        by a pixel at most."""
        time.sleep(0.5)  # the program sets it again once Qt knows its decorations
        minimum = self.toplevel(window)["min_size"]
        print(f"  xdg_toplevel min size {minimum}")
        assert minimum, "no minimum size"
        return minimum, (0, 1)

    def wait_for_focus(self, window, what):
        wait_until(lambda: self.active_window() == window, f"the {what} does not have the focus")

    def assert_in_front(self, window, other):
        """The compositor stacks the window that has the keyboard on top; the focus is all to
        see."""

    def assert_modal(self, alert, window):
        assert self.toplevel(alert)["parent"] == self.toplevel(window)["id"], "no parent"
        self.wait_for_keyboard(alert, "alert")
        if "alerts over windows" not in self.capabilities:
            return
        # Over the window: what is drawn, the window and the alert, fits in the larger of the two;
        # an alert placed anywhere else stands out by much more than a shadow.
        l, r, t, b = (0,) * 4 if self.client_decorations else self.decorations
        sizes = [(width + l + r, height + t + b) for _, _, width, height
                 in (self.toplevel(each)["window_geometry"] for each in (window, alert))]
        widest, tallest = (max(size[i] for size in sizes) for i in (0, 1))
        time.sleep(0.3)  # the alert drawn
        left, top, right, bottom = self._covered()
        print(f"  window {sizes[0]}, alert {sizes[1]}, drawn together {right - left} x "
              f"{bottom - top}")
        assert right - left <= widest + 32 and bottom - top <= tallest + 32, \
            "the alert is not over the window"

    def screenshot(self, path, window):
        """All of the output: the compositor may put an alert where it likes, not over the
        window."""
        self.display.screenshot(path, (0, 0) + self.output)

    def click(self, window, x, y, button=1):
        left, top, _, _ = self.geometry(window)
        outside = (str(self.output[0] + 10), str(self.output[1] + 10))
        self._xdotool("mousemove", "--sync", *outside)
        time.sleep(0.2)
        self._xdotool("mousemove", "--sync", str(left + x), str(top + y))
        time.sleep(0.5)  # a click sooner than this after entering is lost
        self._xdotool("click", str(button))

    def hold_focus(self):
        """Starts another Wayland client, weston's flower demo, and returns once it has the
        keyboard (its own record of the protocol tells)."""
        log = os.path.join(self._runtime, "other-client.log")
        env = self.tool_environment()
        env.update(XDG_RUNTIME_DIR=self._runtime, WAYLAND_DISPLAY=self.socket, WAYLAND_DEBUG="1")
        env.pop("DISPLAY", None)
        with open(log, "w") as output:
            other = subprocess.Popen(["weston-flower"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=output)

        def has_keyboard():
            with open(log, errors="replace") as output:
                return self._KEYBOARD.search(output.read()) or other.poll() is not None
        try:
            wait_until(has_keyboard, "the other client did not get the keyboard", 10)
            assert other.poll() is None, "the other client ended"
        except AssertionError:
            self.release_focus(other)
            raise
        return other

    def release_focus(self, other):
        if other.poll() is None:
            other.kill()
        other.wait(10)


class Weston(WaylandDesktop):
    """weston with its X11 backend, the reference compositor."""

    name = "weston"
    capabilities = WaylandDesktop.capabilities | {"reference compositor"}
    # Weston refuses a menu's grab once the key that opened the menu is up, and xdotool lets go
    # within the millisecond, before the program has asked for the grab: a hand holds a key for
    # tens of milliseconds.
    MENU_KEY_HOLD = 0.08
    BACKGROUND = 0x336699
    # Its shell with a plain background and no panel, so that a window is all that differs;
    # no on-screen keyboard over the windows.
    CONFIG = ("[core]\nidle-time=0\n[shell]\nbackground-image=/nonexistent\n"
              "background-color=0xff336699\npanel-position=none\nlocking=false\n"
              "[input-method]\npath=\n")
    command = ("weston", "--config={config}", "--backend=x11-backend.so", "--use-pixman",
               "--socket={socket}", "--width={width}", "--height={height}")
    output_title = b"Weston Compositor"

    def prepare(self):
        config = os.path.join(self._runtime, "weston.ini")
        with open(config, "w") as out:
            out.write(self.CONFIG)
        return {"config": config}

    def wait_until_drawn(self, timeout):
        middle = (self.output[0] // 2, self.output[1] // 2, 1, 1)
        wait_until(lambda: self.display.pixel_values(middle)[0] == self.BACKGROUND,
                   "weston's shell drew no background", timeout)


class MutterWayland(WaylandDesktop):
    """GNOME's compositor in its Wayland session, nested: its output is a window on our Xvfb, of
    the size MUTTER_DEBUG_DUMMY_MODE_SPECS gives it. Qt draws its own decorations, and mutter
    places a new window itself."""

    name = "mutter-wayland"
    capabilities = WaylandDesktop.capabilities | {"alerts over windows"}
    command = ("mutter", "--nested", "--wayland", "--no-x11", "--wayland-display={socket}")
    output_title = b"mutter"
    session_bus = True

    def compositor_environment(self):
        return {"MUTTER_DEBUG_DUMMY_MODE_SPECS": "%dx%d" % self.output}


class KWinWayland(WaylandDesktop):
    """KDE Plasma's compositor in its Wayland session, nested: its output is a window on our
    Xvfb. It draws the window's frame itself (Breeze: a title bar, no side borders, at the
    screen's resolution, hence a fixed one) and centres a new window. The installed kwin_wayland
    carries file capabilities, whose exec fails where new privileges are forbidden; a copy of
    it runs without them, under the same name, which its platform plugin needs."""

    name = "kwin-wayland"
    capabilities = WaylandDesktop.capabilities | {"alerts over windows"}
    command = ("{kwin}", "--x11-display", "{display}", "--no-lockscreen", "--socket", "{socket}",
               "--width", "{width}", "--height", "{height}")
    output_title = b"KDE Wayland Compositor"
    session_bus = True
    xvfb_arguments = ("-dpi", "96")
    decorations = (0, 0, 37, 0)
    client_decorations = False

    def prepare(self):
        folder = os.path.join(self._runtime, "bin")
        os.mkdir(folder)
        copy = os.path.join(folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), copy)  # the data, not the capabilities
        return {"kwin": copy}
