#!/usr/bin/env python3
"""Checks that every product source includes only headers of its own library
and of the libraries that library links, that portable code includes no
system header, and that no product code outside the backend folders reaches
files by itself (std::filesystem, iostream file streams, fopen, stat): every
file goes through the System the backend gives.

The libraries come from <build>/layers.txt, which the configure step writes:
one line per library with its name, its folder and the libraries it links.
A quoted include must name a header by its path in the repository (the way
the include roots find it) inside the folder of the including library or of
one it links, directly or through others; app/, which chooses the backend,
may name the header of any backend folder. Outside the backend folders an angle
include must be a C++ standard header (no ".h") or the header of a portable
third-party library listed below.

Usage: tools/check_layers.py BUILD_DIR [SOURCE_DIR]
"""

import os
import re
import sys

BACKEND_FOLDERS = ("platform/posix", "platform/win32")
# Folders inside a backend's that hold only portable rules, tested on every
# system: they are checked as portable code is.
PORTABLE_RULES_FOLDERS = ("platform/win32/rules",)
# Headers of portable third-party libraries (from Debian packages) that build
# for every target system, the browser included; the library that includes
# one says so in its CMake target.
PORTABLE_LIBRARY_HEADERS = ("stb_image.h", "stb_image_resize.h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Ways of reaching a file without the backend: the standard library's file
# system and file streams, and the C and POSIX calls that open or look at one.
FILE_ACCESS = re.compile(
    r"#\s*include\s*<(?:filesystem|fstream)>"
    r"|\bstd::(?:filesystem|[io]?fstream|fopen|freopen)\b"
    r"|(?<![\w.>])(?:::)?(?:fopen|freopen|stat|lstat|fstat|fstatat|opendir)\s*\("
    r"|\bstruct\s+stat\b"
)


def read_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 2:
                layers[words[0]] = (words[1], words[2:])
    return layers


def reachable(layers, name):
    """The library and every library it links, directly or through others."""
    seen, todo = set(), [name]
    while todo:
        current = todo.pop()
        if current in seen or current not in layers:
            continue
        seen.add(current)
        todo.extend(layers[current][1])
    return seen


def folder_of(layers, header):
    """The library whose folder holds header (the longest matching folder)."""
    best = None
    for name, (folder, _) in layers.items():
        if header.startswith(folder + "/") and (best is None or len(folder) > len(layers[best][0])):
            best = name
    return best


def check_file(layers, name, folder, source_dir, path):
    problems = []
    allowed = reachable(layers, name)
    backend = folder.startswith(BACKEND_FOLDERS) and not folder.startswith(PORTABLE_RULES_FOLDERS)
    relative = os.path.relpath(path, source_dir)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            code = line.split("//", 1)[0]
            if not backend and FILE_ACCESS.search(code):
                problems.append(f"{relative}:{number}: file access outside a backend folder "
                                f"({FILE_ACCESS.search(code).group(0).strip()}): go through the System")
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, header = match.groups()
            where = f"{relative}:{number}"
            if kind == "<":
                if not backend and header.endswith(".h") and header not in PORTABLE_LIBRARY_HEADERS:
                    problems.append(f"{where}: system header <{header}> outside a backend folder")
                continue
            if os.path.exists(os.path.join(os.path.dirname(path), header)) and "/" not in header:
                if folder == "app":
                    continue  # app/ is no library: its own headers sit beside its sources
            if folder == "app" and header.startswith(tuple(f + "/" for f in BACKEND_FOLDERS)):
                continue  # app/ chooses the backend: it may name any of them
            owner = folder_of(layers, header)
            if owner is None:
                problems.append(f'{where}: "{header}" is not a header of any library')
            elif owner not in allowed:
                problems.append(f'{where}: "{header}" belongs to {owner}, which {name} does not link')
    return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = sys.argv[1]
    source_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..")
    source_dir = os.path.abspath(source_dir)
    layers = read_layers(os.path.join(build_dir, "layers.txt"))
    problems = []
    files = 0
    for name, (folder, _) in sorted(layers.items()):
        directory = os.path.join(source_dir, folder)
        for entry in sorted(os.listdir(directory)):
            if entry.endswith((".cpp", ".h")):
                files += 1
                problems += check_file(layers, name, folder, source_dir, os.path.join(directory, entry))
    for problem in problems:
        print(problem)
    print(f"{files} product files checked, {len(problems)} wrong includes or file accesses")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
