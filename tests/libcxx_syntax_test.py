#!/usr/bin/env python3
"""Compiles every translation unit of the build with clang and LLVM's C++ library (libc++, the
one Apple ships) for syntax only, so that a library feature libc++ lacks fails here, not first on
a Mac.

Usage: libcxx_syntax_test.py CLANGXX BUILD_DIR/compile_commands.json
Each file keeps its own include paths, definitions and language standard; optimisation, warning
and sanitizer flags are left out. Before the files, a probe checks that the headers really are
libc++'s, so a setup that quietly falls back to another library cannot pass.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

# Options that take their value as the next argument, and that shape what a file means.
KEPT_WITH_VALUE = {"-I", "-isystem", "-iquote", "-idirafter", "-include", "-D", "-U", "-F"}
KEPT_PREFIXES = ("-I", "-isystem", "-iquote", "-idirafter", "-D", "-U", "-std=", "-F")

PROBE = """#include <version>
#ifndef _LIBCPP_VERSION
#error the C++ library is not libc++
#endif
"""


def kept_arguments(arguments):
    """The include, definition and standard options of one compile command."""
    kept = []
    i = 1  # past the compiler
    while i < len(arguments):
        argument = arguments[i]
        if argument in KEPT_WITH_VALUE and i + 1 < len(arguments):
            kept += [argument, arguments[i + 1]]
            i += 2
            continue
        if argument.startswith(KEPT_PREFIXES):
            kept.append(argument)
        i += 1
    return kept


def syntax_check(clangxx, entry):
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    command = [clangxx, "-stdlib=libc++", "-fsyntax-only", "-w"]
    command += kept_arguments(arguments) + [entry["file"]]
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    clangxx, database = sys.argv[1], sys.argv[2]
    with open(database, encoding="utf-8") as f:
        entries = [e for e in json.load(f) if e["file"].endswith((".cpp", ".cc", ".cxx"))]
    if not entries:
        sys.exit(f"no C++ translation units in {database}")

    with tempfile.NamedTemporaryFile("w", suffix=".cpp") as probe:
        probe.write(PROBE)
        probe.flush()
        result = subprocess.run([clangxx, "-stdlib=libc++", "-std=c++20", "-fsyntax-only",
                                 probe.name], capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("clang cannot compile against libc++ (on Debian: the libc++-<version>-dev "
                     "and libc++abi-<version>-dev packages of the installed clang):\n"
                     + result.stderr)

    failures = []
    workers = min(6, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for file, status, errors in pool.map(lambda e: syntax_check(clangxx, e), entries):
            if status != 0:
                failures.append(file)
                print(f"FAIL {file}\n{errors}", end="" if errors.endswith("\n") else "\n")
    print(f"{len(entries) - len(failures)} of {len(entries)} translation units compile with libc++")
    if failures:
        print("These do not:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
