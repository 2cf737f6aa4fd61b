#!/usr/bin/env python3
"""Compiles, for syntax only, every translation unit a Mac build compiles, for both of the Mac's
processors (arm64-apple-macos and x86_64-apple-macos at the project's deployment target), so that
what would break the Mac build fails here first.

Usage: libcxx_syntax_test.py --language c++|objective-c++ --clang CLANGXX --source SOURCE_DIR
                             --work WORK_DIR --qt-dir QT6_DIR
                             [--qt-root QT_ROOT --host-qt-headers QT_HEADERS]
       libcxx_syntax_test.py --linux-build BUILD_DIR --source SOURCE_DIR
                             --qt-root QT_ROOT --host-qt-headers QT_HEADERS

The project is first configured as a Mac build (tests/mac/darwin-toolchain.cmake) in WORK_DIR,
so the file list and each file's flags are the ones CMake picks for Apple, wherever the Mac's
files live. Each file keeps its include paths, definitions, language and standard.

C++ is compiled against LLVM's C++ library, libc++, the one Apple ships, with its availability
markup in force: a library feature newer than the deployment target (std::filesystem before
10.15, std::to_chars for floating point, <format>...) is an error, as with Apple's SDK. The C
library and the few Apple headers the code reaches come from tests/mac/sdk, a small stand-in for
Apple's SDK over the host's glibc.

Objective-C++ is compiled against GNUstep's AppKit and Foundation headers, with the macOS 14
calls GNUstep lacks declared beside them (tests/mac/sdk/usr/include/AppKit/AppKit.h) with their
availability, and -Werror=unguarded-availability-new, so that a call newer than the deployment
target outside an @available check fails. GNUstep is not AppKit: it has no nullability or
lightweight generics (an NSArray's firstObject is an id here, so a wrongly typed use is not
caught), none of the API after macOS 10.x beyond what the declaration file adds, and its own
answers to which methods are class properties. What it does catch here is syntax, misspelt or
missing selectors (a warning that names them), C++ errors in the Objective-C++ files, and
unguarded new calls.

Qt's headers are those of the Mac's Qt minor, unpacked into QT_ROOT by
tests/mac/fetch_qt_headers.py: each include path under the host's Qt headers (QT_HEADERS) is
taken from QT_ROOT instead, and QT_DISABLE_DEPRECATED_UP_TO is that minor, so that what the
Mac's Qt no longer has, or has deprecated, fails. With --linux-build the same is done for every
file of the Linux build in BUILD_DIR that sees Qt, each with its own compiler and flags, and no
source file may ask which Qt it is built with (QT_VERSION): one code for both minors. Qt's
generated files (moc's, for the host's Qt) are not compiled, nor the files that use Qt's private
headers (<qpa/...>), which belong to the one Qt they come with; they are named.

Before the files, probes show the setup works as meant: the headers are libc++'s with the markup
on, std::filesystem fails at macOS 10.14, each of a table of Linux-only names fails while their
Darwin counterparts compile, and an unguarded -[NSApplication activate] fails while a guarded one
compiles. A setup that quietly lost any of that cannot pass.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# The commands shared with the Mac checks beside them.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "mac"))
from commands import compiler, verdict  # noqa: E402

# Both processors a Mac has; the version comes from the configured build's -mmacosx-version-min.
TARGETS = ("arm64-apple-macos", "x86_64-apple-macos")
# Options that take their value as the next argument, and that shape what a file means.
KEPT_WITH_VALUE = {"-I", "-isystem", "-iquote", "-idirafter", "-include", "-D", "-U", "-F", "-x"}
KEPT_PREFIXES = ("-I", "-isystem", "-iquote", "-idirafter", "-D", "-U", "-std=", "-F",
                 "-mmacosx-version-min=")

CXX_PROBE = """#include <version>
#ifndef _LIBCPP_VERSION
#error the C++ library is not libc++
#endif
#ifdef _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS
#error libc++'s availability markup is off
#endif
#include <string>
int main() { return int(std::string("ok").size()); }
"""
# Must fail: std::filesystem came with macOS 10.15.
CXX_TOO_NEW = """#include <filesystem>
bool root() { return std::filesystem::path("/").has_root_directory(); }
"""
# What Darwin has where Linux has something of its own: must compile.
CXX_DARWIN_HAS = """#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
int closeOnExec()
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fcntl(fd, F_SETFD, FD_CLOEXEC) | fcntl(fd, F_SETFL, O_NONBLOCK) | open("/", O_CLOEXEC);
}
int nap(const timespec *t)
{
    return nanosleep(t, nullptr) | clock_gettime(CLOCK_MONOTONIC, nullptr);
}
int wait(const sigset_t *s, int *sig) { return sigwait(s, sig); }
void *map() { return mmap(nullptr, 1, PROT_READ, MAP_PRIVATE | MAP_ANON, -1, 0); }
long modified(const struct stat &s) { return s.st_mtimespec.tv_nsec + s.st_mtime; }
"""
# Names glibc has and Darwin lacks, each in a file that must fail to compile: (name, file).
CXX_LINUX_ONLY = (
    ("SOCK_CLOEXEC", "#include <sys/socket.h>\n"
                     "int f() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }"),
    ("SOCK_NONBLOCK", "#include <sys/socket.h>\n"
                      "int f() { return socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0); }"),
    ("sigtimedwait", "#include <signal.h>\n"
                     "int f(const sigset_t *s) { return sigtimedwait(s, nullptr, nullptr); }"),
    ("timer_create", "#include <time.h>\n"
                     "int f(timer_t *t) { return timer_create(CLOCK_MONOTONIC, nullptr, t); }"),
    ("clock_nanosleep", "#include <time.h>\n"
                        "int f(const timespec *t) { return clock_nanosleep(0, 0, t, nullptr); }"),
    ("CLOCK_BOOTTIME", "#include <time.h>\nint f = CLOCK_BOOTTIME;"),
    ("posix_fallocate", "#include <fcntl.h>\nint f(int fd) { return posix_fallocate(fd, 0, 1); }"),
    ("MAP_POPULATE", "#include <sys/mman.h>\nint f = MAP_POPULATE;"),
    ("MADV_HUGEPAGE", "#include <sys/mman.h>\nint f = MADV_HUGEPAGE;"),
    ("pthread_condattr_setclock", "#include <pthread.h>\nint f(pthread_condattr_t *a)\n"
                                  "{ return pthread_condattr_setclock(a, 1); }"),
    ("st_mtim", "#include <sys/stat.h>\n"
                "long f(const struct stat &s) { return s.st_mtim.tv_nsec; }"),
    ("sys/epoll.h", "#include <sys/epoll.h>"),
)
# How the compiler refuses a name the stand-in takes away.
REFUSALS = ("undeclared identifier", "poisoned identifier", "Darwin has no such header",
            "no member named")
OBJCXX_GUARDED = """#import <AppKit/AppKit.h>
void activate()
{
    if (@available(macOS 14, *))
        [NSApp activate];
    else
        [NSApp activateIgnoringOtherApps:YES];
}
"""
# Must fail: -[NSApplication activate] came with macOS 14.
OBJCXX_UNGUARDED = """#import <AppKit/AppKit.h>
void activate() { [NSApp activate]; }
"""


def output(command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()


class Setup:
    """The compiler options that put the stand-in SDK and the host's headers in place."""

    def __init__(self, clangxx, source, language):
        self.clangxx = clangxx
        self.language = language
        sdk = source / "tests" / "mac" / "sdk"
        # libc++'s headers belong to the clang that compiles: <resource dir>/../../../include.
        resource = pathlib.Path(output([clangxx, "-print-resource-dir"]))
        libcxx = resource.parents[2] / "include" / "c++" / "v1"
        if not (libcxx / "__config").is_file():
            sys.exit(f"no libc++ headers at {libcxx} (on Debian: the libc++-<version>-dev and "
                     "libc++abi-<version>-dev packages of the installed clang)")
        multiarch = output([clangxx, "-print-multiarch"])
        self.options = ["-fsyntax-only", "-Werror=unguarded-availability-new",
                        "-nostdinc++", "-isystem", str(sdk / "libcxx"), "-isystem", str(libcxx),
                        "-isysroot", str(sdk)]
        if language == "objective-c++":
            self.options += self.gnustep_options()
        # The C library: glibc's, after the SDK's own headers, which adjust it (features.h...).
        self.options += ["-idirafter", f"/usr/include/{multiarch}", "-idirafter", "/usr/include"]

    @staticmethod
    def gnustep_options():
        config = shutil.which("gnustep-config")
        if not config:
            sys.exit("gnustep-config is missing (on Debian: libgnustep-gui-dev)")
        headers = output([config, "--variable=GNUSTEP_SYSTEM_HEADERS"])
        # GNUstep's own definitions; its compiler flags are for its runtime and not wanted.
        defines = [f for f in shlex.split(output([config, "--objc-flags"])) if f.startswith("-D")]
        # Debian's GNUstep is built on GCC's Objective-C runtime, whose headers live with GCC's.
        gcc = shutil.which("gcc")
        runtime = output([gcc, "-print-file-name=include"]) if gcc else ""
        if not runtime or not pathlib.Path(runtime, "objc", "objc.h").is_file():
            sys.exit("GCC's Objective-C runtime headers are missing (on Debian: libobjc-<version>-dev, "
                     "which clang and libgnustep-gui-dev bring)")
        # After the SDK's headers, so that its AppKit/AppKit.h wraps GNUstep's.
        return ["-idirafter", headers, "-idirafter", runtime] + defines

    def compile(self, target, arguments, directory=None):
        command = [self.clangxx, f"--target={target}"] + self.options + arguments
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        return result.returncode, result.stderr

    def compile_text(self, target, text, version):
        suffix = ".mm" if self.language == "objective-c++" else ".cpp"
        with tempfile.NamedTemporaryFile("w", suffix=suffix) as probe:
            probe.write(text)
            probe.flush()
            return self.compile(target, [f"-mmacosx-version-min={version}", "-std=c++20",
                                         "-x", self.language, probe.name])


