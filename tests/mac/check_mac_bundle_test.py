#!/usr/bin/env python3
"""Runs scripts/check-mac-bundle on Linux against small fake bundles: one good bundle, which must
pass, and copies of it with one fault each, which must fail with that fault named and the
script's own summary (not end early on a tool's error). macOS's plutil, otool, codesign and lipo
are stood in for by tests/mac/fake-tools; `file` is Linux's own, which knows the Mach-O magic.

Usage: check_mac_bundle_test.py SOURCE_DIR
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
SCRIPT = SOURCE / "scripts" / "check-mac-bundle"
FAKES = SOURCE / "tests" / "mac" / "fake-tools"
MACHO_MAGIC = bytes.fromhex("cffaedfe0c00000100000000020000000000000000000000")
QTCORE = "Contents/Frameworks/QtCore.framework/Versions/A/QtCore"
COCOA_PLUGIN = "Contents/PlugIns/platforms/libqcocoa.dylib"
SVG_PLUGIN = "Contents/PlugIns/imageformats/libqsvg.dylib"


def deployment_target():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"set\(CMAKE_OSX_DEPLOYMENT_TARGET ([0-9.]+)", text).group(1)


def info_plist():
    """The bundle's Info.plist as CMake writes it from share/Info.plist.in."""
    values = {
        "MACOSX_BUNDLE_EXECUTABLE_NAME": "Brindlepad",
        "MACOSX_BUNDLE_GUI_IDENTIFIER": "org.brindlepad.Brindlepad",
        "MACOSX_BUNDLE_BUNDLE_NAME": "Brindlepad",
        "MACOSX_BUNDLE_SHORT_VERSION_STRING": "1.0.0",
        "MACOSX_BUNDLE_BUNDLE_VERSION": "1.0.0",
        "MACOSX_BUNDLE_ICON_FILE": "org.brindlepad.Brindlepad.icns",
        "CMAKE_OSX_DEPLOYMENT_TARGET": deployment_target(),
    }
    template = (SOURCE / "share" / "Info.plist.in").read_text(encoding="utf-8")
    return re.sub(r"\$\{(\w+)\}", lambda m: values[m.group(1)], template)


def macho(path, dependencies, rpaths=(), build_version=None, version_min=None, install_name=None):
    """A fake Mach-O file: the magic, then what the fake otool and lipo print for it."""
    path.parent.mkdir(parents=True, exist_ok=True)
    lines = ["", "== -archs", "arm64 x86_64", "== -D"]
    if install_name:
        lines.append(install_name)
    lines.append("== -L")
    for dependency in ([install_name] if install_name else []) + list(dependencies):
        lines.append(f"\t{dependency} (compatibility version 1.0.0, current version 1.0.0)")
    lines.append("== -l")
    number = 0
    for rpath in rpaths:
        lines += [f"Load command {number}", "          cmd LC_RPATH", "      cmdsize 48",
                  f"         path {rpath} (offset 12)"]
        number += 1
    if build_version:
        lines += [f"Load command {number}", "      cmd LC_BUILD_VERSION", "  cmdsize 32",
                  " platform 1", f"    minos {build_version}", "      sdk 14.0", "   ntools 1"]
        number += 1
    if version_min:
        lines += [f"Load command {number}", "      cmd LC_VERSION_MIN_MACOSX", "  cmdsize 16",
                  f"  version {version_min}", "      sdk 10.15"]
    path.write_bytes(MACHO_MAGIC + "\n".join(lines).encode() + b"\n")


def good_bundle(root):
    """A bundle as the install step makes it: Qt inside, reached through @rpath."""
    bundle = root / "Brindlepad.app"
    contents = bundle / "Contents"
    contents.mkdir(parents=True)
    (contents / "Info.plist").write_text(info_plist(), encoding="utf-8")
    (contents / "Resources").mkdir()
    (contents / "Resources" / "org.brindlepad.Brindlepad.icns").write_bytes(b"icns\0\0\0\x08")
    (contents / "_CodeSignature").mkdir()
    (contents / "_CodeSignature" / "CodeResources").write_text("<plist/>\n")
    minimum = deployment_target()
    macho(contents / "MacOS" / "Brindlepad",
          ["@rpath/QtCore.framework/Versions/A/QtCore",
           "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit",
           "/usr/lib/libc++.1.dylib"],
          rpaths=["@executable_path/../Frameworks"], build_version=minimum)
    macho(bundle / QTCORE, ["/usr/lib/libSystem.B.dylib"], build_version=minimum,
          install_name="@rpath/QtCore.framework/Versions/A/QtCore")
    # Plugins of older builds carry the older load command, with an older version: fine.
    macho(bundle / COCOA_PLUGIN, ["@rpath/QtCore.framework/Versions/A/QtCore"],
          rpaths=["@loader_path/../../Frameworks"], version_min="10.15")
    # A plugin with no rpath of its own, as macdeployqt may leave one: dyld finds its @rpath/
    # dependency through the executable's rpath.
    macho(bundle / SVG_PLUGIN, ["@rpath/QtCore.framework/Versions/A/QtCore"],
          build_version=minimum)
    return bundle


