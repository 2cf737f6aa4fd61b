#!/usr/bin/env python3
"""Builds the tests that need no toolkit (the foundation, the core, the controller) with clang
and LLVM's C++ library, libc++, the one a Mac has, at the optimisation level of the Mac's builds,
and runs them, so that code or a test that holds only with GCC's library fails here first.

Usage: libcxx_run_test.py --clang CLANGXX --source SOURCE_DIR --work WORK_DIR

GoogleTest is built from its sources (Debian's googletest package, /usr/src/googletest) with
libc++ into WORK_DIR, once; then the project is configured there with libc++ and only those tests
are built and run, each in full. What the program's interface needs (Qt, built on GCC's library)
is configured but never compiled.
"""
import argparse
import json
import pathlib
import subprocess
import sys

from commands import compiler, run, verdict

GOOGLETEST_SOURCES = pathlib.Path("/usr/src/googletest")
# The test programs, with the copies of the foundation and core tests that take the text search's
# portable path (arm64 Macs run it).
TESTS = ("FoundationTest", "URLComponentsTest", "TitlesTest", "TargetURLTest", "ControllerTest",
         "FoundationTestScalar", "URLComponentsTestScalar", "TitlesTestScalar",
         "TargetURLTestScalar")


def mac_build_type(source):
    """The build type of the preset that the Mac's builds use."""
    with open(source / "CMakePresets.json", encoding="utf-8") as f:
        presets = json.load(f)["configurePresets"]
    default = next(p for p in presets if p["name"] == "default")
    return default["cacheVariables"]["CMAKE_BUILD_TYPE"]


def configure(source, build, clangxx, build_type, *extra):
    # CMake passes the compiler's flags to the link as well, which then takes libc++ too.
    run(["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja",
         f"-DCMAKE_CXX_COMPILER={clangxx}", f"-DCMAKE_BUILD_TYPE={build_type}",
         "-DCMAKE_CXX_FLAGS=-stdlib=libc++", *extra])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clang", required=True)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path, required=True)
    options = parser.parse_args()
    source, work = options.source.resolve(), options.work.resolve()
    clangxx = compiler(options.clang)
    if not (GOOGLETEST_SOURCES / "CMakeLists.txt").is_file():
        sys.exit(f"no GoogleTest sources in {GOOGLETEST_SOURCES} (on Debian: googletest)")
    build_type = mac_build_type(source)

    googletest = work / "googletest"
    configure(GOOGLETEST_SOURCES, work / "googletest-build", clangxx, build_type,
              f"-DCMAKE_INSTALL_PREFIX={googletest}")
    run(["cmake", "--build", str(work / "googletest-build"), "--target", "install"])

    build = work / "build"
    configure(source, build, clangxx, build_type, "-DBUILD_TESTING=ON",
              f"-DGTest_DIR={googletest / 'lib' / 'cmake' / 'GTest'}")
    run(["cmake", "--build", str(build), "--target", *TESTS])

    failures = []
    for test in TESTS:
        program = build / "tests" / test
        # Linked against libc++ and nothing of GCC's library, or the run proves nothing.
        libraries = run(["ldd", str(program)]).stdout
        if "libc++.so" not in libraries or "libstdc++" in libraries:
            sys.exit(f"{test} is not linked against libc++ alone:\n{libraries}")
        result = subprocess.run([str(program)], capture_output=True, text=True, cwd=build)
        summary = [line for line in result.stdout.splitlines() if line.startswith("[  PASSED")]
        print(f"{test}: {summary[0] if summary else 'exit status ' + str(result.returncode)}")
        if result.returncode != 0:
            failures.append(test)
            print(result.stdout + result.stderr)
    print(f"{len(TESTS) - len(failures)} of {len(TESTS)} test programs pass with libc++ "
          f"({build_type})")
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
