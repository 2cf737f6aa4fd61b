#!/usr/bin/python3
"""Runs every benchmark beside its floor, measured in the same run, and writes the figures as a
Markdown report: the core's throughput beside memcpy, start-up beside a minimal Qt program, the
self-test beside a program that only loads the same libraries, a 20 MB submission beside
title extraction alone on the same text, and the instructions to idle, first paint on three
desktops and the hand-over to a things: handler, each beside its floor; and, in a section of its
own, memory after 200 and after 10,000 alerts on X11 and Wayland desktops."""

import argparse
import contextlib
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import backends  # noqa: E402  (the X server)
import desktop_test  # noqa: E402  (sessions and the 20 MB list)
from program import Facts, PrivateDesktop, add_facts_argument  # noqa: E402  (facts, desktop)


def median(values):
    return statistics.median(values)


# Core -------------------------------------------------------------------------------------

def core(build, huge_text_file):
    env = dict(os.environ, BRINDLEPAD_BENCH_TEXT=huge_text_file)
    output = subprocess.run([os.path.join(build, "bench", "CoreBenchmark"),
                             "--benchmark_format=json", "--benchmark_min_time=0.5"],
                            env=env, check=True, capture_output=True, text=True).stdout
    results = {b["name"]: b for b in json.loads(output)["benchmarks"]}
    rows = []
    for size, label in ((1024, "1 KiB"), (1 << 20, "1 MiB"), (64 << 20, "64 MiB")):
        floor = results[f"memcpyFloor/{size}"]["bytes_per_second"]
        titles = results[f"titles/{size}"]
        url = results[f"targetURL/{size}"]
        rows.append({
            "size": label,
            "memcpy": floor / 1e6,
            "titles": titles["bytes_per_second"] / 1e6,
            "titles_ratio": titles["bytes_per_second"] / floor,
            "url": url["bytes_per_second"] / 1e6,
            "url_ratio": url["bytes_per_second"] / floor,
            "memory": titles["result_per_input"],
            "count": int(titles["titles"]),
            "limits_us": results[f"batchLimits/{size}"]["real_time"],
        })
    file_titles_ms = results["titlesOfFile"]["real_time"]
    return rows, file_titles_ms


# Start-up ---------------------------------------------------------------------------------

def painted(display, window):
    """Whether the window shows more than one colour along its editor's middle row."""
    x, y, width, height = display.geometry(window)
    row = y + height - 200
    return len(set(display.pixel_values((x, row, width, 1)))) > 1


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


# GIO and what it brings in; none of it should be mapped while the window waits for input.
GIO_LIBRARIES = ("libgio-2.0", "libgobject-2.0", "libgmodule-2.0", "libffi", "libmount",
                 "libblkid", "libselinux")


def mapped_gio(pid):
    with open(f"/proc/{pid}/maps") as maps:
        names = {line.split()[-1].rsplit("/", 1)[-1] for line in maps if "/" in line}
    return sorted({lib for lib in GIO_LIBRARIES for name in names if name.startswith(lib + ".so")})


