#!/usr/bin/env python3
"""Reads the committed macOS icon and lists its entries: the 'icns' header with the file's
length, each entry's type and length, and that each entry is a PNG of the pixel size its type
stands for, exactly the entries scripts/icns-types asks for (no legacy or JPEG 2000 ones).

Usage: icns_test.py path/to/org.brindlepad.Brindlepad.icns
"""
import pathlib
import struct
import sys

TYPES_FILE = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "icns-types"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def expected_entries():
    entries = {}
    for line in TYPES_FILE.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            kind, size = line.split()
            entries[kind] = int(size)
    return entries


def entries_of(data):
    """The (type, length, payload) of each entry; fails on a malformed header or length."""
    if data[:4] != b"icns":
        raise ValueError(f"the file starts with {data[:4]!r}, not 'icns'")
    (length,) = struct.unpack(">I", data[4:8])
    if length != len(data):
        raise ValueError(f"the header gives {length} bytes, the file has {len(data)}")
    offset, entries = 8, []
    while offset < len(data):
        if offset + 8 > len(data):
            raise ValueError(f"a truncated entry header at byte {offset}")
        kind = data[offset:offset + 4].decode("latin-1")
        (size,) = struct.unpack(">I", data[offset + 4:offset + 8])
        if size < 8 or offset + size > len(data):
            raise ValueError(f"entry {kind} at byte {offset} gives the length {size}")
        entries.append((kind, size, data[offset + 8:offset + size]))
        offset += size
    return entries


def png_size(payload):
    """Width and height from a PNG's IHDR chunk, or None for anything else."""
    if payload[:8] != PNG_SIGNATURE or payload[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", payload[16:24])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = pathlib.Path(sys.argv[1])
    problems = []
    try:
        entries = entries_of(path.read_bytes())
    except ValueError as error:
        print(f"FAIL {path}: {error}")
        return 1
    expected = expected_entries()
    print(f"{path.name}: {len(entries)} entries")
    for kind, length, payload in entries:
        size = png_size(payload)
        print(f"  {kind} {length:7d} bytes  " + (f"PNG {size[0]}x{size[1]}" if size else "not a PNG"))
        if kind not in expected:
            problems.append(f"{kind} is not an entry macOS is to get from this icon")
        elif size != (expected[kind], expected[kind]):
            problems.append(f"{kind} should be a PNG of {expected[kind]}x{expected[kind]} pixels")
    kinds = [kind for kind, _, _ in entries]
    for kind in expected:
        if kinds.count(kind) != 1:
            problems.append(f"{kind} appears {kinds.count(kind)} times, not once")
    for problem in problems:
        print(f"FAIL {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
