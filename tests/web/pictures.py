"""Pictures for the page's tests, computed so that every run makes the same bytes.

Each width from 1 to 8 (every amount of row fill, in rows of one and of several
pixels), the largest picture in random colours, in one colour and as a
gradient, and a few odd sizes between them; and pictures that only the decoder
of other formats reads (PNGs, a bitmap stored top row first). Standard library
only.
"""

import os
import random
import struct
import zlib

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
LARGEST = (176, 132)


def bitmap_24(width, height, colour_at):
    """A 24-bit bitmap file; colour_at(x, y) gives (red, green, blue), y = 0 at the top."""
    stored = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            red, green, blue = colour_at(x, y)
            row += bytes((blue, green, red))
        stored += row + b"\0" * (-len(row) % 4)
    offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE
    return (struct.pack("<2sIHHI", b"BM", offset + len(stored), 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, 24, 0, len(stored),
                        2835, 2835, 0, 0) +
            bytes(stored))


def noise(seed):
    generator = random.Random(seed)
    cache = {}

    def colour_at(x, y):
        if (x, y) not in cache:
            cache[(x, y)] = (generator.randrange(256), generator.randrange(256),
                             generator.randrange(256))
        return cache[(x, y)]
    return colour_at


def generated_pictures():
    """{file name: bitmap bytes} of every generated picture."""
    pictures = {}
    for width in range(1, 9):
        for height in (1, 3):
            pictures[f"noise-{width}x{height}.bmp"] = bitmap_24(width, height, noise(width * 10 + height))
    width, height = LARGEST
    pictures["largest-noise.bmp"] = bitmap_24(width, height, noise(1))
    pictures["largest-single-colour.bmp"] = bitmap_24(width, height, lambda x, y: (18, 200, 77))
    pictures["largest-gradient.bmp"] = bitmap_24(
        width, height, lambda x, y: (x * 255 // 175, y * 255 // 131, (x * y) % 256))
    pictures["tall-1x132.bmp"] = bitmap_24(1, 132, noise(2))
    pictures["wide-176x1.bmp"] = bitmap_24(176, 1, noise(3))
    # Runs of equal colours of every length around the run limit of 256.
    pictures["runs-100x40.bmp"] = bitmap_24(100, 40, lambda x, y: (0, 0, 255) if (x + 100 * y) % 700 < 257 else (255, 255, 255))
    pictures["single-colour-1x1.bmp"] = bitmap_24(1, 1, lambda x, y: (255, 255, 255))
    return pictures


def write_pictures(folder):
    """Writes every generated picture into folder; returns their paths, sorted."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, data in generated_pictures().items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    return sorted(paths)


def png(width, height, colour_at, alpha=False):
    """A PNG of 8-bit RGB (or RGBA) channels; colour_at(x, y) gives the channels, y = 0 at the top."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows += bytes(colour_at(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) +
            chunk(b"IEND", b""))


def bitmap_24_top_down(width, height, colour_at):
    """A 24-bit bitmap stored top row first (a negative height), which only the decoder of
    other formats reads."""
    data = bytearray(bitmap_24(width, height, colour_at))
    row_size = (width * 3 + 3) // 4 * 4
    offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE
    rows = [data[offset + i * row_size:offset + (i + 1) * row_size] for i in range(height)]
    data[offset:] = b"".join(reversed(rows))
    struct.pack_into("<i", data, FILE_HEADER_SIZE + 8, -height)
    return bytes(data)


def write_other_formats(folder):
    """Writes pictures that only the decoder of other formats reads, and too-large.png,
    which it refuses; returns the paths of the readable ones."""
    os.makedirs(folder, exist_ok=True)
    readable = {
        "noise-7x5.png": png(7, 5, noise(75)),
        "largest-noise.png": png(*LARGEST, noise(4)),
        "half-transparent-6x4.png": png(6, 4, lambda x, y: (250, 120, 30, (x * 51) % 256), alpha=True),
        "top-down-5x3.bmp": bitmap_24_top_down(5, 3, noise(53)),
    }
    paths = []
    for name, data in readable.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    with open(os.path.join(folder, "too-large.png"), "wb") as out:
        out.write(png(177, 2, lambda x, y: (0, 0, 0)))
    return paths


def read_bitmap_24(data):
    """[width, height, RGBA bytes top row first] of a 24-bit bitmap stored bottom row first."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, FILE_HEADER_SIZE + 4)
    row_size = (width * 3 + 3) // 4 * 4
    rgba = []
    for y in range(height):
        row = offset + (height - 1 - y) * row_size
        for x in range(width):
            blue, green, red = data[row + 3 * x:row + 3 * x + 3]
            rgba += [red, green, blue, 255]
    return [width, height, rgba]
