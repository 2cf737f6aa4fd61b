#!/usr/bin/env bash
# Builds the .deb and runs lintian over it; any error or warning fails the test.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -B "$scratch" >/dev/null)
deb=$(ls "$scratch"/*.deb)

# As root lintian prints one notice about it on standard error; that line alone is dropped, and
# anything else it says there is shown.
status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
    >"$scratch/tags" 2>"$scratch/errors" || status=$?
grep -vxF 'running with root privileges is not recommended!' "$scratch/errors" >&2 || true
cat "$scratch/tags"
if grep -q '^[EW]: ' "$scratch/tags"; then
    echo "lintian reports errors or warnings on $(basename "$deb")"
    exit 1
fi
if [[ $status -ne 0 ]]; then
    echo "lintian failed with status $status"
    exit 1
fi
echo "$(basename "$deb"): no lintian error or warning"
