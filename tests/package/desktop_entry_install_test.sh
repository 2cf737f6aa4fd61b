#!/usr/bin/env bash
# Installs the build into a private prefix and into the system's (under a scratch DESTDIR), and
# checks how the installed desktop entry names the program: outside the system's prefixes by its
# absolute path, which must run (in a folder whose name the entry has to quote), and in /usr and
# /usr/local by its bare name, as the distribution's package has it.
set -euo pipefail
build=$1
validate=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
entry=share/applications/org.brindlepad.Brindlepad.desktop
status=0
fail() { echo "$*"; status=1; }

# The Exec line's first argument as a launcher reads it: the entry's string escapes first, then
# the command line's quoting, then %% for a percent sign.
execProgram() {
    python3 - "$1" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))
value, i = "", 0
raw = line[len("Exec="):].rstrip("\n")
while i < len(raw):
    if raw[i] == "\\" and i + 1 < len(raw):
        value += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i + 1], "\\" + raw[i + 1])
        i += 2
    else:
        value += raw[i]
        i += 1
if value.startswith('"'):
    arg, i = "", 1
    while value[i] != '"':
        if value[i] == "\\" and value[i + 1] in '"`$\\':
            i += 1
        arg += value[i]
        i += 1
else:
    arg = value.split(" ")[0]
print(arg.replace("%%", "%"))
PY
}

# A private prefix, as ~/.local is, in a folder with a space, a quote, a dollar and a percent.
prefix="$scratch/a \"b\" \$c 100%/.local"
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$prefix/$entry
if [[ ! -f $installed ]]; then
    fail "cmake --install --prefix $prefix wrote no $entry"
else
    "$validate" "$installed" || fail "the entry installed to $prefix is not valid"
    program=$(execProgram "$installed")
    [[ $program == "$prefix/bin/brindlepad" ]] \
        || fail "Exec names '$program', not the installed program ($(grep ^Exec= "$installed"))"
    [[ -x $program ]] && "$program" --self-test >/dev/null \
        || fail "the program Exec names does not run: $program"
fi

# The system's prefixes keep the bare name, which their PATH finds.
for system in /usr /usr/local /usr/; do
    root=$scratch/root${system//\//-}
    DESTDIR="$root" cmake --install "$build" --prefix "$system" >/dev/null
    exec=$(grep '^Exec=' "$root${system%/}/$entry" || true)
    [[ $exec == Exec=brindlepad ]] || fail "an install to $system has '$exec', not Exec=brindlepad"
done
exit $status
