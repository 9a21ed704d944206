#!/usr/bin/env python3
"""Writes platform/core/character_width_table.h: the code points that do not
take exactly one terminal column, as sorted ranges with their width, made from
the Unicode Character Database (Debian package unicode-data).

Width 2: East Asian Wide and Fullwidth, and the circled numbers on black
squares (U+3248..U+324F) and the hexagram symbols (U+4DC0..U+4DFF), which
terminals draw two columns wide. Width 0: combining marks (Mn, Me),
format characters (Cf) except the prepended concatenation marks and the soft
hyphen, and the Hangul medial vowels and final consonants, which join the
syllable before them. Width -1 (not printable): controls, surrogates,
line and paragraph separators, and every unassigned code point.

Usage: tools/make_width_table.py [--data DIR] [--check] [OUTPUT]
--check compares OUTPUT with what would be written and fails on a difference.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "..", "platform", "core", "character_width_table.h")


def ranges_of(path):
    """(first, last, fields) for every data line of a UCD file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            span = fields[0].split("..")
            first = int(span[0], 16)
            last = int(span[-1], 16)
            yield first, last, fields


def categories(data):
    """General category of every assigned code point."""
    result = {}
    pending_first = None
    for first, _, fields in ranges_of(os.path.join(data, "UnicodeData.txt")):
        name, category = fields[1], fields[2]
        if name.endswith(", First>"):
            pending_first = first
            continue
        if name.endswith(", Last>"):
            for cp in range(pending_first, first + 1):
                result[cp] = category
            pending_first = None
            continue
        result[first] = category
    return result


def widths(data):
    category = categories(data)
    width = [-1] * 0x110000
    for cp, cat in category.items():
        if cat in ("Cc", "Cs", "Zl", "Zp"):
            continue
        width[cp] = 0 if cat in ("Mn", "Me", "Cf") else 1
    for first, last, fields in ranges_of(os.path.join(data, "EastAsianWidth.txt")):
        if fields[1] in ("W", "F"):
            for cp in range(first, last + 1):
                if category.get(cp, "Cn") not in ("Cn", "Cc", "Cs", "Mn", "Me", "Cf"):
                    width[cp] = 2
    for first, last, fields in ranges_of(os.path.join(data, "PropList.txt")):
        if fields[1] == "Prepended_Concatenation_Mark":
            for cp in range(first, last + 1):
                width[cp] = 1
    width[0x00AD] = 1
    # Terminals draw these two blocks two columns wide, as the C library does.
    for cp in list(range(0x3248, 0x3250)) + list(range(0x4DC0, 0x4E00)):
        width[cp] = 2
    for cp in list(range(0x1160, 0x1200)) + list(range(0xD7B0, 0xD800)):
        if cp in category:
            width[cp] = 0
    return width


def table(width):
    """Sorted (first, last, width) ranges of every code point whose width is not 1."""
    out = []
    cp = 0
    while cp < len(width):
        w = width[cp]
        start = cp
        while cp < len(width) and width[cp] == w:
            cp += 1
        if w != 1:
            out.append((start, cp - 1, w))
    return out


def header(ranges, version):
    lines = [
        "#pragma once",
        "// Made by tools/make_width_table.py from the Unicode Character Database",
        f"// {version}; do not edit by hand. The code points that do not take",
        "// exactly one terminal column, as sorted ranges: 2 wide, 0 zero-width,",
        "// -1 not printable (controls, separators, surrogates, unassigned).",
        "",
        "#include <cstdint>",
        "",
        "namespace orvantix::widthTable {",
        "",
        "struct Range {",
        "    char32_t first;",
        "    char32_t last;",
        "    std::int8_t width;",
        "};",
        "",
        f"inline constexpr Range ranges[{len(ranges)}] = {{",
    ]
    for first, last, w in ranges:
        lines.append(f"    {{0x{first:05X}, 0x{last:05X}, {w}}},")
    lines += ["};", "", "}  // namespace orvantix::widthTable", ""]
    return "\n".join(lines)


def ucd_version(data):
    with open(os.path.join(data, "ReadMe.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Date:"):
                return "of " + line[len("# Date:"):].strip()
    return "(version unknown)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", default="/usr/share/unicode")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("output", nargs="?", default=DEFAULT_OUTPUT)
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.data, "UnicodeData.txt")):
        print(f"no UnicodeData.txt in {args.data} (Debian package unicode-data)", file=sys.stderr)
        return 77
    text = header(table(widths(args.data)), ucd_version(args.data))
    if args.check:
        with open(args.output, encoding="utf-8") as f:
            if f.read() != text:
                print(f"{args.output} differs from the Unicode data; run {sys.argv[0]}",
                      file=sys.stderr)
                return 1
        return 0
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
