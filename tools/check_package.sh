#!/usr/bin/env bash
# Builds the web page (the web preset, in BUILD_DIR/web) and the Debian package
# with the build flags Debian's own packages get (dpkg-buildflags, with every
# hardening feature) and that page in it, checks it with lintian, its metadata
# and contents, installs it with dpkg, checks the installed program
# and manual page, and removes the package again. The checked package is left
# in the build directory. Any failed check ends the script with a non-zero status.
#
# An orvantix that is already installed is never replaced or removed: the
# script stops instead, before it builds anything and again before it
# installs, when dpkg knows an orvantix or when files are already where the
# package would put its own.
#
# Usage: tools/check_package.sh [BUILD_DIR]     (as root, since it runs dpkg -i)
#   BUILD_DIR: where the package build is configured; build/package by default.

set -euo pipefail

fail() {
    echo "check_package: FAILED: $*" >&2
    exit 1
}
step() { echo "check_package: $*"; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[[ $# -le 1 ]] || { echo "usage: $0 [BUILD_DIR]" >&2; exit 2; }
build_dir=${1:-$root/build/package}
[[ $(id -u) -eq 0 ]] || fail "dpkg -i needs root"

# What this machine has before the check, so nothing of it is touched: an
# orvantix that dpkg knows in any state, or files where the package puts its
# own (an orvantix installed without dpkg, by cmake --install), which dpkg -i
# would overwrite and dpkg --purge remove. Checked again before installing.
command -v dpkg-query >/dev/null || fail "dpkg-query is missing (install the Debian package dpkg)"
refuse_known_orvantix() {
    local known
    known=$(dpkg-query -W -f='${db:Status-Abbrev}' orvantix 2>/dev/null || true)
    if [[ -n $known && $known != "un "* && $known != "pn "* ]]; then
        fail "orvantix is already known to dpkg (status '${known% }', version" \
             "$(dpkg-query -W -f='${Version}' orvantix 2>/dev/null)); this check would replace and then" \
             "remove it, so it stops here. Run it where orvantix is not installed."
    fi
}
refuse_present_file() {
    [[ -e $1 || -L $1 ]] && fail "$1 is already on this system (an orvantix installed some other" \
        "way?); this check would overwrite and then remove it, so it stops here."
    return 0
}
refuse_known_orvantix
for path in /usr/bin/orvantix /usr/share/man/man1/orvantix.1 /usr/share/man/man1/orvantix.1.gz \
    /usr/share/doc/orvantix /usr/share/orvantix; do
    refuse_present_file "$path"
done

# Each tool with the Debian package that brings it.
for pair in cmake:cmake cpack:cmake dpkg:dpkg dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev \
    dpkg-buildflags:dpkg-dev dpkg-parsechangelog:dpkg-dev lintian:lintian man:man-db mandoc:mandoc \
    em++:emscripten node:nodejs; do
    command -v "${pair%%:*}" >/dev/null || fail "${pair%%:*} is missing (install the Debian package ${pair#*:})"
done

work=$(mktemp -d)
installed_here=0
cleanup() {
    if [[ $installed_here -eq 1 ]]; then
        dpkg --purge orvantix >/dev/null 2>&1 || echo "check_package: could not remove orvantix" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The web page the package carries, built from this tree by the web preset
# (emscripten's optimiser finds Debian's acorn through NODE_PATH); the site
# alone, without the native program its tests compare it with.
cd "$root"
web_dir=$build_dir/web
step "building the web page in $web_dir"
export NODE_PATH=/usr/share/nodejs
{ cmake --preset web -B "$web_dir" && cmake --build "$web_dir" --target orvantix_page; } >"$work/web.log" 2>&1 ||
    { cat "$work/web.log" >&2; fail "the web page's build failed"; }

# Debian's flags, with the source tree as the current directory so that
# -ffile-prefix-map maps it away.
step "configuring $build_dir with the flags of dpkg-buildflags"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
generator=()
[[ ! -f $build_dir/CMakeCache.txt ]] && command -v ninja >/dev/null && generator=(-G Ninja)
# A Debian package links the C++ runtime as Debian's own packages do, shared,
# so that an update of libstdc++6 reaches the program too.
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=None -DORVANTIX_BUILD_TESTS=OFF \
    -DORVANTIX_STATIC_CXX_RUNTIME=OFF -DORVANTIX_WEB_SITE="$web_dir/site" \
    -DORVANTIX_CPPFLAGS="$cppflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "the configure failed"; }
build_dir=$(cd "$build_dir" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build_dir/CMakeCache.txt"
changelog_version=$(dpkg-parsechangelog -l "$root/cmake/changelog" -S Version)
[[ $changelog_version == "$version" ]] ||
    fail "the newest entry of cmake/changelog is $changelog_version, the project's version is $version"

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

step "checking $(basename "$deb") with lintian"
# lintian reads the package as an unprivileged user would; as root it says so on
# standard error, which is no finding about the package.
lintian -I -E --pedantic --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    { cat "$work/lintian.txt" "$work/lintian.err" >&2; fail "lintian reports errors or warnings"; }
if grep -q . "$work/lintian.txt"; then
    cat "$work/lintian.txt" >&2
    grep -q '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
    step "lintian's remarks above are information only"
fi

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
    ./usr/share/doc/orvantix/README.md ./usr/share/doc/orvantix/copyright ./usr/share/doc/orvantix/changelog \
    ./usr/share/doc/orvantix/docs/making-bitmaps.md ./usr/share/doc/orvantix/docs/formats.md \
    ./usr/share/doc/orvantix/docs/bascom.md ./usr/share/orvantix/web/index.html ./usr/share/orvantix/web/page.js \
    ./usr/share/orvantix/web/style.css ./usr/share/orvantix/web/favicon.svg ./usr/share/orvantix/web/orvantix.js; do
    grep -qxE "$(sed 's/[.+]/\\&/g' <<<"$path")(\\.gz)?" "$work/contents" || fail "the package lacks $path"
done
if grep -v -e '^\./usr/' -e '^\./$' "$work/contents" | grep -q .; then
    fail "the package installs outside /usr: $(grep -v -e '^\./usr/' -e '^\./$' "$work/contents" | head -n 3 | tr '\n' ' ')"
fi

# Every file of the package, now that its list is known, and dpkg once more:
# the build took a while, and another check may have installed one meanwhile.
refuse_known_orvantix
while read -r path; do
    [[ $path == */ ]] || refuse_present_file "${path#.}"
done <"$work/contents"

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
mandoc -T lint -W style "$page" >"$work/lint.txt" 2>&1 || { cat "$work/lint.txt" >&2; fail "mandoc -T lint reports problems"; }
[[ ! -s $work/lint.txt ]] || { cat "$work/lint.txt" >&2; fail "mandoc -T lint reports problems"; }
MANWIDTH=80 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed: $(cat "$work/man.err")"
[[ ! -s $work/man.err ]] || fail "man -l warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION KEYS FORMATS ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES; do
    grep -qx "$section" "$work/man.txt" || fail "the rendered page has no $section section"
done

step "removing"
dpkg --purge orvantix >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
installed_here=0
[[ ! -e /usr/bin/orvantix ]] || fail "/usr/bin/orvantix is still there after dpkg -r"
[[ ! -e $page ]] || fail "$page is still there after dpkg -r"

cp "$deb" "$build_dir/"
step "all checks passed for $(basename "$deb"), which is kept in $build_dir"
