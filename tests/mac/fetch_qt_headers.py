#!/usr/bin/env python3
"""Fetches the headers of the Qt minor release the Mac build uses, for the compile checks that
run here, and unpacks them without installing anything.

Usage: fetch_qt_headers.py --source SOURCE_DIR --into DIR

The Mac's Qt is the QT_VERSION of the macOS workflow (.github/workflows/macos.yml). The Debian
release that ships the same minor's qt6-base-dev is asked for it with apt-get, through a private
sources list made from this machine's own Debian entries with the release's name changed, and
private package lists and cache in DIR, so that the system's apt is left as it was; the package
is then unpacked with dpkg-deb into DIR/root, where its headers keep the paths they have on
Debian (DIR/root/usr/include/<multiarch>/qt6). Once unpacked, later runs use them without the
network.
"""
import argparse
import glob
import pathlib
import re
import shutil
import sys

from commands import run

# The Debian release that ships each minor of Qt that the Mac may use.
DEBIAN_RELEASE_WITH_QT = {"6.8": "trixie"}
PACKAGE = "qt6-base-dev"


def mac_qt_version(source):
    workflow = (source / ".github" / "workflows" / "macos.yml").read_text(encoding="utf-8")
    found = re.search(r'^\s*QT_VERSION:\s*"?(\d+)\.(\d+)\.(\d+)"?\s*$', workflow, re.MULTILINE)
    if not found:
        sys.exit("the macOS workflow names no QT_VERSION")
    return found.group(1), found.group(2)


def host_codename():
    for line in pathlib.Path("/etc/os-release").read_text(encoding="utf-8").splitlines():
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip().strip('"')
    sys.exit("/etc/os-release names no release")


def host_debian_sources(codename):
    """(URI, signed-by or None) of each of this machine's entries for its own release's main."""
    entries = []
    one_line = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
    for path in one_line:
        if not pathlib.Path(path).is_file():
            continue
        for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
            line = line.split("#", 1)[0]
            signed = re.search(r"signed-by=(\S+?)[\s\]]", line)
            words = re.sub(r"\[[^\]]*\]", "", line).split()
            if len(words) >= 4 and words[0] == "deb" and words[2] == codename \
                    and "main" in words[3:]:
                entries.append((words[1], signed.group(1) if signed else None))
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        text = pathlib.Path(path).read_text(encoding="utf-8")
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line:
                    continue
                key, value = line.split(":", 1)
                fields[key.strip().lower()] = value.split()
            if "deb" in fields.get("types", []) and codename in fields.get("suites", []) \
                    and "main" in fields.get("components", []) \
                    and fields.get("enabled", ["yes"]) != ["no"]:
                signed = fields.get("signed-by", [None])[0]
                entries.extend((uri, signed) for uri in fields.get("uris", []))
    return list(dict.fromkeys(entries))


def apt_options(apt):
    return ["-o", f"Dir::Etc::SourceList={apt / 'sources.list'}",
            "-o", f"Dir::Etc::SourceParts={apt / 'sources.list.d'}",
            "-o", f"Dir::State::Lists={apt / 'lists'}",
            "-o", f"Dir::Cache={apt / 'cache'}",
            # Nothing here is shared with the system's apt, so nothing needs its lock, and the
            # private folders need not be open to apt's unprivileged download user.
            "-o", "Debug::NoLocking=1", "-o", "APT::Sandbox::User=root", "-qq"]


def unpacked_version(root):
    """The (major, minor) of the unpacked headers, or None."""
    for config in root.glob("usr/include/*/qt6/QtCore/qconfig.h"):
        text = config.read_text(encoding="utf-8")
        major = re.search(r"#define QT_VERSION_MAJOR (\d+)", text)
        minor = re.search(r"#define QT_VERSION_MINOR (\d+)", text)
        if major and minor:
            return major.group(1), minor.group(1)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--into", type=pathlib.Path, required=True)
    options = parser.parse_args()
    into = options.into.resolve()
    version = mac_qt_version(options.source.resolve())
    minor = ".".join(version)
    root = into / "root"
    if unpacked_version(root) == version:
        print(f"Qt {minor}'s headers are already in {root}")
        return 0

    release = DEBIAN_RELEASE_WITH_QT.get(minor)
    if not release:
        sys.exit(f"the Mac uses Qt {minor}, and no Debian release is known here to ship its "
                 f"{PACKAGE}: name one in DEBIAN_RELEASE_WITH_QT")
    codename = host_codename()
    sources = host_debian_sources(codename)
    if not sources:
        sys.exit(f"this machine's apt sources have no entry for {codename} main to make one for "
                 f"{release} from")
    apt = into / "apt"
    for folder in ("sources.list.d", "lists/partial", "cache/archives/partial"):
        (apt / folder).mkdir(parents=True, exist_ok=True)
    with open(apt / "sources.list", "w", encoding="utf-8") as f:
        for uri, signed in sources:
            f.write(f"deb [signed-by={signed}] {uri} {release} main\n" if signed
                    else f"deb {uri} {release} main\n")
    run(["apt-get", *apt_options(apt), "update"])
    downloads = into / "downloads"
    shutil.rmtree(downloads, ignore_errors=True)
    downloads.mkdir()
    run(["apt-get", *apt_options(apt), "download", PACKAGE], cwd=downloads)
    package = next(downloads.glob(f"{PACKAGE}_*.deb"))
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg-deb", "-x", str(package), str(root)])
    found = unpacked_version(root)
    if found != version:
        sys.exit(f"{package.name} from {release} holds Qt {'.'.join(found or ('?', '?'))}'s "
                 f"headers, not {minor}'s")
    print(f"Qt {minor}'s headers from {package.name} ({release}) are in {root}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