def configure_for_mac(clangxx, source, work, qt_dir):
    """Configures the project as a Mac build and answers its compile commands."""
    qt = pathlib.Path(qt_dir)
    command = ["cmake", "-S", str(source), "-B", str(work), "-G", "Ninja",
               f"-DCMAKE_TOOLCHAIN_FILE={source / 'tests' / 'mac' / 'darwin-toolchain.cmake'}",
               f"-DCMAKE_CXX_COMPILER={clangxx}", f"-DCMAKE_OBJCXX_COMPILER={clangxx}",
               "-DBUILD_TESTING=ON", f"-DQt6_DIR={qt}", f"-DCMAKE_PREFIX_PATH={qt.parent}"]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("the project does not configure as a Mac build:\n" + result.stdout + result.stderr)
    with open(work / "compile_commands.json", encoding="utf-8") as f:
        return json.load(f)


class QtHeaders:
    """The Mac's Qt minor's headers, in place of the host's."""

    INCLUDE_OPTIONS = ("-I", "-isystem", "-iquote", "-idirafter")

    def __init__(self, root, host):
        self.root = pathlib.Path(root).resolve()
        self.host = pathlib.PurePath(host)
        self.version = None
        for config in self.root.glob("usr/include/*/qt6/QtCore/qconfig.h"):
            text = config.read_text(encoding="utf-8")
            self.version = tuple(int(re.search(rf"#define QT_VERSION_{part} (\d+)", text).group(1))
                                 for part in ("MAJOR", "MINOR"))
        if not self.version or not (self.root / self.host.relative_to("/")).is_dir():
            sys.exit(f"no Qt headers at {self.root / self.host.relative_to('/')} "
                     "(tests/mac/fetch_qt_headers.py puts them there)")
        major, minor = self.version
        self.definition = f"-DQT_DISABLE_DEPRECATED_UP_TO=0x{major:02x}{minor:02x}00"

    def is_host_path(self, path):
        path = pathlib.PurePath(path)
        return path == self.host or self.host in path.parents

    def path(self, path):
        return str(self.root / pathlib.PurePath(path).relative_to("/")) \
            if self.is_host_path(path) else path

    def arguments(self, arguments):
        """The arguments with every include path under the host's Qt moved to the Mac's."""
        swapped, moved = [], 0
        for i, argument in enumerate(arguments):
            if i > 0 and arguments[i - 1] in self.INCLUDE_OPTIONS:
                moved += self.is_host_path(argument)
                swapped.append(self.path(argument))
            elif argument.startswith("-I") and len(argument) > 2:
                moved += self.is_host_path(argument[2:])
                swapped.append("-I" + self.path(argument[2:]))
            else:
                swapped.append(argument)
        return swapped + [self.definition] if moved else swapped

    def __str__(self):
        return "Qt %d.%d's headers" % self.version


