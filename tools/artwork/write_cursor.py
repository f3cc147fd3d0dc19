#!/usr/bin/env python3
"""Writes a 32x32 monochrome Windows cursor (.cur) from a text picture.

The picture has at most 32 lines of at most 32 characters: '#' black, 'o' white,
anything else transparent; missing pixels are transparent. Lines starting with ';'
are comments. The hot spot is given on the command line.
Usage: write_cursor.py PICTURE.txt HOT_X HOT_Y OUT.cur
"""
import struct
import sys

SIZE = 32


def read_picture(path):
    rows = [line.rstrip("\n") for line in open(path, encoding="ascii")]
    rows = [r for r in rows if not r.startswith(";")]
    if len(rows) > SIZE or any(len(r) > SIZE for r in rows):
        sys.exit(f"{path}: more than {SIZE} lines or columns")
    rows += [""] * (SIZE - len(rows))
    return [r.ljust(SIZE, ".") for r in rows]


def bit_rows(rows, on):
    """Bottom-up rows of 1-bit pixels, 4 bytes per row (32 pixels)."""
    out = b""
    for row in reversed(rows):
        value = 0
        for ch in row:
            value = (value << 1) | (1 if on(ch) else 0)
        out += struct.pack(">I", value)
    return out


def main():
    picture, hot_x, hot_y, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rows = read_picture(picture)
    # XOR bits: 1 = white where opaque; AND mask: 1 = transparent.
    xor_bits = bit_rows(rows, lambda ch: ch == "o")
    and_bits = bit_rows(rows, lambda ch: ch not in "#o")
    palette = struct.pack("<4B4B", 0, 0, 0, 0, 255, 255, 255, 0)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    image = header + palette + xor_bits + and_bits
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 2, 0, hot_x, hot_y, len(image), 6 + 16)
    with open(target, "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    main()
