#!/usr/bin/env python3
"""Writes the sample bitmaps in samples/ (run from anywhere; standard library only).

Every picture is computed from its coordinates, so the files come out byte for
byte the same on every run. Five are 24-bit pictures the program converts; two
are refused on purpose (one too large, one with 8 bits per pixel), so the
refusal messages can be seen; samples/more/ gives the browser a sub-directory.
"""

import math
import os
import struct
import sys

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
DOTS_PER_METRE = 2835  # 72 dots per inch


def bitmap_file(width, height, bit_count, pixel_rows, palette=b""):
    """The whole file: headers, optional colour table, rows bottom row first.

    pixel_rows holds the stored rows (bottom row first) as bytes without their
    fill; each row is padded to a multiple of four bytes."""
    stored = b""
    for row in pixel_rows:
        stored += row + b"\0" * (-len(row) % 4)
    offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(stored), 0, 0, offset)
    colours_used = len(palette) // 4
    info_header = struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, bit_count, 0,
                              len(stored), DOTS_PER_METRE, DOTS_PER_METRE, colours_used, 0)
    return file_header + info_header + palette + stored


def picture_24(width, height, colour_at):
    """A 24-bit bitmap; colour_at(x, y) gives (red, green, blue) with y = 0 at the top."""
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            red, green, blue = colour_at(x, y)
            row += bytes((blue, green, red))
        rows.append(bytes(row))
    return bitmap_file(width, height, 24, rows)


def logo(x, _y):
    return (255, 0, 0) if x == 0 else (255, 255, 255)


def gradient(x, y):
    return (x * 255 // 175, y * 255 // 131, 255 - (x + y) * 255 // 306)


def icon(x, y):
    # A yellow face with dark eyes and mouth on a light blue ground.
    cx, cy = x - 7.5, y - 7.5
    if cx * cx + cy * cy > 7.2 * 7.2:
        return (85, 170, 255)
    if (x in (5, 10)) and y in (5, 6):
        return (40, 40, 40)
    if y == 10 and 4 <= x <= 11 or y == 9 and x in (4, 11):
        return (40, 40, 40)
    return (255, 220, 0)


def checker(x, y):
    return (0, 0, 0) if (x + y) % 2 == 0 else (255, 255, 255)


def too_large(x, y):
    return (0, 128 + (x * 127) // 199, (y * 255) // 99)


def stripes(x, y):
    # 33 pixels wide, so every stored row ends in fill bytes.
    band = (x // 3 + y) % 4
    return ((255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0))[band]


def eight_bit():
    """16 x 16 with a 256-colour table: shades of grey in diagonal bands."""
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rows = [bytes(((x + y) * 8) % 256 for x in range(16)) for y in reversed(range(16))]
    return bitmap_file(16, 16, 8, rows, palette)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "samples")
    root = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else root)
    files = {
        "logo.bmp": picture_24(2, 1, logo),
        "gradient.bmp": picture_24(176, 132, gradient),
        "icon.bmp": picture_24(16, 16, icon),
        "checker.bmp": picture_24(8, 8, checker),
        "too-large.bmp": picture_24(200, 100, too_large),
        "eight-bit.bmp": eight_bit(),
        os.path.join("more", "stripes.bmp"): picture_24(33, 7, stripes),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        print(f"{path}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