def kept_arguments(arguments):
    """The include, definition, language, standard and deployment options of one command."""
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


def language_of(arguments, file):
    if "-x" in arguments:
        return arguments[arguments.index("-x") + 1]
    return "objective-c++" if file.endswith(".mm") else "c++"


def deployment_version(arguments):
    for argument in arguments:
        if argument.startswith("-mmacosx-version-min="):
            return argument.split("=", 1)[1]
    sys.exit("the Mac build's compile commands carry no -mmacosx-version-min")


def probe(setup, target, version):
    """Fails the run unless the setup rejects what it exists to reject."""
    if setup.language == "c++":
        good, bad, why = CXX_PROBE, CXX_TOO_NEW, "std::filesystem at macOS 10.14"
        bad_version, expected = "10.14", "unavailable"
    else:
        good, bad, why = OBJCXX_GUARDED, OBJCXX_UNGUARDED, "an unguarded macOS 14 call"
        bad_version, expected = version, "unguarded-availability-new"
    status, errors = setup.compile_text(target, good, version)
    if status != 0:
        sys.exit(f"{target}: the setup cannot compile a plain {setup.language} file:\n{errors}")
    status, errors = setup.compile_text(target, bad, bad_version)
    if status == 0 or expected not in errors:
        sys.exit(f"{target}: {why} compiles, so the availability checks are not in force:\n"
                 + errors)
    print(f"{target}: {why} is refused, as it should be")
    if setup.language == "c++":
        probe_darwin_shape(setup, target, version)


