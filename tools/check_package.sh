#!/usr/bin/env bash
# Builds the Debian package from a configured build directory, checks its
# metadata and contents, installs it with dpkg, checks the installed program
# and manual page, and removes the package again. Any failed check ends the
# script with a non-zero status; the package is removed on every way out.
#
# Usage: tools/check_package.sh BUILD_DIR     (as root, since it runs dpkg -i)

set -euo pipefail

fail() {
    echo "check_package: FAILED: $*" >&2
    exit 1
}
step() { echo "check_package: $*"; }

[[ $# -eq 1 ]] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build_dir=$(cd "$1" 2>/dev/null && pwd) || fail "no build directory $1"
[[ -f $build_dir/CPackConfig.cmake ]] || fail "$build_dir has no CPackConfig.cmake: configure it with cmake first"
[[ $(id -u) -eq 0 ]] || fail "dpkg -i needs root"

# Each tool with the Debian package that brings it.
for pair in cmake:cmake cpack:cmake dpkg:dpkg dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev man:man-db mandoc:mandoc; do
    command -v "${pair%%:*}" >/dev/null || fail "${pair%%:*} is missing (install the Debian package ${pair#*:})"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build_dir/CMakeCache.txt"

work=$(mktemp -d)
installed_here=0
cleanup() {
    if [[ $installed_here -eq 1 ]]; then
        dpkg -r orvantix >/dev/null 2>&1 || echo "check_package: could not remove orvantix" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step "building in $build_dir"
cmake --build "$build_dir" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build failed"; }

step "making the package"
(cd "$build_dir" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$work"/out/orvantix_*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || fail "expected one orvantix_*.deb, found ${#debs[@]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "orvantix_${version}_${arch}.deb" ]] || fail "unexpected file name $(basename "$deb")"

step "checking the metadata of $(basename "$deb")"
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == orvantix ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', expected $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == "ORVANTIX developers <dev@orvantix.invalid>" ]] || fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends)
for lib in libc6 libstdc++6; do
    [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: '$depends'"
done
description=$(field Description)
[[ $(head -n 1 <<<"$description") == *Bascom* ]] || fail "the summary line is '$(head -n 1 <<<"$description")'"
[[ $(wc -l <<<"$description") -ge 2 ]] || fail "the description has no extended part"

step "checking the contents"
dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/orvantix ./usr/share/man/man1/orvantix.1 \
    ./usr/share/doc/orvantix/README.md ./usr/share/doc/orvantix/LICENSE ./usr/share/doc/orvantix/copyright \
    ./usr/share/doc/orvantix/docs/making-bitmaps.md ./usr/share/doc/orvantix/docs/formats.md \
    ./usr/share/doc/orvantix/docs/bascom.md; do
    grep -qxE "$(sed 's/[.+]/\\&/g' <<<"$path")(\\.gz)?" "$work/contents" || fail "the package lacks $path"
done
if grep -v -e '^\./usr/' -e '^\./$' "$work/contents" | grep -q .; then
    fail "the package installs outside /usr: $(grep -v -e '^\./usr/' -e '^\./$' "$work/contents" | head -n 3 | tr '\n' ' ')"
fi

if dpkg-query -W -f='${Status}' orvantix 2>/dev/null | grep -q 'install ok installed'; then
    step "note: orvantix was installed before; it is replaced by this package and removed at the end"
fi
step "installing"
installed_here=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }

step "running the installed program"
[[ $(command -v orvantix) == /usr/bin/orvantix ]] || fail "orvantix on PATH is '$(command -v orvantix)', not /usr/bin/orvantix"
reported=$(orvantix --version </dev/null) || fail "orvantix --version exited with status $?"
[[ $reported == "orvantix $version" ]] || fail "orvantix --version printed '$reported', expected 'orvantix $version'"
orvantix --help </dev/null >"$work/help.txt" || fail "orvantix --help exited with status $?"
[[ -s $work/help.txt ]] || fail "orvantix --help printed nothing"

step "checking the installed manual page"
page=$(man -w orvantix) || fail "man -w orvantix finds no page"
[[ $page == /usr/share/man/man1/orvantix.1* ]] || fail "man finds the page at $page"
mandoc -T lint "$page" >"$work/lint.txt" 2>&1 || { cat "$work/lint.txt" >&2; fail "mandoc -T lint reports problems"; }
[[ ! -s $work/lint.txt ]] || { cat "$work/lint.txt" >&2; fail "mandoc -T lint reports problems"; }
MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[[ ! -s $work/man.err ]] || fail "man -l warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION KEYS FORMATS ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES; do
    grep -qx "$section" "$work/man.txt" || fail "the rendered page has no $section section"
done

step "removing"
dpkg -r orvantix >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
installed_here=0
[[ ! -e /usr/bin/orvantix ]] || fail "/usr/bin/orvantix is still there after dpkg -r"
[[ ! -e $page ]] || fail "$page is still there after dpkg -r"

step "all checks passed for $(basename "$deb")"
