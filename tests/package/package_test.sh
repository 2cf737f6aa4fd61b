#!/usr/bin/env bash
# Installs the build into a scratch root and builds the .deb, and checks that both carry the
# program, its desktop entry, metainfo, icon, manual page and Debian documents; that the package
# depends on Qt; that the manual page renders; and that the licence and the version are the same
# wherever they are written.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected=(
    usr/bin/brindlepad
    usr/share/applications/org.brindlepad.Brindlepad.desktop
    usr/share/metainfo/org.brindlepad.Brindlepad.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.brindlepad.Brindlepad.svg
    usr/share/man/man1/brindlepad.1.gz
    usr/share/doc/brindlepad/copyright
    usr/share/doc/brindlepad/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.brindlepad.Brindlepad.png")
done
status=0
fail() { echo "$*"; status=1; }

root=$scratch/root
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
for path in "${expected[@]}"; do
    [[ -f $root/$path ]] || fail "cmake --install is missing /$path"
done
"$root/usr/bin/brindlepad" --self-test >/dev/null || fail "installed program fails its self-test"

(cd "$build" && cpack -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in "${expected[@]}"; do
    grep -q " \./$path\$" <<<"$contents" || fail "$(basename "$deb") is missing /$path"
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt Widgets: $depends"
grep -q 'libglib2.0-0' <<<"$depends" || fail "Depends lacks GLib: $depends"
recommends=$(dpkg-deb --field "$deb" Recommends)
grep -qw 'qt6-wayland' <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"

# The installed page, compressed as it is, through man itself; groff's warnings count as faults.
page=$root/usr/share/man/man1/brindlepad.1.gz
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man-errors") \
    || fail "man -l fails on the installed page"
[[ -s $scratch/man-errors ]] && fail "man -l warns: $(cat "$scratch/man-errors")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS 'EXIT STATUS' FILES; do
    grep -qx "$section" <<<"$rendered" || fail "the manual page has no $section section"
done
grep -q -- '--self-test' <<<"$rendered" || fail "the manual page does not describe --self-test"
# gzip -n: no name flag and a zero time stamp in the header, so that builds are reproducible.
[[ $(od -An -tx1 -j3 -N5 "$page" | tr -d ' \n') == 0000000000 ]] \
    || fail "the manual page is compressed with its name or time stamp"

# One licence: LICENSE, the metainfo and the Debian copyright say MIT, with the same text.
metainfo=$root/usr/share/metainfo/org.brindlepad.Brindlepad.metainfo.xml
copyright=$root/usr/share/doc/brindlepad/copyright
[[ $(head -n 1 "$source/LICENSE") == 'MIT License' ]] || fail "LICENSE is not the MIT licence"
for tag in project_license metadata_license; do
    grep -q "<$tag>MIT</$tag>" "$metainfo" || fail "the metainfo's $tag is not MIT"
done
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" \
    || fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file does not say MIT"
# The licence text, with its one-space indent and its "." blank lines undone.
diff <(sed -n '/^ Permission is hereby granted/,$p' "$copyright" | sed 's/^ //; s/^\.$//') \
     <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") >/dev/null \
    || fail "the copyright file's licence text differs from LICENSE"
grep -q 'Copyright (c) 2026 The Brindlepad developers' "$source/LICENSE" \
    && grep -qx 'Copyright: 2026 The Brindlepad developers' "$copyright" \
    || fail "LICENSE and the copyright file name different holders"

# One version: the package, its changelog and the metainfo's latest release.
version=$(dpkg-deb --field "$deb" Version)
gzip -dc "$root/usr/share/doc/brindlepad/changelog.gz" >"$scratch/changelog"
changelogVersion=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[[ $changelogVersion == "$version" ]] || fail "changelog is at $changelogVersion, package at $version"
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" \
    || fail "the metainfo has no release $version"

echo "$(basename "$deb"): Depends: $depends; Recommends: $recommends"
exit $status
