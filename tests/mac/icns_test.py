#!/usr/bin/env python3
"""Reads the committed macOS icon and lists its entries: the 'icns' header with the file's
length, each entry's type and length, and that each entry is a PNG of the pixel size its type
stands for, exactly the entries scripts/icns-types asks for (no legacy or JPEG 2000 ones). The
largest entry is drawn to the macOS icon grid: its opaque body is a centred square of 824 of every
1024 pixels, as the system's own icons are, not the freedesktop icon's nine tenths.

Usage: icns_test.py path/to/org.brindlepad.Brindlepad.icns
"""
import pathlib
import struct
import sys
import zlib

TYPES_FILE = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "icns-types"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# The macOS icon grid: the body is 824 of 1024 pixels, 100 from each edge; a pixel of slack
# each side at the largest size for the antialiased edge.
GRID_BODY, GRID_CANVAS, GRID_SLACK = 824, 1024, 2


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


def png_alpha_rows(payload):
    """The alpha values of an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes), row by
    row, its filters undone."""
    width, height = png_size(payload)
    offset, idat, header = 8, b"", None
    while offset < len(payload):
        (length,) = struct.unpack(">I", payload[offset:offset + 4])
        kind = payload[offset + 4:offset + 8]
        chunk = payload[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = chunk
        elif kind == b"IDAT":
            idat += chunk
        offset += 12 + length
    depth, colour, interlace = header[8], header[9], header[12]
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, corner = previous[i], previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                a, b, c = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                line[i] = (line[i] + (left if a <= b and a <= c else up if b <= c else corner)) & 0xFF
        rows.append(line[3::4])
        previous = line
    return rows


def opaque_box(rows):
    """Left, top, right and bottom (exclusive) of the pixels at least half opaque."""
    ys = [y for y, row in enumerate(rows) if max(row) >= 128]
    xs = [x for row in rows for x, alpha in enumerate(row) if alpha >= 128]
    return min(xs), ys[0], max(xs) + 1, ys[-1] + 1


def grid_problems(kind, payload):
    """What keeps the entry from the macOS icon grid, if anything."""
    size = png_size(payload)[0]
    left, top, right, bottom = opaque_box(png_alpha_rows(payload))
    body, margin = GRID_BODY * size / GRID_CANVAS, (GRID_CANVAS - GRID_BODY) * size / GRID_CANVAS / 2
    print(f"  {kind}: the body spans {left}..{right} x {top}..{bottom} of {size} "
          f"(the grid: {margin:g}..{margin + body:g})")
    if all(abs(edge - margin) <= GRID_SLACK for edge in (left, top)) and all(
            abs(edge - (margin + body)) <= GRID_SLACK for edge in (right, bottom)):
        return []
    return [f"{kind}'s body is not the grid's centred {GRID_BODY}/{GRID_CANVAS} square"]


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
    largest = max((entry for entry in entries if png_size(entry[2])),
                  key=lambda entry: png_size(entry[2])[0], default=None)
    if largest:
        problems += grid_problems(largest[0], largest[2])
    for problem in problems:
        print(f"FAIL {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
