#!/usr/bin/python3
"""The reference for the speed of 'orvantix convert': the same table written
by a Python script with Pillow, as one would write it without the program.

    pillow_convert.py [--format 1|2|3] --stamp YYYY-MM-DDTHH:MM:SS -o TABLE PICTURE

It writes the bytes 'orvantix convert' writes for the same picture, format and
stamp (tools/run_command_benchmarks.sh compares them before it times either),
for plain 24-bit bitmaps of up to 176 x 132 pixels; it makes none of the
program's checks beyond the size.
"""

import argparse
import datetime
import os
import sys

from PIL import Image

RULE = "'" + "#" * 81
RESOLUTION = {
    1: "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: ",
    2: "'Konvertiertes Bitmap - Aufloesung: ",
    3: "'In RLE Konvertiertes Bitmap - Aufloesung: ",
}
LAYOUT = "'Datenformat: HighByte, LowByte, Run Count"
# Pixels taken before a label line is due: 3064 for a word or a byte pair,
# 1016 for the runs of format 3.
LABEL_DISTANCE = {1: 3064, 2: 3064, 3: 1016}


def words_of(path):
    """The picture's RGB565 words, bottom row first, left to right."""
    with Image.open(path) as picture:
        rgb = picture.convert("RGB")
        width, height = rgb.size
        if not (1 <= width <= 176 and 1 <= height <= 132):
            sys.exit(f"{path}: Wrong Bitmap size - only 1x1 to 176x132 are allowed !!")
        rows = list(rgb.getdata())
    words = []
    for y in range(height - 1, -1, -1):
        for r, g, b in rows[y * width : (y + 1) * width]:
            words.append((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    return width, height, words


def entries_of(words, form):
    """Each entry's text with the pixels taken up to the moment it is written."""
    if form == 1:
        return [(f"{w}%", i + 1) for i, w in enumerate(words)]
    if form == 2:
        return [(f"{w >> 8}, {w & 255}", i + 1) for i, w in enumerate(words)]
    # A run ends at the pixel that differs or at its 257th pixel, which is
    # already taken when its triple is written; the last run at the end.
    entries = []
    current, count = words[0], 0
    for i in range(1, len(words)):
        w = words[i]
        if count == 255 or w != current:
            entries.append((f"{current >> 8}, {current & 255}, {count}", i + 1))
            current, count = w, 0
        else:
            count += 1
    entries.append((f"{current >> 8}, {current & 255}, {count}", len(words)))
    return entries


def table(name, width, height, words, form, stamp):
    lines = [RULE, "bildname:     'originalname: " + name, f"{RESOLUTION[form]}{width}x{height}"]
    if form == 3:
        lines.append(LAYOUT)
    lines += ["", f"data {width}, {height}"]
    label_stamp = stamp.strftime("%m%d%Y%H%M%S")
    distance = LABEL_DISTANCE[form]
    labels = 0
    since_label = 0  # pixels taken since the last label line
    taken = 0
    line = []
    for text, taken_now in entries_of(words, form):
        since_label += taken_now - taken
        taken = taken_now
        if len(line) == 8:
            lines.append("data " + ", ".join(line))
            line = []
        if not line and since_label >= distance:
            labels += 1
            label = f"{label_stamp}{labels}:".ljust(20, "\0")
            lines.append(label + "           'Longdatareadhelper")
            since_label = 0
        line.append(text)
    lines.append("data " + ", ".join(line))
    lines += ["'End of Bitmap", RULE]
    return "".join(l + "\r\n" for l in lines)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--format", type=int, choices=(1, 2, 3), default=1)
    arguments.add_argument("--stamp", required=True)
    arguments.add_argument("-o", "--output", required=True)
    arguments.add_argument("picture")
    options = arguments.parse_args()
    stamp = datetime.datetime.strptime(options.stamp, "%Y-%m-%dT%H:%M:%S")
    width, height, words = words_of(options.picture)
    text = table(os.path.basename(options.picture), width, height, words, options.format, stamp)
    with open(options.output, "wb") as out:
        out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