def wait_for_window(desktop, pid, facts, timeout=20):
    """The program's main window once it shows, looked for without pause: the harness's own
    watch polls at a pace too coarse for timing a start."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        for window in desktop.find_windows(pid):
            if desktop.title(window) == facts.title:
                return window
    raise RuntimeError("the window did not appear")


def floor_environment(facts):
    """What the floors must do as the program does: show its window's title, which is also how
    the benchmarks find their windows, and stay up after a hand-over for its grace period."""
    return {"BRINDLEPAD_BENCH_TITLE": facts.title,
            "BRINDLEPAD_BENCH_GRACE_MS": str(facts.handler_start_grace_period_ms)}


# The start-up floors: the minimal Qt program as it is, where Qt loads fontconfig on the main
# thread when the editor first measures text, and the same with fontconfig loaded ahead on a second
# processor as the program loads it. The second leaves only the program's own work in the ratio.
PLAIN_FLOOR = "minimal Qt program"
FAIR_FLOOR = "minimal Qt program, fontconfig ahead"


def startup_programs(build):
    return {"Brindlepad": os.path.join(build, "brindlepad"),
            PLAIN_FLOOR: os.path.join(build, "bench", "MinimalWindow"),
            FAIR_FLOOR: os.path.join(build, "bench", "MinimalWindowFontsAhead")}


def start_once(desktop, program, runtime, facts):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
    env.update(desktop.program_environment(), XDG_RUNTIME_DIR=runtime, **floor_environment(facts))
    started = time.perf_counter()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window = wait_for_window(desktop, process.pid, facts)
    mapped = time.perf_counter()
    while not painted(desktop.display, window):
        if time.perf_counter() - mapped > 20:
            raise RuntimeError("the window was never painted")
    shown = time.perf_counter()
    time.sleep(1)
    rss = resident_kib(process.pid)
    gio = mapped_gio(process.pid)
    process.kill()
    process.wait(10)
    return (mapped - started) * 1e3, (shown - started) * 1e3, rss / 1024, gio


def alternating(programs, rounds, measure):
    """Measures each program once a round, in alternating order so that neither always goes
    first; the samples by program name."""
    samples = {name: [] for name in programs}
    for i in range(rounds):
        order = list(programs.items())
        if i % 2:
            order.reverse()
        for name, program in order:
            samples[name].append(measure(program))
    return samples


def startup(build, runs, facts):
    server = backends.BareXvfb()
    server.start()
    runtime = tempfile.mkdtemp(prefix="brindlepad-bench-")
    os.chmod(runtime, 0o700)
    programs = startup_programs(build)
    try:
        start_once(server, programs["Brindlepad"], runtime, facts)  # warm the caches once
        samples = alternating(
            programs, runs, lambda program: start_once(server, program, runtime, facts))
    finally:
        server.stop()
    return {name: tuple(median(s[k] for s in runs_) for k in range(3))
            + (sorted({lib for s in runs_ for lib in s[3]}),)
            for name, runs_ in samples.items()}


# Self-test --------------------------------------------------------------------------------

def self_test(build, runs):
    programs = {"brindlepad --self-test": [os.path.join(build, "brindlepad"), "--self-test"],
                "same libraries, returns at once": [os.path.join(build, "bench", "LinkedButIdle")]}

    def run(command):
        started = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        return (time.perf_counter() - started) * 1e3

    samples = alternating(programs, runs, run)
    return {name: median(values) for name, values in samples.items()}


# The 20 MB submission ---------------------------------------------------------------------

def submission(build, text, rounds, facts):
    server = backends.BareXvfb()
    server.start()
    session = desktop_test.Session(server, os.path.abspath(os.path.join(build, "brindlepad")),
                                   facts)
    times = []
    try:
        session.start()
        session.paste(text)
        session.editor_text()  # the paste has landed
        session.key("ctrl+End")
        for _ in range(rounds):
            session.windows.forget()
            started = time.perf_counter()
            session.key("ctrl+Return")
            session.wait_for_alert(timeout=120)
            times.append((time.perf_counter() - started) * 1e3)
            session.key("Return")
        # What the key press itself costs: the same tool with a key the editor ignores.
        started = time.perf_counter()
        session.key("shift")
        key_ms = (time.perf_counter() - started) * 1e3
    finally:
        session.stop()
        server.stop()
    return median(times), key_ms


# Start-up in instructions, and the hand-over -----------------------------------------------
# Each program beside its floor in alternating rounds; a figure is the median of the per-round
# ratios, so that a slow moment of the shared machine falls on both sides of one ratio.

def per_round(samples, name, floor):
    return median(a / b for a, b in zip(samples[name], samples[floor]))


def per_round_interval(samples, name, floor):
    """Where the median of the per-round ratios lies with 95 % confidence, whatever their
    distribution: between the order statistics n/2 ∓ 0.98·√n. Starts on a shared machine vary by
    a quarter from one to the next, and a median of a few dozen ratios by several percent."""
    ratios = sorted(a / b for a, b in zip(samples[name], samples[floor]))
    spread = 0.98 * len(ratios) ** 0.5
    low = max(0, int(len(ratios) / 2 - spread))
    high = min(len(ratios) - 1, int(len(ratios) / 2 + spread))
    return ratios[low], ratios[high]


def quiet_environment(desktop, runtime, facts):
    """The programs' environment for a run: the display, a private runtime folder and no session
    bus, which D-Bus would otherwise try to start, differently from run to run."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "DBUS_"))}
    env.update(desktop.program_environment(), XDG_RUNTIME_DIR=runtime,
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", **floor_environment(facts))
    return env


@contextlib.contextmanager
def idle_under_callgrind(build, facts):
    """The environment for runs to idle under callgrind: a bare X server, a private runtime
    folder and bench/IdleMarker, which ends the program the first moment its event loop would
    wait for input after the window has been drawn. The server stops on leaving."""
    server = backends.BareXvfb()
    server.start()
    try:
        with tempfile.TemporaryDirectory(prefix="brindlepad-bench-") as runtime:
            os.chmod(runtime, 0o700)
            env = quiet_environment(server, runtime, facts)
            env["LD_PRELOAD"] = os.path.join(build, "bench", "libIdleMarker.so")
            yield env
    finally:
        server.stop()


def callgrind_to_idle(program, env, out):
    """Runs the program under callgrind with its profile in the folder out; answers the pid of
    the program's own process, whose profile is out/cg.PID, and its instructions (a child
    forked on the way has its own)."""
    done = subprocess.run(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}/cg.%p", program],
        env=env, capture_output=True, text=True, timeout=300)
    own = [line for line in done.stderr.splitlines() if "Collected :" in line]
    pid = min(int(line.split("==")[1]) for line in own)
    return pid, next(int(line.rsplit(":", 1)[1]) for line in own
                     if int(line.split("==")[1]) == pid)


def instructions(build, rounds, facts):
    """Instructions from exec to the first moment the event loop would wait for input after the
    window has been drawn, under callgrind, with bench/IdleMarker ending the program there."""
    programs = startup_programs(build)
    with idle_under_callgrind(build, facts) as env:
        def count(program):
            with tempfile.TemporaryDirectory() as out:
                return callgrind_to_idle(program, env, out)[1] / 1e6

        samples = alternating(programs, rounds, count)
    return ({name: median(values) for name, values in samples.items()},
            {floor: per_round(samples, "Brindlepad", floor) for floor in (PLAIN_FLOOR, FAIR_FLOOR)})


# Where Brindlepad's instructions to idle go beside the floor with fontconfig ahead: the parts of
# a start both have, by the functions that begin them, and within them the work only the program
# does, each group by the functions that make it up (a group's cost counts each call into it from
# outside it once).
SHARED_PARTS = (
    ("loading and relocating the libraries, and their constructors", ("_dl_start", "_dl_init")),
    ("fontconfig on the second processor", ("std::thread::_State_impl<std::thread::_Invoker"
                                            "<std::tuple<platform::system::loadFontconfigAhead",)),
    ("QApplication's constructor", ("QApplication::QApplication(int&",)),
    ("the event loop until idle", ("QApplication::exec()",)),
)
PROGRAM_GROUPS = (
    ("hand-over readiness: standard descriptors and SIGCHLD set right, before anything else",
     ("platform::prepareProcessStart()",)),
    ("the start's watch", ("platform::watchStartup()", "platform::enterStartupStage(",
                           "platform::(anonymous namespace)::enterDisplayStage(",
                           "platform::(anonymous namespace)::noAnswerLine(",
                           "platform::(anonymous namespace)::askAccessibilityBus(",
                           "platform::system::accessibilitySessionBus(",
                           "platform::system::watchAccessibilityBusConnections(",
                           "platform::system::watchDisplayConnection(",
                           "platform::(anonymous namespace)::onTick(",
                           "platform::Application::windowDidShow(",
                           "platform::Application::windowDidDraw(",
                           "platform::FirstFrame::eventFilter(")),
    ("mnemonics of the menus and buttons", ("platform::Window::giveButtonsMnemonics()",
                                             "platform::withMnemonics(", "platform::mnemonicOf(")),
    ("the frame request to the window manager", (
        "platform::system::windowCreated(", "platform::system::windowFrame(",
        "platform::Window::moveFrameToScreenCenter(", "platform::(anonymous namespace)::askWindowManager(",
        "platform::(anonymous namespace)::x11Connection(",
        "platform::(anonymous namespace)::cardinals(")),
)


