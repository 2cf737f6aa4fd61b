#!/usr/bin/env bash
# Installs the build into a scratch root and builds the .deb, and checks that both carry the
# program, its desktop entry, metainfo and icon, and that the package depends on Qt.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected=(
    usr/bin/brindlepad
    usr/share/applications/org.brindlepad.Brindlepad.desktop
    usr/share/metainfo/org.brindlepad.Brindlepad.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/org.brindlepad.Brindlepad.svg
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.brindlepad.Brindlepad.png")
done
status=0

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
for path in "${expected[@]}"; do
    [[ -f $scratch/root/$path ]] || { echo "cmake --install is missing /$path"; status=1; }
done
"$scratch/root/usr/bin/brindlepad" --self-test >/dev/null || { echo "installed program fails its self-test"; status=1; }

(cd "$build" && cpack -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in "${expected[@]}"; do
    grep -q " \./$path\$" <<<"$contents" || { echo "$(basename "$deb") is missing /$path"; status=1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || { echo "Depends lacks Qt Widgets: $depends"; status=1; }
grep -q 'libglib2.0-0' <<<"$depends" || { echo "Depends lacks GLib: $depends"; status=1; }
echo "$(basename "$deb"): Depends: $depends"
exit $status
