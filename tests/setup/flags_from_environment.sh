#!/usr/bin/env bash
# The build takes a packager's CPPFLAGS, CXXFLAGS and LDFLAGS from the
# environment: a first configure with them puts them on every compile and on
# the program's link, and a later configure without them keeps them. The
# project's own warning flags stand beside them for GCC and Clang.
#
# Usage: flags_from_environment.sh SOURCE_DIR CXX_COMPILER GENERATOR MAKE_PROGRAM COMPILER_ID
set -euo pipefail

[[ $# -eq 5 ]] || { echo "usage: $0 SOURCE_DIR CXX_COMPILER GENERATOR MAKE_PROGRAM COMPILER_ID" >&2; exit 2; }
source_dir=$1
compiler=$2
generator=$3
make_program=$4
compiler_id=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# Flags that change nothing in the build but are easy to find in it.
cppflags=-DORVANTIX_FROM_CPPFLAGS=1
cxxflags=-DORVANTIX_FROM_CXXFLAGS=1
ldflags=-L$scratch/from-ldflags

configure() {
    "${CMAKE:-cmake}" -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
        -DCMAKE_CXX_COMPILER="$compiler" -DORVANTIX_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
        >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
}

# The program's link line, as the generator wrote it.
link_line() {
    if [[ -f $build/build.ninja ]]; then
        awk '/^build orvantix(\.exe)?: CXX_EXECUTABLE_LINKER/ {found = 1; next}
             found && /^ *LINK_FLAGS =/ {print; exit}' "$build/build.ninja"
    else
        cat "$build/CMakeFiles/orvantix.dir/link.txt"
    fi
}

check_build() {
    local when=$1 failed_before=$failed compiles with_both with_warnings link
    compiles=$(grep -c '"command":' "$build/compile_commands.json")
    with_both=$(grep '"command":' "$build/compile_commands.json" | grep -F -- "$cppflags" |
        grep -cF -- "$cxxflags" || true)
    [[ $compiles -gt 0 ]] || fail "$when: compile_commands.json lists no compile"
    [[ $with_both -eq $compiles ]] ||
        fail "$when: $with_both of $compiles compiles carry both CPPFLAGS and CXXFLAGS"
    if [[ $compiler_id == GNU || $compiler_id == *Clang ]]; then
        with_warnings=$(grep '"command":' "$build/compile_commands.json" |
            grep -- ' -Wall ' | grep -- ' -Wextra ' | grep -c -- ' -Wpedantic ' || true)
        [[ $with_warnings -eq $compiles ]] ||
            fail "$when: $with_warnings of $compiles compiles carry -Wall -Wextra -Wpedantic"
    fi
    link=$(link_line)
    [[ $link == *"$ldflags"* ]] || fail "$when: the program's link lacks LDFLAGS: '$link'"
    [[ $failed -ne $failed_before ]] || echo "$when: $compiles compiles and the link carry the flags"
}

CPPFLAGS=$cppflags CXXFLAGS=$cxxflags LDFLAGS=$ldflags configure
check_build "first configure"
(
    unset CPPFLAGS CXXFLAGS LDFLAGS
    configure
)
check_build "configure again without them"

exit $failed
