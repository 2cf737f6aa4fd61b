#!/usr/bin/env python3
"""Runs every benchmark beside its floor, measured in the same run, and writes the figures as a
Markdown report: the core's throughput beside memcpy, start-up beside a minimal Qt program, the
self-test beside a program that only loads the same libraries, and a 20 MB submission beside
title extraction alone on the same text."""

import argparse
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
        })
    file_titles_ms = results["titlesOfFile"]["real_time"]
    return rows, file_titles_ms


# Start-up ---------------------------------------------------------------------------------

def painted(display, window):
    """Whether the window shows more than one colour along its editor's middle row."""
    x, y, width, height = display.geometry(window)
    row = y + height - 200
    pixels = display.pixels((x, row, width, 1))
    return len(set(pixels[i:i + 3] for i in range(0, len(pixels), 4))) > 1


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


def wait_for_window(desktop, pid, timeout=20):
    """The program's main window once it shows, looked for without pause: the harness's own
    watch polls at a pace too coarse for timing a start."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        for window in desktop.find_windows(pid):
            if desktop_test.is_window(desktop.title(window)):
                return window
    raise RuntimeError("the window did not appear")


def start_once(desktop, program, runtime):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
    env.update(desktop.program_environment(), XDG_RUNTIME_DIR=runtime)
    started = time.perf_counter()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    window = wait_for_window(desktop, process.pid)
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


def startup(build, runs):
    server = backends.BareXvfb()
    server.start()
    runtime = tempfile.mkdtemp(prefix="brindlepad-bench-")
    os.chmod(runtime, 0o700)
    programs = {"Brindlepad": os.path.join(build, "brindlepad"),
                "minimal Qt program": os.path.join(build, "bench", "MinimalWindow")}
    samples = {name: [] for name in programs}
    try:
        start_once(server, programs["Brindlepad"], runtime)  # warm the caches once
        for i in range(runs):
            order = list(programs.items())
            if i % 2:
                order.reverse()
            for name, program in order:
                samples[name].append(start_once(server, program, runtime))
    finally:
        server.stop()
    return {name: tuple(median(s[k] for s in runs_) for k in range(3))
            + (sorted({lib for s in runs_ for lib in s[3]}),)
            for name, runs_ in samples.items()}


# Self-test --------------------------------------------------------------------------------

def self_test(build, runs):
    programs = {"brindlepad --self-test": [os.path.join(build, "brindlepad"), "--self-test"],
                "same libraries, returns at once": [os.path.join(build, "bench", "LinkedButIdle")]}
    samples = {name: [] for name in programs}
    for i in range(runs):
        order = list(programs.items())
        if i % 2:
            order.reverse()
        for name, command in order:
            started = time.perf_counter()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            samples[name].append((time.perf_counter() - started) * 1e3)
    return {name: median(values) for name, values in samples.items()}


# The 20 MB submission ---------------------------------------------------------------------

def submission(build, text, rounds):
    server = backends.BareXvfb()
    server.start()
    session = desktop_test.Session(server, os.path.abspath(os.path.join(build, "brindlepad")))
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


def report(core_rows, file_titles_ms, starts, selftest, submit_ms, key_ms, runs, text_bytes):
    b, m = starts["Brindlepad"], starts["minimal Qt program"]
    s, f = selftest["brindlepad --self-test"], selftest["same libraries, returns at once"]
    big = core_rows[-1]
    lines = [
        "# Benchmark results",
        "",
        f"Run on {datetime.date.today().isoformat()}, {os.cpu_count()} cores ({cpu_model()}), "
        f"by `bench/run` (release build). Every figure stands beside its floor from the same run.",
        "",
        "## Title extraction and the URL, beside memcpy",
        "",
        "Throughput in MB/s of UTF-16 input (realistic lists: accents, emoji, CRLF and LF, blank "
        "lines, white space around tasks). Memory is what the extracted list has allocated, its "
        "text and its index, per byte of input.",
        "",
        "| input | memcpy | `titles` | `titles` / memcpy | `targetURL` | `targetURL` / memcpy "
        "| list memory / input | titles |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for r in core_rows:
        lines.append(f"| {r['size']} | {r['memcpy']:.0f} | {r['titles']:.0f} | "
                     f"{r['titles_ratio']:.2f} | {r['url']:.0f} | {r['url_ratio']:.2f} | "
                     f"{r['memory']:.2f}× | {r['count']} |")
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
        "units, for which it takes microseconds.",
        "",
        f"## Start-up under Xvfb, beside a minimal Qt program ({runs} alternating runs, medians)",
        "",
        "From exec to the window being mapped (seen viewable in the window tree), to its first paint, and the resident "
        "memory one second after it was mapped, when it also reads which of GIO's libraries "
        "(gio, gobject, gmodule, ffi, mount, blkid, selinux) the process has mapped. The minimal "
        "program shows the same window, menus and widgets with plain Qt, none of Brindlepad's "
        "code, and links nothing else. Brindlepad loads GIO only when it hands a list over.",
        "",
        "| program | mapped | painted | resident | GIO mapped while idle |",
        "|---|---|---|---|---|",
        f"| Brindlepad | {b[0]:.1f} ms | {b[1]:.1f} ms | {b[2]:.1f} MiB | "
        f"{', '.join(b[3]) or 'none'} |",
        f"| minimal Qt program | {m[0]:.1f} ms | {m[1]:.1f} ms | {m[2]:.1f} MiB | "
        f"{', '.join(m[3]) or 'none'} |",
        f"| ratio | {b[0] / m[0]:.2f} | {b[1] / m[1]:.2f} | {b[2] / m[2]:.2f} | |",
        "",
        f"Target: first paint and resident memory within 1.05×, nothing of GIO mapped while idle: "
        f"{'met' if max(b[1] / m[1], b[2] / m[2]) <= 1.05 and not b[3] else 'missed'}.",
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
        "The rest of the submission is reading the editor's 20 MB out of the text document, "
        "extraction, and building and mapping the alert; the editor stays responsive, and the "
        "end-to-end test checks that the text is intact afterwards.",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--results", help="write the report here as well")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    text = desktop_test.huge_list()
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as file:
        file.write(text)
    try:
        print("core ...", flush=True)
        core_rows, file_titles_ms = core(args.build, file.name)
    finally:
        os.unlink(file.name)
    print("start-up ...", flush=True)
    starts = startup(args.build, args.runs)
    print("self-test ...", flush=True)
    selftest = self_test(args.build, 200)
    print("20 MB submission ...", flush=True)
    submit_ms, key_ms = submission(args.build, text, 3)

    markdown = report(core_rows, file_titles_ms, starts, selftest, submit_ms, key_ms, args.runs,
                      len(text.encode()))
    print(markdown)
    if args.results:
        with open(args.results, "w") as out:
            out.write(markdown)


if __name__ == "__main__":
    main()