def replace_text(path, old, new):
    text = path.read_text(encoding="utf-8")
    assert old in text, f"{old!r} is not in {path}"
    path.write_text(text.replace(old, new), encoding="utf-8")


def drop_plist_key(bundle, key):
    plist = bundle / "Contents" / "Info.plist"
    text = plist.read_text(encoding="utf-8")
    pattern = rf"\s*<key>{key}</key>\s*<string>[^<]*</string>"
    assert re.search(pattern, text), f"{key} is not in the Info.plist"
    plist.write_text(re.sub(pattern, "", text), encoding="utf-8")


# Each fault: what it does to a good bundle, and what the check must say about it.
FAULTS = [
    ("an absolute rpath outside the bundle",
     lambda b: macho(b / "Contents/MacOS/Brindlepad", ["@rpath/QtCore.framework/Versions/A/QtCore"],
                     rpaths=["@executable_path/../Frameworks", "/opt/homebrew/lib"],
                     build_version=deployment_target()),
     "Contents/MacOS/Brindlepad has the rpath /opt/homebrew/lib, outside the bundle"),
    ("an @rpath dependency that neither the file's nor the executable's rpaths lead to",
     lambda b: macho(b / COCOA_PLUGIN, ["@rpath/QtSvg.framework/Versions/A/QtSvg"],
                     rpaths=["@loader_path/../../Frameworks"], version_min="10.15"),
     "libqcocoa.dylib links @rpath/QtSvg.framework/Versions/A/QtSvg, which neither its own nor "
     "the executable's rpaths lead to in the bundle"),
    ("an executable whose rpath leads nowhere, which a plugin relies on too",
     lambda b: macho(b / "Contents/MacOS/Brindlepad", [],
                     rpaths=["@executable_path/../Libraries"], build_version=deployment_target()),
     "libqsvg.dylib links @rpath/QtCore.framework/Versions/A/QtCore, which neither its own nor "
     "the executable's rpaths lead to in the bundle"),
    ("a library linked by absolute path from outside the bundle",
     lambda b: macho(b / COCOA_PLUGIN, ["/opt/homebrew/opt/qt/lib/QtGui.framework/Versions/A/QtGui"],
                     version_min="10.15"),
     "libqcocoa.dylib links /opt/homebrew/opt/qt/lib/QtGui.framework/Versions/A/QtGui from outside"),
    ("a missing NSHumanReadableCopyright",
     lambda b: drop_plist_key(b, "NSHumanReadableCopyright"),
     "the Info.plist has no NSHumanReadableCopyright"),
    ("a missing LSMinimumSystemVersion",
     lambda b: drop_plist_key(b, "LSMinimumSystemVersion"),
     "the Info.plist has no LSMinimumSystemVersion"),
    ("a library whose LC_BUILD_VERSION needs a newer macOS",
     lambda b: macho(b / QTCORE, [], build_version="14.0",
                     install_name="@rpath/QtCore.framework/Versions/A/QtCore"),
     f"QtCore needs macOS 14.0, newer than {deployment_target()}"),
    ("a plugin whose LC_VERSION_MIN_MACOSX needs a newer macOS",
     lambda b: macho(b / COCOA_PLUGIN, ["@rpath/QtCore.framework/Versions/A/QtCore"],
                     rpaths=["@loader_path/../../Frameworks"], version_min="13.0"),
     f"libqcocoa.dylib needs macOS 13.0, newer than {deployment_target()}"),
    ("a file that names no minimum macOS",
     lambda b: macho(b / COCOA_PLUGIN, ["@rpath/QtCore.framework/Versions/A/QtCore"],
                     rpaths=["@loader_path/../../Frameworks"]),
     "libqcocoa.dylib names no minimum macOS"),
    ("a signature that does not verify",
     lambda b: (b / "Contents/_CodeSignature/CodeResources").unlink(),
     "the signature does not verify"),
    ("the wrong identifier",
     lambda b: replace_text(b / "Contents/Info.plist", "org.brindlepad.Brindlepad<",
                            "org.example.Brindlepad<"),
     "CFBundleIdentifier is org.example.Brindlepad"),
]


def run_check(bundle):
    environment = dict(os.environ, PATH=f"{FAKES}{os.pathsep}{os.environ['PATH']}")
    return subprocess.run([str(SCRIPT), str(bundle)], capture_output=True, text=True,
                          env=environment)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as temporary:
        root = pathlib.Path(temporary)
        result = run_check(good_bundle(root / "good"))
        if result.returncode != 0 or "is self-contained, signed" not in result.stdout:
            failures.append(f"the good bundle does not pass:\n{result.stdout}{result.stderr}")
        else:
            print("ok   the good bundle passes")
        for name, fault, message in FAULTS:
            bundle = good_bundle(root / re.sub(r"\W+", "-", name))
            fault(bundle)
            result = run_check(bundle)
            summary = f"check-mac-bundle: 1 problem in {bundle}"
            if result.returncode != 1 or message not in result.stderr or summary not in result.stderr:
                failures.append(f"{name}: expected exit 1 with {message!r} and one problem, got "
                                f"{result.returncode}:\n{result.stdout}{result.stderr}")
            else:
                print(f"ok   {name}: {message}")
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
