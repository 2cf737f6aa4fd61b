"""The desktops the program is tested on: each starts its own display server (and window manager
or compositor), says how the program is started on it, finds the program's windows, sends keys,
sets the clipboard and takes screenshots. A desktop with a window manager is a subclass that
starts one; one that runs the program on another platform overrides its environment."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from xclient import Display

POLL_INTERVAL = 0.02


class XDesktop:
    """An Xvfb of our own on a free display, which it picks and tells us; the program runs on it
    through Qt's xcb plugin. A subclass starts a window manager in start_window_manager(), or
    runs the program on another platform through program_environment() and find_windows()."""

    name = None  # what --desktop picks it by
    screen = "1280x800x24"
    frames = False  # a window manager puts the client windows into frames
    honours_motif_hints = False  # it leaves out the controls _MOTIF_WM_HINTS leaves out
    wayland = False  # the program runs on a Wayland compositor, not on X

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
            self._end_group(process)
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

    def spawn(self, command, env=None, log=None):
        """Starts a helper process (a window manager, say) in a process group of its own, which
        stop() ends as a whole, before Xvfb: a D-Bus session and what runs inside it, say."""
        with open(log or os.devnull, "w") as output:
            process = subprocess.Popen(command, env=env or self.tool_environment(),
                                       stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                       start_new_session=True)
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

    def program_started(self, pid, log):
        """Tells the desktop the program's process id and the file its standard error goes to."""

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

    def frame(self, window):
        """The window with its frame, (x, y, width, height) on the screen: its inside grown by
        _NET_FRAME_EXTENTS (left, right, top, bottom), which only a window manager sets."""
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = self.display.property(window, "_NET_FRAME_EXTENTS") or [0] * 4
        return x - left, y - top, width + left + right, height + top + bottom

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

    def hold_focus(self):
        """Shows a window of another client and gives it the focus, as a terminal has it before
        the program starts from it; returns it, for release_focus()."""
        window = self.display.create_window("another client", (40, 40, 300, 200))
        deadline = time.monotonic() + 10
        while not self.display.is_viewable(window):
            assert time.monotonic() < deadline, "the other window did not show"
            time.sleep(POLL_INTERVAL)
        while True:
            if self.frames:
                self.display.activate(window)
            else:
                self.display.set_input_focus(window)
            time.sleep(0.1)
            if window in (self.active_window(), self.display.input_focus()):
                return window
            assert time.monotonic() < deadline, "the other window did not get the focus"

    def release_focus(self, window):
        self.display.destroy_window(window)

    def resize(self, window, width, height):
        """Asks for a new size of the window's inside, as a client or xdotool does."""
        self.display.resize(window, width, height)

    # Input and the clipboard ---------------------------------------------------------------

    def key(self, *keys, delay=15):
        self._xdotool("key", "--delay", str(delay), *keys)

    def type(self, text):
        self._xdotool("type", "--delay", "15", text)

    def click(self, window, x, y):
        """Clicks at (x, y) from the top-left corner of the window's inside."""
        left, top, _, _ = self.geometry(window)
        # No --sync: it waits until the pointer has moved, for ever where it is there already.
        self._xdotool("mousemove", str(left + x), str(top + y), "click", "1")

    def hover(self, window, x, y):
        """Puts the pointer at (x, y) from the top-left corner of the window's inside."""
        left, top, _, _ = self.geometry(window)
        self._xdotool("mousemove", str(left + x), str(top + y))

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
        """Writes what the screen shows where the window and its frame are to a PNG file,
        whatever stands in front of it (an alert, say) included."""
        self.display.screenshot(path, self.frame(window))

    def pixels(self, rect):
        """What the screen shows in the rectangle, as rows of (red, green, blue)."""
        x, y, width, height = rect
        data = self.display.pixels(rect)
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(row * width * 4,
                                                                      (row + 1) * width * 4, 4)]
                for row in range(height)]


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
    """Xvfb with openbox, a reparenting window manager: the program's windows sit in frames.
    It ignores _MOTIF_WM_HINTS' functions and offers minimize whatever a window asks."""

    name = "openbox"
    frames = True

    def start_window_manager(self):
        # The system's configuration, not the user's.
        self.spawn(["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"])
        self.wait_for_window_manager()


class Mutter(XDesktop):
    """Xvfb with GNOME's window manager in X11 mode, a compositing one, inside a D-Bus session
    of its own; the session, mutter and what they start form one process group."""

    name = "mutter"
    frames = True
    honours_motif_hints = True

    def start_window_manager(self):
        self._runtime = tempfile.mkdtemp(prefix="brindlepad-mutter-")
        env = self.tool_environment()
        env.update(XDG_RUNTIME_DIR=self._runtime, HOME=self._runtime,
                   XDG_CONFIG_HOME=os.path.join(self._runtime, "config"))
        self.spawn(["dbus-run-session", "--", "mutter", "--x11", "--replace",
                    "--display=" + self.display_name], env=env)
        self.wait_for_window_manager(timeout=60)

    def stop(self):
        super().stop()
        if getattr(self, "_runtime", None):
            shutil.rmtree(self._runtime, ignore_errors=True)