def callgrind_tree(path):
    """Each function's inclusive instructions and, per caller, those of its calls from there,
    from callgrind_annotate's caller tree."""
    import re
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller",
                           "--threshold=100", path], capture_output=True, text=True,
                          check=True).stdout
    line_re = re.compile(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+([<*>])\s+(.*)$")
    inclusive, callers, pending = {}, {}, []
    for line in text.splitlines():
        m = line_re.match(line)
        if not m:
            pending = []
            continue
        count, kind, rest = int(m.group(1).replace(",", "")), m.group(2), m.group(3)
        name = re.sub(r"( \(\d+x\))?( \[[^\]]*\])?$", "", rest).split(":", 1)[-1]
        if kind == "<":
            pending.append((name, count))
        elif kind == "*":
            inclusive[name] = inclusive.get(name, 0) + count
            callers.setdefault(name, []).extend(pending)
            pending = []
    return inclusive, callers


def cost_of(tree, prefixes):
    """The instructions spent in the functions named by the prefixes, each call into them from
    elsewhere counted once."""
    inclusive, callers = tree
    members = [name for name in inclusive if name.startswith(prefixes)]
    total = 0
    for name in members:
        outside = [(c, n) for c, n in callers.get(name, []) if not c.startswith(prefixes)]
        total += sum(n for _, n in outside) if callers.get(name) else inclusive[name]
    return total


def instruction_costs(build, facts):
    """One callgrind run to idle of Brindlepad and of the floor with fontconfig ahead, and what
    Brindlepad adds over the floor, part by part, as a Markdown table."""
    trees, totals = {}, {}
    programs = startup_programs(build)
    with idle_under_callgrind(build, facts) as env, tempfile.TemporaryDirectory() as out:
        for name in ("Brindlepad", FAIR_FLOOR):
            pid, totals[name] = callgrind_to_idle(programs[name], env, out)
            trees[name] = callgrind_tree(f"{out}/cg.{pid}")
    program, floor = trees["Brindlepad"], trees[FAIR_FLOOR]
    rows = [(label, cost_of(program, f), cost_of(floor, f)) for label, f in SHARED_PARTS]
    # The launch sequence: the program's own function; in the floor, what its main does between
    # QApplication's constructor and the event loop.
    floor_main = cost_of(floor, ("main",))
    floor_launch = (floor_main - cost_of(floor, ("QApplication::QApplication(int&",))
                    - cost_of(floor, ("QApplication::exec()",)))
    launch = cost_of(program, ("runLaunchSequence(",))
    rows.append(("the launch sequence: menus, window and widgets", launch, floor_launch))
    application = (cost_of(program, ("platform::Application::Application()",))
                   - cost_of(program, ("QApplication::QApplication(int&",)))
    rows.append(("the rest of the application's start (its name, icon and desktop entry, the "
                 "start's watch, Qt's accessibility bridge)", application, 0))
    groups = [(label, cost_of(program, f)) for label, f in PROGRAM_GROUPS]
    accounted = sum(b for _, b, _ in rows), sum(f for _, _, f in rows)
    rows.append(("everything else (the C library's start and exit, the program's main around "
                 "these)", totals["Brindlepad"] - accounted[0], totals[FAIR_FLOOR] - accounted[1]))
    lines = [
        "What Brindlepad adds over the floor with fontconfig ahead, from one callgrind run of "
        "each to idle (instructions, millions; a part is the functions that begin it, counted "
        "with all they call):",
        "",
        f"| part of the start | Brindlepad | {FAIR_FLOOR} | added |",
        "|---|---|---|---|",
    ]
    for label, b, f in rows:
        lines.append(f"| {label} | {b / 1e6:.3f} | {f / 1e6:.3f} | {(b - f) / 1e6:+.3f} |")
    added = totals["Brindlepad"] - totals[FAIR_FLOOR]
    lines += [
        f"| total | {totals['Brindlepad'] / 1e6:.3f} | {totals[FAIR_FLOOR] / 1e6:.3f} | "
        f"{added / 1e6:+.3f} ({added / totals[FAIR_FLOOR] * 100:.2f} %) |",
        "",
        "Of that, work that only the program does, by function group (inside the parts above):",
        "",
        "| function group | instructions, millions |",
        "|---|---|",
    ]
    for label, cost in groups:
        lines.append(f"| {label} | {cost / 1e6:.3f} |")
    lines += [
        "",
        "Loading costs more because the program's binary imports far more symbols from Qt and the "
        "C++ library than the floor's, most of them the entries of the vtables of its own "
        "subclasses of Qt's classes, which the loader looks up one by one at start; the launch "
        "sequence's extra beyond the groups above is the rest of the platform layer that builds "
        "the window over Qt's widgets (views, frames and masks, the editor's text layout). "
        "Fontconfig's thread varies by a few tenths of a million from run to run, and the total "
        "with it; the other parts stay within a few hundredths.",
    ]
    return "\n".join(lines)


def first_paint(build, rounds, facts,
                desktops=(backends.BareXvfb, backends.Openbox, backends.Mutter)):
    """Exec to the window's first paint on each desktop, beside the minimal Qt program."""
    results = {}
    programs = startup_programs(build)
    for kind in desktops:
        desktop = kind()
        desktop.start()
        runtime = tempfile.mkdtemp(prefix="brindlepad-bench-")
        os.chmod(runtime, 0o700)
        try:
            paint_once(desktop, programs["Brindlepad"], runtime, facts)  # warm the caches
            samples = alternating(
                programs, rounds, lambda program: paint_once(desktop, program, runtime, facts))
        finally:
            desktop.stop()
        results[kind.name] = (
            {name: median(v) for name, v in samples.items()},
            {floor: (per_round(samples, "Brindlepad", floor),
                     per_round_interval(samples, "Brindlepad", floor))
             for floor in (PLAIN_FLOOR, FAIR_FLOOR)})
    return results


# Between two looks at the screen: a look without pause would keep the X server busy, and the
# program's own requests would wait behind it. Half a millisecond slows neither program, and is
# the same for both.
PAINT_POLL = 0.0005


def middle_row(display, centre):
    """16 pixels in the middle of the available area, where both programs centre their windows
    and have their editors: one small read of the screen, and no window to look up in the window
    tree, which takes longer than a start should be timed by."""
    x, y = centre
    return display.pixel_values((x - 8, y, 16, 1))


def shown_over(display, centre, background):
    """Whether a window shows in the middle of the screen: every pixel there has changed from the
    background. A window that has not drawn itself yet shows what lies behind it, and a
    compositor that fades a new window in (mutter) changes them all with its first frame."""
    return all(a != b for a, b in zip(middle_row(display, centre), background))


def paint_once(desktop, program, runtime, facts):
    x, y, width, height = desktop.available_area()
    centre = (x + width // 2, y + height // 2)
    background = middle_row(desktop.display, centre)
    process = subprocess.Popen([program], env=quiet_environment(desktop, runtime, facts),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.perf_counter()
    while not shown_over(desktop.display, centre, background):
        if time.perf_counter() - started > 20:
            raise RuntimeError("the window was never painted")
        time.sleep(PAINT_POLL)
    shown = time.perf_counter()
    process.kill()
    process.wait(10)
    # The next start begins on a still screen, with the window gone (and a compositor's
    # animation of its going over), and takes what it shows then for the background.
    last, since = None, time.perf_counter()
    while time.perf_counter() - since < 0.1:
        row = middle_row(desktop.display, centre)
        if row != last:
            last, since = row, time.perf_counter()
        time.sleep(0.01)
    return (shown - started) * 1e3


class KeyInjector:
    """Key events sent straight through XTEST, so that a time can be taken the moment Return
    goes down, without a tool's start-up in between."""

    def __init__(self, display_name):
        import ctypes
        self._x = ctypes.CDLL("libX11.so.6")
        self._xtst = ctypes.CDLL("libXtst.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self._x.XFlush, self._x.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p]
        self._x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self._xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self._display = self._x.XOpenDisplay(display_name.encode())
        self.control = self._x.XKeysymToKeycode(self._display, 0xffe3)
        self.enter = self._x.XKeysymToKeycode(self._display, 0xff0d)

    def ctrl_return(self):
        """Presses Ctrl+Return; answers the CLOCK_MONOTONIC time at which Return went down."""
        fake = self._xtst.XTestFakeKeyEvent
        fake(self._display, self.control, 1, 0)
        self._x.XSync(self._display, 0)
        fake(self._display, self.enter, 1, 0)
        pressed = time.monotonic()
        self._x.XFlush(self._display)
        fake(self._display, self.enter, 0, 0)
        fake(self._display, self.control, 0, 0)
        self._x.XFlush(self._display)
        return pressed

    def close(self):
        self._x.XCloseDisplay(self._display)


HOLD_MS = 1500  # how long the stand-in handler keeps running
# Between the list landing in the editor and Ctrl+Return: about the shortest a person takes. The
# program readies the hand-over in the background once the text changes, in this time.
PAUSE_MS = 300


def hand_over_once(server, injector, program, floor, facts, filler=None):
    handler = os.path.join(os.path.dirname(program) if floor else os.path.join(
        os.path.dirname(program), "bench"), "HandlerMain")
    session = desktop_test.Session(server, program, facts, register=False)
    stamps = session.path("stamps")
    session.private.register_handler(f"{handler} {stamps} {HOLD_MS} %u")
    session.env.update(DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent",
                       BRINDLEPAD_BENCH_HANDLER=handler, BRINDLEPAD_BENCH_STAMPS=stamps,
                       BRINDLEPAD_BENCH_HOLD=str(HOLD_MS), **floor_environment(facts))
    try:
        session.start()
        if filler:
            session.paste(filler)
            session.editor_text()  # the paste has landed
            session.key("ctrl+a", "Delete")
        session.paste("Buy oat milk\nCall the plumber")
        session.editor_text()
        session.key("ctrl+End")
        time.sleep(PAUSE_MS / 1e3)  # the same for the program and its floor
        display = server.display
        pressed = injector.ctrl_return()
        gone = None
        stamp = ""
        while time.monotonic() - pressed < 5:
            if gone is None and not display.is_viewable(session.window):
                gone = time.monotonic()
            if not stamp.endswith("\n") and os.path.exists(stamps):
                with open(stamps) as f:
                    stamp = f.read()  # whole once it ends in a line feed
            if gone is not None and stamp.endswith("\n"):
                break
        ran = float(stamp.split()[0])
        if gone is None:
            raise RuntimeError("the window stayed up")
        session.wait_exit(10)
        return (ran - pressed) * 1e3, (gone - pressed) * 1e3
    finally:
        session.stop()


def hand_over(build, rounds, facts, filler=None):
    """Ctrl+Return to the handler's main and to the window's going, beside a minimal Qt program
    that starts the same handler with posix_spawn and quits."""
    server = backends.BareXvfb()
    server.start()
    injector = KeyInjector(server.display_name)
    programs = {"Brindlepad": (os.path.join(build, "brindlepad"), False),
                "posix_spawn floor": (os.path.join(build, "bench", "SpawnFloor"), True)}
    try:
        samples = alternating(programs, rounds, lambda entry: hand_over_once(
            server, injector, entry[0], entry[1], facts, filler))
    finally:
        injector.close()
        server.stop()
    ran = {name: [s[0] for s in v] for name, v in samples.items()}
    gone = {name: [s[1] for s in v] for name, v in samples.items()}
    return {"ran": {name: median(v) for name, v in ran.items()},
            "ran_ratio": per_round(ran, "Brindlepad", "posix_spawn floor"),
            "gone": {name: median(v) for name, v in gone.items()}}


# Pasting into the editor -------------------------------------------------------------------

PASTE_VARIANTS = (  # the benchmark's functions, as the report's columns name them
    ("programEditorPaste", "program's editor, as set up"),
    ("bareEditorPaste", "bare `QPlainTextEdit`"),
    ("programEditorWrapAnywherePaste", "program's editor, `WrapAnywhere`"),
    ("bareEditorWrapAnywherePaste", "bare, `WrapAnywhere`"),
    ("programEditorWordWrapPaste", "program's editor, `WordWrap`"),
)


KEYSTROKE_VARIANTS = (  # the benchmark's functions, each timed with a letter and Backspace
    ("programEditorKeystroke", "program's editor"),
    ("bareEditorKeystroke", "bare `QPlainTextEdit`"),
    ("bareEditorWrapAnywhereKeystroke", "bare, `WrapAnywhere`"),
)
KEYS = ("letter", "Backspace")  # the benchmark's second argument


def paste(build):
    """bench/PasteBenchmark's figures: for each input (by its label, in the benchmark's order),
    each variant's milliseconds, or None where the benchmark left the run out; a keystroke's
    under its function and key ("programEditorKeystroke/letter")."""
    output = subprocess.run([os.path.join(build, "bench", "PasteBenchmark"),
                             "--benchmark_format=json"], check=True, capture_output=True,
                            text=True, timeout=3600).stdout
    figures = {}
    for run in json.loads(output)["benchmarks"]:
        function, which, *key = run["name"].split("/")
        if key:
            function += "/" + KEYS[int(key[0])]
        label = run.get("label") or which
        assert not run.get("error_occurred") or "left out" in run.get("error_message", ""), run
        row = figures.setdefault(int(which), {"input": label})
        if run.get("label"):
            row["input"] = run["label"]
        row[function] = None if run.get("error_occurred") else run["real_time"]
    return [figures[which] for which in sorted(figures)]


PASTE_SECTION = "## Pasting large text into the editor"


def paste_report(rows):
    def cell(ms):
        return "left out (minutes or more)" if ms is None else f"{ms:,.0f} ms"

    def ratio(row):
        # The bare editor at its quickest, whichever of its two modes that is.
        floor = min(v for v in (row["bareEditorPaste"], row["bareEditorWrapAnywherePaste"])
                    if v is not None)
        return row["programEditorPaste"] / floor

    lines = [
        PASTE_SECTION,
        "",
        f"Run on {datetime.date.today().isoformat()} by `build-bench/bench/PasteBenchmark` "
        f"(release build, offscreen platform, load average {os.getloadavg()[0]:.1f} at the "
        "end). Each figure is the time from the paste (through the editor's `paste:` action, "
        "from the clipboard) until the editor has laid the text out and drawn it once; slow "
        "cases ran once. The program's editor is the one its launch sequence makes, in its "
        "window; the floor is a bare `QPlainTextEdit` of the same size, and the ratio sets the "
        "program's editor as set up beside the bare editor in the quicker of its two modes.",
        "",
        "| input | " + " | ".join(title for _, title in PASTE_VARIANTS) + " | ratio |",
        "|---|" + "---|" * (len(PASTE_VARIANTS) + 1),
    ]
    for row in rows:
        lines.append(f"| {row['input']} | "
                     + " | ".join(cell(row[function]) for function, _ in PASTE_VARIANTS)
                     + f" | {ratio(row):.2f} |")
    def key_ratio(row):
        # The program's slower key beside the bare editor at its quickest for that key.
        return max(row[f"programEditorKeystroke/{key}"]
                   / min(row[f"{function}/{key}"] for function, _ in KEYSTROKE_VARIANTS[1:]
                         if row[f"{function}/{key}"] is not None) for key in KEYS)

    def key_cell(ms):
        return cell(ms) if ms is None or ms >= 10 else f"{ms:.2f} ms"

    lines += [
        "",
        "A keystroke in the middle of each text, from the key until the editor has laid the "
        "change out and drawn it: a letter typed, and Backspace; the ratio sets the program's "
        "slower key beside the bare editor in the quicker of its two modes.",
        "",
        "| input | " + " | ".join(f"{title}, {key}" for _, title in KEYSTROKE_VARIANTS
                                  for key in KEYS) + " | ratio |",
        "|---|" + "---|" * (len(KEYSTROKE_VARIANTS) * len(KEYS) + 1),
    ]
    for row in rows:
        lines.append(f"| {row['input']} | "
                     + " | ".join(key_cell(row[f"{function}/{key}"])
                                  for function, _ in KEYSTROKE_VARIANTS for key in KEYS)
                     + f" | {key_ratio(row):.2f} |")
    lines += [
        "",
        "Qt's default wrap mode, `QTextOption::WrapAtWordBoundaryOrAnywhere`, lays out a line "
        "without a word boundary in it in time that grows with about the cube of its length, and "
        "a word wider than the editor costs it its length again at every row the word fills, so "
        "the bare editor's runs of such lines above 256 KiB, and of such words in texts above "
        "2 MiB, are left out rather than left to hang. The program's editor lays a line that "
        "holds a word wider than the editor out row by row, breaking each row anywhere and again "
        "at word boundaries when its first word fits: the rows are Qt's own, in time linear in "
        "the line's length, about what a bare editor costs wrapping anywhere. A million short "
        "lines cost Qt a million text blocks whatever the wrap mode, and the bare editor pays it "
        "too.",
        "",
    ]
    return "\n".join(lines)


# Memory over many alerts ------------------------------------------------------------------

ALERT_MEMORY_SECTION = "## Memory over 10,000 alerts"
ALERT_MEMORY_DESKTOPS = ("bare-xvfb", "mutter", "weston", "mutter-wayland", "kwin-wayland")


def alert_memory(build, total=10_000, early=200, attempts=3):
    """bench/AlertMemory on each desktop, where no handler opens things: URLs: for each desktop
    its figures (the resident set and glibc's bytes in use after `early` and after `total`
    failure alerts), and the runs that ended before the last alert, with how they ended and how
    far they got. A run that ends early is run again, `attempts` times at most."""
    rows = []
    for name in ALERT_MEMORY_DESKTOPS:
        row = {"desktop": name, "failed": []}
        for _ in range(attempts):
            desktop = backends.DESKTOPS[name]().start()
            private = PrivateDesktop(register=False)
            try:
                env = dict(private.env)
                env.update(desktop.program_environment())
                env.pop("WAYLAND_DEBUG", None)  # figures of the program as users run it
                env = {k: v for k, v in env.items() if v is not None}
                run = subprocess.run([os.path.join(build, "bench", "AlertMemory"), str(total),
                                      str(early)], env=env, capture_output=True, text=True,
                                     timeout=3600)
            finally:
                private.remove()
                desktop.stop()
            if run.returncode == 0:
                row.update(json.loads(run.stdout))
                break
            reached = [line for line in run.stderr.splitlines() if line.startswith("alerts: ")]
            row["failed"].append((run.returncode, reached[-1][8:] if reached else "0"))
        rows.append(row)
    return rows


def alert_memory_report(rows):
    def cell(row, key):
        return f"{row[key] / 1024:,.2f} MiB" if key in row else "—"

    def change(row, key):
        return f"{row[key] - row['early_' + key]:+,} KiB" if key in row else "—"

    lines = [
        ALERT_MEMORY_SECTION,
        "",
        f"Run on {datetime.date.today().isoformat()} by `build-bench/bench/AlertMemory` (release "
        "build): the program's own window and controller, with no handler for things: URLs, "
        "sends its list again and again; each time the hand-over fails and the failure alert "
        "comes up, and is answered with Return as soon as it shows. Figures after the first 200 "
        "alerts and after 10,000: the resident set (VmRSS, which machine load does not change) "
        "and glibc's bytes in use (`mallinfo2`). Wayland runs without `WAYLAND_DEBUG`.",
        "",
        "| desktop | RSS after 200 | RSS after 10,000 | change | heap in use after 200 | "
        "after 10,000 | change | runs that ended early |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for row in rows:
        failed = ", ".join(f"exit {code} after {reached} alerts" for code, reached in row["failed"])
        lines.append(f"| {row['desktop']} | {cell(row, 'early_rss_kib')} | {cell(row, 'rss_kib')} | "
                     f"{change(row, 'rss_kib')} | {cell(row, 'early_heap_kib')} | "
                     f"{cell(row, 'heap_kib')} | {change(row, 'heap_kib')} | {failed or 'none'} |")
    lines += [
        "",
        "The OK button of every alert is given one icon, made once: with the style's icon made "
        "anew for each alert, memory grew by about 1.9 kB an alert without end (bare Xvfb: "
        "35.4 to 53.6 MiB over 10,000 alerts). A run that ends early on a Wayland desktop meets "
        "Qt's own race between its Wayland thread and a window's destruction (see the README).",
        "",
    ]
    return "\n".join(lines)


# Report -----------------------------------------------------------------------------------

def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def run_on():
    """When and on what the benchmarks ran, for the reports' first lines."""
    return f"Run on {datetime.date.today().isoformat()}, {os.cpu_count()} cores ({cpu_model()})"


def report(core_rows, file_titles_ms, starts, selftest, submit_ms, key_ms, runs, text_bytes):
    b, m, a = starts["Brindlepad"], starts[PLAIN_FLOOR], starts[FAIR_FLOOR]
    s, f = selftest["brindlepad --self-test"], selftest["same libraries, returns at once"]
    big = core_rows[-1]
    lines = [
        "# Benchmark results",
        "",
        f"{run_on()}, by `bench/run` (release build). Every figure stands beside its floor from "
        "the same run.",
        "",
        "## Title extraction and the URL, beside memcpy",
        "",
        "Throughput in MB/s of UTF-16 input (realistic lists: accents, emoji, CRLF and LF, blank "
        "lines, white space around tasks). Memory is what the extracted list has allocated, its "
        "text and its index, per byte of input.",
        "",
        "| input | memcpy | `titles` | `titles` / memcpy | `targetURL` | `targetURL` / memcpy "
        "| list memory / input | titles | batch limits' answer |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for r in core_rows:
        lines.append(f"| {r['size']} | {r['memcpy']:.0f} | {r['titles']:.0f} | "
                     f"{r['titles_ratio']:.2f} | {r['url']:.0f} | {r['url_ratio']:.2f} | "
                     f"{r['memory']:.2f}× | {r['count']} | {r['limits_us']:.1f} µs |")
    lines += [
        "",
        f"Target: `titles` at 1,000 MB/s or more on 64 MiB: "
        f"{'met' if big['titles'] >= 1000 else 'missed'} ({big['titles']:.0f} MB/s); "
        f"list memory within 3× the input: {'met' if big['memory'] <= 3 else 'missed'} "
        f"({big['memory']:.2f}×).",
        "",
        "The list owns its titles in one buffer: extraction copies the text once and records each "
        "title as a piece of that copy, line breaks are found 16 code units at a time, and "
        "buffers of several megabytes ask for huge pages, so a list of a million titles costs "
        "a few allocations and page faults instead of a million. `targetURL` percent-encodes "
        "through UTF-8 byte by byte; it has no target, and a real batch is at most 4,000 code "
        "units, for which it takes microseconds. The batch limits' answer is the controller's "
        "check of a text (`core::Batch`, 250 titles and 4,000 units): it reads only as far as the "
        "first title or character past a limit, so above the limits its time stays the same "
        "whatever the text's size.",
        "",
        f"## Start-up under Xvfb, beside a minimal Qt program ({runs} alternating runs, medians)",
        "",
        "From exec to the window being mapped (seen viewable in the window tree), to its first "
        "paint, and the resident memory one second after it was mapped, when it also reads which "
        "of GIO's libraries (gio, gobject, gmodule, ffi, mount, blkid, selinux) the process has "
        "mapped. The minimal program shows the same window, menus and widgets with plain Qt, none "
        "of Brindlepad's code, and links nothing else; it runs in two forms, as it is (Qt loads "
        "fontconfig on its main thread when the editor first measures text) and with fontconfig "
        "loaded ahead on a second processor while Qt starts, as Brindlepad loads it. The ratio to "
        "the second is what Brindlepad's own work costs. Brindlepad loads GIO only once the user "
        "starts typing, when it readies the hand-over in the background.",
        "",
        "| program | mapped | painted | resident | GIO mapped while idle |",
        "|---|---|---|---|---|",
        f"| Brindlepad | {b[0]:.1f} ms | {b[1]:.1f} ms | {b[2]:.1f} MiB | "
        f"{', '.join(b[3]) or 'none'} |",
        f"| {PLAIN_FLOOR} | {m[0]:.1f} ms | {m[1]:.1f} ms | {m[2]:.1f} MiB | "
        f"{', '.join(m[3]) or 'none'} |",
        f"| {FAIR_FLOOR} | {a[0]:.1f} ms | {a[1]:.1f} ms | {a[2]:.1f} MiB | "
        f"{', '.join(a[3]) or 'none'} |",
        f"| ratio to the plain floor | {b[0] / m[0]:.2f} | {b[1] / m[1]:.2f} | {b[2] / m[2]:.2f} | |",
        f"| ratio to the floor with fontconfig ahead | {b[0] / a[0]:.2f} | {b[1] / a[1]:.2f} | "
        f"{b[2] / a[2]:.2f} | |",
        "",
        f"Target: first paint and resident memory within 1.05× the floor with fontconfig ahead, "
        f"nothing of GIO mapped while idle: "
        f"{'met' if max(b[1] / a[1], b[2] / a[2]) <= 1.05 and not b[3] else 'missed'}.",
        "",
        "## The self-test as a whole process",
        "",
        "| program | median wall time |",
        "|---|---|",
        f"| `brindlepad --self-test` | {s:.2f} ms |",
        f"| a program that loads the same libraries and returns at once | {f:.2f} ms |",
        f"| ratio | {s / f:.2f} |",
        "",
        f"Target: within 1.1×: {'met' if s / f <= 1.1 else 'missed'}.",
        "",
        "## A 20 MB submission through the real window",
        "",
        f"A paste of {text_bytes / 1e6:.1f} MB ({desktop_test.HUGE_LINES:,} lines) into the "
        "running program under Xvfb, then Ctrl+Return, which answers with the limits alert. The "
        "time runs from starting the key press (xdotool) to the alert being mapped.",
        "",
        "| step | time |",
        "|---|---|",
        f"| Ctrl+Return to the limits alert (median of rounds) | {submit_ms:.1f} ms |",
        f"| of which the key press tool itself, about | {key_ms:.1f} ms |",
        f"| `titles` alone on the same text | {file_titles_ms:.1f} ms |",
        "",
        "The program reads the editor's text a line at a time and only up to the first title "
        "past the limits, so the rest of the submission is building and mapping the alert, the "
        "same for a text of any size; the editor stays responsive, and the end-to-end test checks "
        "that the text is intact afterwards.",
        "",
    ]
    return "\n".join(lines)


SECTION = "## Start-up to idle, first paint on three desktops, and the hand-over"


def startup_handover_report(instr, paints, handover, handover_big, rounds, costs=None,
                            host=""):
    counts, ratios = instr
    lines = [
        SECTION,
        "",
        host + "Each figure beside its floor in alternating rounds; ratios are medians of the "
        "per-round ratios. The start-up floors are the minimal Qt program in its two forms: as it "
        "is, and with fontconfig loaded ahead on a second processor as Brindlepad loads it (the "
        "same source), so that the ratio to the second is what Brindlepad's own work costs.",
        "",
        f"Instructions from exec to idle under callgrind ({rounds['instructions']} rounds, bare "
        "Xvfb, no session bus): idle is the first time the event loop would wait for input after "
        "a window was flushed to the screen, where `bench/IdleMarker` (preloaded) ends the "
        "program, so the count is the same from run to run within about 0.1 %. The count takes "
        "in every thread.",
        "",
        "| program | instructions to idle | Brindlepad's ratio to it |",
        "|---|---|---|",
        f"| Brindlepad | {counts['Brindlepad']:.2f} M | |",
    ]
    for floor in (PLAIN_FLOOR, FAIR_FLOOR):
        lines.append(f"| {floor} | {counts[floor]:.2f} M | {ratios[floor]:.3f} |")
    lines += [
        "",
        f"Target ≤ 1.02× the floor with fontconfig ahead: "
        f"{'met' if ratios[FAIR_FLOOR] <= 1.02 else 'missed'}.",
        "",
    ]
    if costs:
        lines += [costs, ""]
    lines += [
        f"Exec to the first paint, wall clock ({rounds['paint']} rounds per desktop): until the "
        "pixels in the middle of the screen, where the windows have their editors, have all "
        "changed, looked at every half millisecond. Under mutter that is its first composited "
        "frame with the window, the start of its fade-in.",
        "",
        f"| desktop | Brindlepad | {PLAIN_FLOOR} | {FAIR_FLOOR} | ratio to the plain floor "
        "(95 % interval) | ratio to the floor with fontconfig ahead (95 % interval) |",
        "|---|---|---|---|---|---|",
    ]
    for name, (times, by_floor) in paints.items():
        cells = [f"{r:.3f} ({low:.3f} to {high:.3f})"
                 for r, (low, high) in (by_floor[PLAIN_FLOOR], by_floor[FAIR_FLOOR])]
        lines.append(f"| {name} | {times['Brindlepad']:.1f} ms | {times[PLAIN_FLOOR]:.1f} ms | "
                     f"{times[FAIR_FLOOR]:.1f} ms | {cells[0]} | {cells[1]} |")
    worst = max(by_floor[FAIR_FLOOR][0] for _, by_floor in paints.values())
    lines += [
        "",
        f"Target ≤ 1.02× the floor with fontconfig ahead on each: "
        f"{'met' if worst <= 1.02 else 'missed'} (worst {worst:.3f}).",
        "",
        "Against the plain floor Brindlepad gains the few milliseconds of fontconfig's "
        "configuration and font caches, which it loads on a second processor while Qt connects "
        "to the display and the plain floor loads on its main thread; that gain is the "
        "loading's, not the program's, and the floor with fontconfig ahead has it too.",
        "",
        "Ctrl+Return (Return pressed through XTEST) to the handler's `main`, and to the window no "
        "longer being viewable, with a registered handler that keeps running "
        f"{HOLD_MS} ms. The floor is a minimal Qt window that starts the same handler with "
        "`posix_spawn`, hides its window and stays up for the program's grace period "
        f"({rounds['grace_ms']} ms, in which Brindlepad waits to see the handler's start hold) "
        "before it quits, so that neither tears its process down while the handler starts. In "
        f"both, Ctrl+Return comes {PAUSE_MS} ms after the short list has landed in the editor, "
        "about the shortest pause a person makes between typing and sending; \"after 20 MB\" "
        "pastes 20 MB into the editor and deletes it before the short list is pasted "
        f"({rounds['handover']} and {rounds['handover_big']} rounds).",
        "",
        "| | Brindlepad | posix_spawn floor | ratio |",
        "|---|---|---|---|",
    ]
    for label, h in (("to the handler's main", handover),
                     ("to the handler's main, after 20 MB", handover_big)):
        lines.append(f"| {label} | {h['ran']['Brindlepad']:.2f} ms | "
                     f"{h['ran']['posix_spawn floor']:.2f} ms | {h['ran_ratio']:.2f} |")
    lines.append(f"| to the window gone | {handover['gone']['Brindlepad']:.1f} ms | "
                 f"{handover['gone']['posix_spawn floor']:.1f} ms | |")
    worst = max(handover["ran_ratio"], handover_big["ran_ratio"])
    lines += [
        "",
        f"Targets: handler's main ≤ 1.5× the floor, also after 20 MB: "
        f"{'met' if worst <= 1.5 else 'missed'}; window gone within 20 ms: "
        f"{'met' if handover['gone']['Brindlepad'] <= 20 else 'missed'}.",
        "",
    ]
    return "\n".join(lines)


def startup_handover(build, rounds, facts):
    # Wall-clock figures move with what else the host runs, so the section says when and where.
    host = f"{run_on()}, load average {os.getloadavg()[0]:.1f} at the start. "
    print("instructions to idle ...", flush=True)
    instr = instructions(build, rounds["instructions"], facts)
    print("where the instructions go ...", flush=True)
    costs = instruction_costs(build, facts)
    print("first paint ...", flush=True)
    paints = first_paint(build, rounds["paint"], facts)
    print("hand-over ...", flush=True)
    handover = hand_over(build, rounds["handover"], facts)
    print("hand-over after 20 MB ...", flush=True)
    big = hand_over(build, rounds["handover_big"], facts, filler=desktop_test.huge_list())
    return startup_handover_report(instr, paints, handover, big, rounds, costs, host)


def replace_section(document, text, heading=SECTION):
    """The report with the section whose heading starts with `heading` replaced by text (or
    added); the other sections stay as they are."""
    start = document.find(heading)
    if start < 0:
        return document.rstrip("\n") + "\n\n" + text
    end = document.find("\n## ", start + len(heading))
    return (document[:start] + text.rstrip("\n") + "\n"
            + ("\n" + document[end + 1:] if end >= 0 else ""))


def facts_tool(build):
    """The program's facts tool in the build: the tests' own, else the one built beside the
    benchmarks."""
    for where in ("tests", "bench"):
        tool = os.path.join(build, where, "brindlepad-facts")
        if os.access(tool, os.X_OK):
            return tool
    raise SystemExit(f"no brindlepad-facts in {build}: build it, or name it with --facts")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--results", help="write the report here as well")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=40,
                        help="rounds of the hand-over, with and without a 20 MB paste before it "
                             "(at least 30 with it)")
    parser.add_argument("--paint-rounds", type=int, default=400,
                        help="rounds of the first-paint measurement on each desktop: a start "
                             "lasts a twentieth of a second, and a ratio of medians needs many")
    parser.add_argument("--only-startup-handover", action="store_true",
                        help="measure only start-up to idle, first paint and the hand-over, and "
                             "replace that section of the results")
    parser.add_argument("--only-paste", action="store_true",
                        help="measure only pastes into the editor, and replace that section of "
                             "the results")
    parser.add_argument("--only-alert-memory", action="store_true",
                        help="measure only memory over 10,000 alerts, and replace that section "
                             "of the results")
    add_facts_argument(parser)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    facts = Facts(args.facts or facts_tool(args.build))
    # After a 20 MB paste a process's teardown can land on the handler's start now and then: at
    # least 30 rounds, so that a median stands.
    rounds = {"instructions": 5, "paint": args.paint_rounds, "handover": args.rounds,
              "handover_big": max(30, args.rounds),
              "grace_ms": facts.handler_start_grace_period_ms}

    if args.only_startup_handover or args.only_paste or args.only_alert_memory:
        if args.only_alert_memory:
            print("memory over 10,000 alerts ...", flush=True)
            text, heading = alert_memory_report(alert_memory(args.build)), ALERT_MEMORY_SECTION
        elif args.only_startup_handover:
            text, heading = startup_handover(args.build, rounds, facts), SECTION
        else:
            print("pastes into the editor ...", flush=True)
            text, heading = paste_report(paste(args.build)), PASTE_SECTION
        print(text)
        if args.results:
            with open(args.results) as f:
                document = f.read()
            with open(args.results, "w") as out:
                out.write(replace_section(document, text, heading))
        return

    text = desktop_test.huge_list()
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as file:
        file.write(text)
    try:
        print("core ...", flush=True)
        core_rows, file_titles_ms = core(args.build, file.name)
    finally:
        os.unlink(file.name)
    print("start-up ...", flush=True)
    starts = startup(args.build, args.runs, facts)
    print("self-test ...", flush=True)
    selftest = self_test(args.build, 200)
    print("20 MB submission ...", flush=True)
    submit_ms, key_ms = submission(args.build, text, 3, facts)

    markdown = report(core_rows, file_titles_ms, starts, selftest, submit_ms, key_ms, args.runs,
                      len(text.encode()))
    markdown = replace_section(markdown, startup_handover(args.build, rounds, facts))
    print("pastes into the editor ...", flush=True)
    markdown = replace_section(markdown, paste_report(paste(args.build)), PASTE_SECTION)
    print("memory over 10,000 alerts ...", flush=True)
    markdown = replace_section(markdown, alert_memory_report(alert_memory(args.build)),
                               ALERT_MEMORY_SECTION)
    print(markdown)
    if args.results:
        with open(args.results, "w") as out:
            out.write(markdown)


if __name__ == "__main__":
    main()
