#!/usr/bin/env bash
# A configure of the tests on a machine that lacks their dependencies stops with
# one error that names the Debian package of each missing piece, and the
# apt-get command that installs them all; so do the program alone without the
# picture decoder, unless that is allowed, and the fuzz targets without clang. The pieces are hidden from CMake here
# (pkg-config's search path, GoogleTest's package, the system's program
# directories and stb's headers, python3), so nothing on this machine is touched.
#
# Usage: configure_names_packages.sh SOURCE_DIR CXX_COMPILER GENERATOR MAKE_PROGRAM
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: $0 SOURCE_DIR CXX_COMPILER GENERATOR MAKE_PROGRAM" >&2; exit 2; }
source_dir=$1
compiler=$2
generator=$3
make_program=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_programs=-DCMAKE_IGNORE_PATH=/usr/local/bin\;/usr/bin\;/bin\;/usr/local/sbin\;/usr/sbin\;/sbin\;/usr/include/stb
no_python=-DPython3_EXECUTABLE=/nonexistent/python3

# Each case: a name, what is hidden (CMake arguments), then the packages the
# error must name, in the order of the list, and nothing else.
run_case() {
    local name=$1 hidden=$2 expected=$3 log named
    log=$scratch/$name.log
    # shellcheck disable=SC2086  # the hidden arguments are words on purpose
    if PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig "${CMAKE:-cmake}" -S "$source_dir" -B "$scratch/$name" -G "$generator" \
        -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$compiler" \
        -DORVANTIX_BUILD_TESTS=ON $hidden >"$log" 2>&1; then
        echo "FAILED: $name: the configure succeeded" >&2
        failed=1
        return
    fi
    # CMake breaks the message into lines; join them before reading it.
    named=$(tr -s ' \n' '  ' <"$log" | sed -n 's/.*The tests need the Debian packages: \(.*\) Install them with.*/\1/p')
    if [[ $named != "$expected" ]]; then
        echo "FAILED: $name: the error names '$named', expected '$expected'; the configure said:" >&2
        cat "$log" >&2
        failed=1
        return
    fi
    if ! tr -s ' \n' '  ' <"$log" | grep -qF "sudo apt-get install $expected "; then
        echo "FAILED: $name: no 'sudo apt-get install $expected' in the error:" >&2
        cat "$log" >&2
        failed=1
        return
    fi
    echo "$name: the error names $expected"
}

# pkg-config is there but finds no vterm.pc.
run_case vterm-only "" "libvterm-dev"
run_case vterm-and-gtest "$no_gtest" "libgtest-dev libvterm-dev"
# Without pkg-config there is no asking for vterm, so both are named.
run_case nothing-at-all "$no_gtest $no_programs $no_python" \
    "libgtest-dev libstb-dev pkg-config libvterm-dev python3 mandoc man-db tmux"

# The program alone needs none of them; without the picture decoder it
# configures only where that is asked for (the "run" preset), else names it.
program_alone() {
    local name=$1 optional=$2 log=$scratch/$1.log
    # shellcheck disable=SC2086  # the hidden arguments are words on purpose
    PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig "${CMAKE:-cmake}" -S "$source_dir" -B "$scratch/$name" \
        -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$compiler" \
        -DORVANTIX_BUILD_TESTS=OFF -DORVANTIX_PICTURE_DECODER_OPTIONAL="$optional" \
        $no_gtest $no_programs $no_python >"$log" 2>&1
}
if program_alone decoder-optional ON; then
    echo "decoder-optional: the program alone configures without any of them"
else
    echo "FAILED: decoder-optional: the program alone did not configure:" >&2
    cat "$scratch/decoder-optional.log" >&2
    failed=1
fi
if program_alone decoder-required OFF; then
    echo "FAILED: decoder-required: the configure succeeded without stb_image.h" >&2
    failed=1
elif ! tr -s ' \n' '  ' <"$scratch/decoder-required.log" | grep -qF "install the Debian package libstb-dev"; then
    echo "FAILED: decoder-required: the error does not name libstb-dev:" >&2
    cat "$scratch/decoder-required.log" >&2
    failed=1
else
    echo "decoder-required: the error names libstb-dev"
fi

# The fuzz targets: a clang++ that is not there, and a clang++ without its
# runtimes (a stand-in that answers only the two questions asked before the
# compiler is tried).
fuzz_case() {
    local name=$1 compiler=$2 expected=$3 log=$scratch/$1.log
    if "${CMAKE:-cmake}" -S "$source_dir" -B "$scratch/$name" -G "$generator" \
        -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$compiler" -DORVANTIX_FUZZ=ON \
        -DORVANTIX_BUILD_TESTS=OFF >"$log" 2>&1; then
        echo "FAILED: $name: the configure succeeded" >&2
        failed=1
    elif ! tr -s ' \n' '  ' <"$log" | grep -qF "$expected"; then
        echo "FAILED: $name: the error lacks '$expected':" >&2
        cat "$log" >&2
        failed=1
    else
        echo "$name: the error says '$expected'"
    fi
}
fuzz_case fuzz-without-clang orvantix-no-such-clang++ "install the Debian package clang"
mkdir "$scratch/clang"
printf '#!/bin/sh\ncase "$1" in\n-print-runtime-dir) echo %s ;;\n-dumpversion) echo 14.0.6 ;;\nesac\n' \
    "$scratch/clang" >"$scratch/clang/clang++"
chmod +x "$scratch/clang/clang++"
fuzz_case fuzz-without-runtimes "$scratch/clang/clang++" "install the Debian package libclang-rt-14-dev"

exit $failed
