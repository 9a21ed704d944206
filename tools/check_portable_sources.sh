#!/usr/bin/env bash
# Compiles every product source outside the backend folders for Windows
# (mingw-w64, syntax only, warnings as errors) with the include flags and
# definitions of the Linux build, so portable code that reaches for a POSIX
# header or call fails here. Usage: tools/check_portable_sources.sh [build dir]
# (default build/default, configured first when it has no compile commands).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
compiler=${ORVANTIX_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$compiler" >/dev/null; then
  echo "$compiler not found (Debian package g++-mingw-w64-x86-64)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  cmake --preset default >/dev/null
  build=build/default
fi

# Backend folders may use their own system's headers; everything else must not.
# The Windows rules (platform/win32/rules/) are portable and checked too.
backend_folders='^platform/(posix/|win32/[^/]*$)'
sources=$(git ls-files --cached --others --exclude-standard 'app/*.cpp' 'bitmap/*.cpp' 'writers/*.cpp' \
            'shell/*.cpp' 'platform/*.cpp' 'tables/*.cpp' 'pictures/*.cpp' 'conversion/*.cpp' 'cli/*.cpp' |
          grep -Ev "$backend_folders")

python3 - "$build/compile_commands.json" "$compiler" $sources <<'PY'
import json, os, shlex, subprocess, sys

database, compiler, *sources = sys.argv[1:]
commands = {}
for entry in json.load(open(database)):
    commands[os.path.realpath(entry["file"])] = entry

failed = []
for source in sources:
    entry = commands.get(os.path.realpath(source))
    if entry is None:
        print(f"{source}: not in {database} (configure again?)")
        failed.append(source)
        continue
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    flags = []
    for i, w in enumerate(words):
        if w == "-isystem" and i + 1 < len(words):
            flags += [w, words[i + 1]]
        elif w.startswith(("-I", "-D", "-isystem")):
            flags.append(w)
    run = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-Werror", "-Wall", "-Wextra",
                          *flags, os.path.realpath(source)], capture_output=True, text=True, cwd=entry["directory"])
    if run.returncode != 0:
        failed.append(source)
        print(f"FAIL {source}\n{run.stderr}")
print(f"{len(sources) - len(failed)} of {len(sources)} portable sources compile for Windows")
sys.exit(1 if failed else 0)
PY
