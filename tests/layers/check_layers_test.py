#!/usr/bin/env python3
"""Runs tools/check_layers.py on small trees of its own making: one that keeps
the layers, and one for each way of breaking them, which must be named."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "check_layers.py")

LAYERS = """orvantix_core platform/core
orvantix_vt platform/vt orvantix_core
orvantix_posix platform/posix orvantix_vt orvantix_core
orvantix_win32_rules platform/win32/rules orvantix_core
orvantix_bitmap bitmap orvantix_core
orvantix app orvantix_bitmap orvantix_posix
"""

GOOD = {
    "platform/core/model.h": "#pragma once\n#include <cstdint>\n",
    "platform/core/model.cpp": '#include "platform/core/model.h"\n#include <vector>\n',
    "platform/vt/grammar.cpp": '#include "platform/core/model.h"\n',
    "platform/posix/session.cpp": '#include <unistd.h>\n#include <filesystem>\n'
                                  '#include "platform/vt/grammar.h"\n'
                                  'struct stat st {};\nint ok = ::stat("x", &st);\n'
                                  'FILE* f = std::fopen("x", "rb");\n',
    "platform/core/status.cpp": "// Never stat() or fopen() here: the backend does.\n"
                                "int status(int x) { return x.status(1); }\n",
    "bitmap/reader.cpp": '#include "platform/core/model.h"\n',
    "platform/win32/rules/names.cpp": '#include "platform/core/model.h"\n#include <string>\n',
    "app/factory.h": "#pragma once\n",
    "app/main.cpp": '#include "factory.h"\n#include "platform/posix/session.h"\n'
                    '#include "platform/win32/console.h"\n#include "bitmap/reader.h"\n',
}

# Each case: the file changed, the line added, what the report must say.
BROKEN = [
    ("bitmap/reader.cpp", '#include "platform/vt/grammar.h"\n', "which orvantix_bitmap does not link"),
    ("platform/core/model.cpp", '#include "bitmap/reader.h"\n', "which orvantix_core does not link"),
    ("platform/vt/grammar.cpp", "#include <termios.h>\n", "system header <termios.h>"),
    ("bitmap/reader.cpp", '#include "../platform/vt/grammar.h"\n', "is not a header of any library"),
    ("platform/core/model.cpp", '#include "model.h"\n', "is not a header of any library"),
    ("app/main.cpp", "#include <filesystem>\n", "file access outside a backend folder"),
    ("bitmap/reader.cpp", "std::ifstream in(name, std::ios::binary);\n", "file access outside"),
    ("platform/core/model.cpp", "const auto s = std::filesystem::status(n, e);\n", "file access"),
    ("platform/vt/grammar.cpp", "if (::stat(name.c_str(), &st) != 0) return;\n", "file access"),
    ("bitmap/reader.cpp", "std::FILE* f = fopen(name, \"rb\");\n", "file access outside"),
    ("platform/win32/rules/names.cpp", "#include <windows.h>\n", "system header <windows.h>"),
    ("platform/win32/rules/names.cpp", "if (::stat(name, &st) != 0) return;\n", "file access"),
]


def make_tree(root, files):
    build = os.path.join(root, "build")
    os.makedirs(build)
    with open(os.path.join(build, "layers.txt"), "w") as f:
        f.write(LAYERS)
    for path, text in files.items():
        full = os.path.join(root, "src", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return build, os.path.join(root, "src")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        build, source = make_tree(root, files)
        done = subprocess.run([sys.executable, CHECK, build, source], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failures = []
    status, report = run(GOOD)
    if status != 0:
        failures.append(f"a tree that keeps its layers was refused:\n{report}")
    for path, line, expected in BROKEN:
        files = dict(GOOD)
        files[path] = files[path] + line
        status, report = run(files)
        if status == 0 or expected not in report or path not in report:
            failures.append(f"{line.strip()} in {path} was not named ({expected!r}):\n{report}")
    for failure in failures:
        print(failure)
    print(f"{1 + len(BROKEN) - len(failures)} of {1 + len(BROKEN)} trees judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
