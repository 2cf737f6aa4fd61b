"""The desktops the program is tested on: each starts its own display server (and window manager
or compositor), says how the program is started on it, finds the program's windows, sends keys,
sets the clipboard and takes screenshots. A desktop with a window manager is a subclass that
starts one; one that runs the program on another platform overrides its environment."""

import os
import subprocess
import time

from xclient import Display

POLL_INTERVAL = 0.02


class XDesktop:
    """An Xvfb of our own on a free display, which it picks and tells us; the program runs on it
    through Qt's xcb plugin. A subclass starts a window manager in start_window_manager(), or
    runs the program on another platform through program_environment() and find_windows()."""

    name = None  # what --desktop picks it by
    screen = "1280x800x24"

    def __init__(self):
        self.display_name = None
        self.display = None
        self._xvfb = None
        self._helpers = []  # window managers, compositors, D-Bus sessions: ended before Xvfb
        self._clipboard_owner = None

    # Servers -------------------------------------------------------------------------------

    def start(self):
        try:
            self._start_xvfb()
            self.display = Display(self.display_name)
            self.start_window_manager()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        self.forget_clipboard()
        for process in reversed(self._helpers):
            self._end(process)
        self._helpers.clear()
        if self.display:
            self.display.close()
            self.display = None
        if self._xvfb:
            self._end(self._xvfb)  # last: a client outlives its display only to crash
            self._xvfb = None

    def _start_xvfb(self):
        read, write = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen, "-nolisten", "tcp",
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
        self.display_name = ":" + number.decode().strip()

    def start_window_manager(self):
        """Starts what manages the windows, through spawn(); there is none here."""

    def spawn(self, command, env=None):
        """Starts a helper process (a window manager, say) that stop() ends, before Xvfb."""
        process = subprocess.Popen(command, env=env or self.tool_environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self._helpers.append(process)
        return process

    def wait_for_window_manager(self, timeout=20):
        """Returns once a window manager says it runs, through _NET_SUPPORTING_WM_CHECK."""
        deadline = time.monotonic() + timeout
        while not self.display.property(self.display.root, "_NET_SUPPORTING_WM_CHECK"):
            if time.monotonic() > deadline or any(p.poll() is not None for p in self._helpers):
                raise RuntimeError("the window manager did not start")
            time.sleep(POLL_INTERVAL)

    @staticmethod
    def _end(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)

    # Environments --------------------------------------------------------------------------

    def program_environment(self):
        """What the program's environment gets on top of the session's own variables."""
        return {"DISPLAY": self.display_name, "QT_QPA_PLATFORM": "xcb"}

    def tool_environment(self):
        """The environment of the tools that drive the display: xdotool, xclip, helpers."""
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env["DISPLAY"] = self.display_name
        return env

    # The program's windows -----------------------------------------------------------------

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
        """The program's windows that are showing now: the client windows whose _NET_WM_PID is
        the program's."""
        return [window for window in self.client_windows()
                if self.display.property(window, "_NET_WM_PID") == [pid]
                and self.display.is_viewable(window)]

    def watch(self, pid):
        """Something to wait with for windows of the program that show from now on."""
        return WindowWatch(self, pid)

    def title(self, window):
        return self.display.name(window)

    def geometry(self, window):
        """The window's inside as (x, y, width, height) on the screen."""
        return self.display.geometry(window)

    def request_close(self, window):
        """Asks the window to close, as the window manager's close control does."""
        self.display.request_close(window)

    # Input and the clipboard ---------------------------------------------------------------

    def key(self, *keys):
        self._xdotool("key", "--delay", "15", *keys)

    def type(self, text):
        self._xdotool("type", "--delay", "15", text)

    def click(self, window, x, y):
        """Clicks at (x, y) from the top-left corner of the window's inside."""
        self._xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.tool_environment(), check=True, timeout=30)

    def set_clipboard(self, text):
        """Puts the text on the clipboard and returns once it is there to paste."""
        self.forget_clipboard()
        self._clipboard_owner = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.tool_environment(),
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._clipboard_owner.stdin.write(text.encode())
        self._clipboard_owner.stdin.close()
        deadline = time.monotonic() + 120
        while self.clipboard() != text:
            assert time.monotonic() < deadline, "xclip did not take the clipboard"
            time.sleep(POLL_INTERVAL)

    def forget_clipboard(self):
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

    # Screenshots ---------------------------------------------------------------------------

    def screenshot(self, path, window):
        """Writes what the screen shows where the window is to a PNG file, whatever stands in
        front of it (an alert, say) included."""
        self.display.screenshot(path, self.geometry(window))


class WindowWatch:
    """The program's windows as they show, each reported once: a window that hides and shows
    again is new again. It polls the window tree, which works the same with or without frames."""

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


class BareXvfb(XDesktop):
    """Xvfb alone: the program's windows are the root's children, and nothing frames them."""

    name = "bare-xvfb"


class Openbox(XDesktop):
    """Xvfb with openbox, a reparenting window manager: the program's windows sit in frames."""

    name = "openbox"

    def start_window_manager(self):
        # The system's configuration, not the user's.
        self.spawn(["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"])
        self.wait_for_window_manager()


DESKTOPS = {desktop.name: desktop for desktop in (BareXvfb, Openbox)}
