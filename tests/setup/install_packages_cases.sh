#!/usr/bin/env bash
# tools/install_packages.sh, which the README's test command runs first: it
# installs the missing packages of the groups asked for with apt-get as root
# or through password-less sudo, and otherwise names them and the command that
# installs them and fails; with nothing missing it does nothing.
#
# dpkg-query, id, sudo and apt-get are stand-ins here; apt-get only writes down
# how it was called, so nothing is installed.
#
# Usage: install_packages_cases.sh SOURCE_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
script=$1/tools/install_packages.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fake=$scratch/bin
mkdir "$fake"
calls=$scratch/calls

# Every package is installed but those in FAKE_MISSING.
cat >"$fake/dpkg-query" <<'EOF'
#!/bin/sh
for package; do :; done
case " $FAKE_MISSING " in
*" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
printf 'install ok installed'
EOF
printf '#!/bin/sh\n[ "$1" = -u ] && echo "$FAKE_UID" && exit 0\nexec /usr/bin/id "$@"\n' >"$fake/id"
# sudo works without a password when FAKE_SUDO is "yes".
cat >"$fake/sudo" <<'EOF'
#!/bin/sh
[ "$FAKE_SUDO" = yes ] || exit 1
[ "$1" = -n ] && shift
echo "sudo $*" >>"$CALLS"
exec "$@"
EOF
printf '#!/bin/sh\necho "apt-get $*" >>"$CALLS"\n' >"$fake/apt-get"
chmod +x "$fake"/*

failed=0
# Each case: a name, the groups, the missing packages, the user id, whether
# sudo works, the exit status expected, words the output must hold (empty:
# none at all), and the apt-get install line expected (empty: no apt-get).
run_case() {
    local name=$1 groups=$2 missing=$3 uid=$4 sudo=$5 expected_status=$6 expected_text=$7
    local expected_install=$8 status=0 output installs
    : >"$calls"
    # shellcheck disable=SC2086  # the groups are words on purpose
    output=$(FAKE_MISSING=$missing FAKE_UID=$uid FAKE_SUDO=$sudo CALLS=$calls PATH=$fake:$PATH \
        "$script" $groups 2>&1) || status=$?
    installs=$(grep '^apt-get .* install ' "$calls" | sed 's/.* install -y --no-install-recommends /install /' || true)
    if [[ $status -ne $expected_status ]]; then
        echo "FAILED: $name: exit status $status, expected $expected_status; output: $output" >&2
        failed=1
    elif [[ -z $expected_text && -n $output ]]; then
        echo "FAILED: $name: expected no output, got: $output" >&2
        failed=1
    elif [[ -n $expected_text && $output != *"$expected_text"* ]]; then
        echo "FAILED: $name: the output lacks '$expected_text': $output" >&2
        failed=1
    elif [[ $installs != "$expected_install" ]]; then
        echo "FAILED: $name: apt-get was asked for '$installs', expected '$expected_install'" >&2
        cat "$calls" >&2
        failed=1
    elif [[ -n $expected_install && $sudo == yes && $uid != 0 ]] && ! grep -q '^sudo .*apt-get' "$calls"; then
        echo "FAILED: $name: apt-get did not run through sudo" >&2
        failed=1
    else
        echo "$name: as expected"
    fi
}

run_case nothing-missing "build test" "" 1000 no 0 "" ""
run_case user-without-sudo "build test" "libvterm-dev mandoc" 1000 no 1 \
    "  sudo apt-get install libvterm-dev mandoc" ""
run_case root "build test" "libvterm-dev mandoc" 0 no 0 "installing libvterm-dev mandoc" \
    "install libvterm-dev mandoc"
run_case password-less-sudo "build test" "libgtest-dev" 1000 yes 0 "installing libgtest-dev" \
    "install libgtest-dev"
# A package of another group is not installed for these.
run_case other-group-missing "build test" "lintian emscripten" 0 no 0 "" ""
run_case ci-group "ci" "lintian emscripten" 0 no 0 "installing lintian" "install lintian"
run_case unknown-group "build tests" "" 0 no 2 "no group 'tests'" ""

exit $failed