def probe_darwin_shape(setup, target, version):
    """Fails the run unless the C library looks like Darwin's: what it has compiles, and what
    only Linux has does not."""
    status, errors = setup.compile_text(target, CXX_DARWIN_HAS, version)
    if status != 0:
        sys.exit(f"{target}: what Darwin's C library has does not compile:\n{errors}")
    for name, text in CXX_LINUX_ONLY:
        status, errors = setup.compile_text(target, text + "\n", version)
        if status == 0 or name not in errors or not any(r in errors for r in REFUSALS):
            sys.exit(f"{target}: {name}, which Darwin lacks, is not refused:\n{errors}")
    print(f"{target}: {len(CXX_LINUX_ONLY)} names Darwin lacks are refused, as they should be")


def compile_all(jobs, compile_job):
    """Runs the compilations two at a time; answers the failed ones' names."""
    failures = []
    workers = min(2, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for (name, _), (status, errors) in zip(jobs, pool.map(compile_job, jobs)):
            if status != 0:
                failures.append(name)
                print(f"FAIL {name}\n{errors}", end="" if errors.endswith("\n") else "\n")
    return failures


def syntax_only(arguments):
    """A compile command that checks its file and writes nothing."""
    kept, i = [], 0
    while i < len(arguments):
        if arguments[i] in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if arguments[i] not in ("-c", "-MD", "-MMD"):
            kept.append(arguments[i])
        i += 1
    return kept[:1] + ["-fsyntax-only"] + kept[1:]


def check_linux_build(source, build, qt):
    """Compiles every file of the Linux build that sees Qt against the Mac's Qt's headers."""
    asking = [str(path.relative_to(source))
              for folder in ("app", "core", "platform", "program", "ui", "tests", "bench", "tools")
              for path in sorted((source / folder).rglob("*"))
              if path.suffix in (".cpp", ".h", ".mm") and "QT_VERSION" in path.read_text(
                  encoding="utf-8", errors="replace")]
    if asking:
        sys.exit("these ask which Qt they are built with (QT_VERSION), where one code must do for "
                 "every Qt the program is built with:\n  " + "\n  ".join(asking))
    with open(build / "compile_commands.json", encoding="utf-8") as f:
        entries = json.load(f)
    units, private = {}, set()
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        # moc's files are made by the host's Qt for its own headers.
        if pathlib.Path(entry["file"]).resolve().is_relative_to(build):
            continue
        # Qt's private headers (its platform plugins' interfaces) are tied to the one Qt they
        # come with, and are in no package of the Mac's minor that is fetched.
        if re.search(r"#\s*include\s*<qpa/", pathlib.Path(entry["file"]).read_text(
                encoding="utf-8", errors="replace")):
            private.add(entry["file"])
            continue
        swapped = qt.arguments(syntax_only(arguments))
        if swapped[-1] != qt.definition:
            continue  # sees nothing of Qt
        units.setdefault(tuple(swapped), (entry["file"], entry["directory"]))
    if not units:
        sys.exit(f"no file of the build in {build} sees Qt")
    jobs = [(file, (list(arguments), directory))
            for arguments, (file, directory) in units.items()]
    failures = compile_all(jobs, lambda job: compile_command(*job[1]))
    print(f"{len(jobs) - len(failures)} of {len(jobs)} files of the Linux build compile against "
          f"{qt} with {qt.definition[2:]}")
    if private:
        print("Left out, as they use Qt's private headers:\n  " + "\n  ".join(sorted(private)))
    return verdict(failures)


def compile_command(arguments, directory):
    result = subprocess.run(arguments, cwd=directory, capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--language", choices=("c++", "objective-c++"))
    parser.add_argument("--clang")
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--work", type=pathlib.Path)
    parser.add_argument("--qt-dir")
    parser.add_argument("--qt-root", type=pathlib.Path)
    parser.add_argument("--host-qt-headers")
    parser.add_argument("--linux-build", type=pathlib.Path)
    options = parser.parse_args()
    source = options.source.resolve()
    qt = None
    if options.qt_root or options.host_qt_headers:
        if not (options.qt_root and options.host_qt_headers):
            parser.error("--qt-root and --host-qt-headers go together")
        qt = QtHeaders(options.qt_root, options.host_qt_headers)
    if options.linux_build:
        if not qt:
            parser.error("--linux-build needs --qt-root and --host-qt-headers")
        return check_linux_build(source, options.linux_build.resolve(), qt)
    if not (options.language and options.clang and options.work and options.qt_dir):
        parser.error("--language, --clang, --work and --qt-dir are needed")
    work = options.work.resolve()
    clangxx = compiler(options.clang)

    units = {}
    for entry in configure_for_mac(clangxx, source, work, options.qt_dir):
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        file = entry["file"]
        # Files the build generates (Qt's resources) exist only once built, and hold data.
        if pathlib.Path(file).resolve().is_relative_to(work):
            continue
        if language_of(arguments, file) != options.language:
            continue
        kept = kept_arguments(arguments)
        if qt:
            kept = qt.arguments(kept)
        # The foundation and core are compiled twice, once with -U__SSE2__: both count.
        units[(file, tuple(kept))] = entry["directory"]
    if not units:
        sys.exit(f"the Mac build compiles no {options.language} files")
    if qt and not any(qt.definition in kept for _, kept in units):
        sys.exit(f"no {options.language} file of the Mac build sees Qt under "
                 f"{options.host_qt_headers}")
    version = deployment_version(next(iter(units))[1])

    setup = Setup(clangxx, source, options.language)
    for target in TARGETS:
        probe(setup, target, version)

    jobs = [(f"{target}: {file}", (target, list(kept) + [file], directory))
            for target in TARGETS for (file, kept), directory in units.items()]
    failures = compile_all(jobs, lambda job: setup.compile(*job[1]))
    against = f", against {qt}" if qt else ""
    print(f"{len(jobs) - len(failures)} of {len(jobs)} {options.language} compilations for "
          f"{' and '.join(TARGETS)} {version}{against} pass")
    return verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
