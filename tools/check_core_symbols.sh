#!/usr/bin/env bash
# Checks that the portable core refers to no symbol that a system backend
# defines: the backend is handed to the core as an object, never linked in by
# name. Prints each such symbol and fails when there is one.
# Usage: tools/check_core_symbols.sh CORE_LIBRARY BACKEND_LIBRARY... (static libraries)
set -euo pipefail
nm=${NM:-nm}
[ $# -ge 2 ] || { echo "usage: $0 CORE_LIBRARY BACKEND_LIBRARY..." >&2; exit 2; }
core=$1
shift

# What the core needs from elsewhere, and what the backends define for good
# (weak definitions, such as the standard library's templates, come out of
# every library that uses them and prove nothing).
needed=$("$nm" --undefined-only --format=posix "$core" | awk 'NF >= 2 && $2 == "U" { print $1 }' | sort -u)
defined=$(for library in "$@"; do
            "$nm" --defined-only --extern-only --format=posix "$library" |
              awk 'NF >= 2 && $2 ~ /^[TDBRGS]$/ { print $1 }'
          done | sort -u)
[ -n "$defined" ] || { echo "no symbol defined in $*: not the backend's libraries?" >&2; exit 2; }
shared=$(comm -12 <(printf '%s\n' "$needed") <(printf '%s\n' "$defined"))
if [ -n "$shared" ]; then
    echo "$(basename "$core") refers to symbols that a backend defines:"
    printf '%s\n' "$shared" | c++filt | sed 's/^/  /'
    exit 1
fi
echo "$(basename "$core") refers to none of the $(printf '%s\n' "$defined" | wc -l) symbols its backends define"