class Weston(XDesktop):
    """weston with its X11 backend: its output is a window on our Xvfb, and input sent to that
    window with xdotool reaches its Wayland clients through weston's seat. The program runs as
    a Wayland client; it tells its windows through WAYLAND_DEBUG's record of its requests, as
    X cannot see them. A Wayland client does not place its windows, and the compositor decides
    what the clipboard holds: the cases here read the text back through the handed-over URL."""

    name = "weston"
    wayland = True
    # Smaller than the screen: weston learns where the pointer is only when it enters weston's
    # window, and follows it by relative motion after that.
    output = (1200, 760)
    BACKGROUND = 0x336699
    # Its shell with a plain background and no panel, so that a window is all that differs;
    # no on-screen keyboard over the windows.
    CONFIG = ("[core]\nidle-time=0\n[shell]\nbackground-image=/nonexistent\n"
              "background-color=0xff336699\npanel-position=none\nlocking=false\n"
              "[input-method]\npath=\n")
    # Qt's own decorations around the window's inside: left, right, top (title bar), bottom.
    decorations = (3, 3, 30, 3)

    def start_window_manager(self):
        self._runtime = tempfile.mkdtemp(prefix="brindlepad-weston-")
        os.chmod(self._runtime, 0o700)
        self.socket = os.path.join(self._runtime, "wayland-brindlepad")
        env = self.tool_environment()
        env.update(XDG_RUNTIME_DIR=self._runtime, HOME=self._runtime)
        config = os.path.join(self._runtime, "weston.ini")
        with open(config, "w") as out:
            out.write(self.CONFIG)
        self.spawn(["weston", "--config=" + config, "--backend=x11-backend.so", "--use-pixman",
                    "--socket="
                    + os.path.basename(self.socket), "--width=%d" % self.output[0],
                    "--height=%d" % self.output[1]], env=env,
                   log=os.path.join(self._runtime, "weston.log"))
        deadline = time.monotonic() + 30
        self.output_window = None
        while self.output_window is None or not os.path.exists(self.socket):
            if time.monotonic() > deadline or self._helpers[-1].poll() is not None:
                with open(os.path.join(self._runtime, "weston.log"), errors="replace") as log:
                    raise RuntimeError("weston did not start: " + log.read()[-2000:])
            for child in self.display.children(self.display.root):
                name = self.display.property(child, "_NET_WM_NAME") or b""
                if self.display.is_viewable(child) and name.startswith(b"Weston Compositor"):
                    self.output_window = child
            time.sleep(POLL_INTERVAL)
        self._logs = {}
        middle = (self.output[0] // 2, self.output[1] // 2, 1, 1)
        while int.from_bytes(self.display.pixels(middle), "little") & 0xFFFFFF \
                != self.BACKGROUND:  # its shell has drawn the background
            assert time.monotonic() < deadline, "weston's shell drew no background"
            time.sleep(POLL_INTERVAL)
        self._xdotool("mousemove", "--sync", str(self.output[0] - 1), str(self.output[1] - 1))
        self._xdotool("windowfocus", "--sync", str(self.output_window))

    def stop(self):
        super().stop()
        if getattr(self, "_runtime", None):
            shutil.rmtree(self._runtime, ignore_errors=True)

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

    def toplevel(self, window):
        for pid in self._logs:
            for made in self.toplevels(pid):
                if (pid, made["id"]) == window:
                    return made
        return None

    def find_windows(self, pid):
        return [(pid, made["id"]) for made in self.toplevels(pid) if made["shown"]]

    def active_window(self):
        """The program's window that has weston's keyboard, from the program's own record."""
        for pid in self._logs:
            self.toplevels(pid)
            if self._focus:
                return pid, self._focus["id"]
        return None

    def title(self, window):
        made = self.toplevel(window)
        return made["title"] if made else None

    def geometry(self, window):
        """The window's inside on the screen. weston puts a new window where it likes: the window
        is what differs from the background below weston's panel, less Qt's decorations."""
        deadline = time.monotonic() + 5
        while True:
            found = self._drawn_window()
            if found or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        assert found, "no window shows on weston's output"
        left, top, right, bottom = found
        l, r, t, b = self.decorations
        return left + l, top + t, right - left - l - r, bottom - top - t - b

    def _drawn_window(self):
        """The rectangle (left, top, right, bottom) that windows cover on weston's output."""
        width, height = self.output
        data = memoryview(self.display.pixels((0, 0, width, height))).cast("I")
        runs = []  # per row: the longest stretch that is not the background
        for y in range(height):
            row = [value & 0xFFFFFF != self.BACKGROUND for value in data[y * width:(y + 1) * width]]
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

    def frame(self, window):
        return None

    def screenshot(self, path, window):
        """All of weston's output: it puts an alert where it likes, not over the window."""
        self.display.screenshot(path, (0, 0) + self.output)

    def click(self, window, x, y):
        left, top, _, _ = self.geometry(window)
        outside = (str(self.output[0] + 10), str(self.output[1] + 10))
        self._xdotool("mousemove", "--sync", *outside)
        time.sleep(0.2)
        self._xdotool("mousemove", "--sync", str(left + x), str(top + y))
        time.sleep(0.5)  # a click sooner than this after entering is lost
        self._xdotool("click", "1")

    def request_close(self, window):
        raise NotImplementedError("weston has no close request of its own to send")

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
        deadline = time.monotonic() + 10
        while True:
            with open(log, errors="replace") as output:
                if self._KEYBOARD.search(output.read()):
                    return other
            if time.monotonic() > deadline or other.poll() is not None:
                self.release_focus(other)
                raise AssertionError("the other client did not get the keyboard")
            time.sleep(POLL_INTERVAL)

    def release_focus(self, other):
        if other.poll() is None:
            other.kill()
        other.wait(10)

    def set_clipboard(self, text):
        raise NotImplementedError("the clipboard of a Wayland compositor")


DESKTOPS = {desktop.name: desktop for desktop in (BareXvfb, Openbox, Mutter, Weston)}
