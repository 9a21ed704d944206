#!/usr/bin/env bash
# tools/check_package.sh never replaces or removes an orvantix that was there
# before it: when dpkg knows one, in any state, or when files stand where the
# package puts its own, it stops with a message that says why, before it
# configures, builds or installs anything. It also stops when not run as root.
#
# dpkg-query and id are stand-ins here, and so is every tool the script would
# go on to run, each writing down that it was called: nothing on this machine
# is installed or removed whatever the script does. The case of files already
# present runs in a mount namespace of its own, with an empty /usr/share/doc,
# which needs root; without it that case is skipped.
#
# Usage: check_package_refuses.sh SOURCE_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
script=$1/tools/check_package.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fake=$scratch/bin
mkdir "$fake"
calls=$scratch/calls

# The tools the script runs once it goes on: each only notes the call.
for tool in cmake cpack dpkg dpkg-deb dpkg-shlibdeps dpkg-buildflags dpkg-parsechangelog lintian man \
    mandoc apt-get; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$fake/$tool"
done
# dpkg's answer about orvantix: FAKE_STATUS, or no such package when empty.
cat >"$fake/dpkg-query" <<'EOF'
#!/bin/sh
if [ -z "$FAKE_STATUS" ]; then
    echo "dpkg-query: no packages found matching orvantix" >&2
    exit 1
fi
case "$*" in
*Status-Abbrev*) printf '%s' "$FAKE_STATUS" ;;
*Version*) printf '1.0-1' ;;
esac
EOF
printf '#!/bin/sh\n[ "$1" = -u ] && echo "$FAKE_UID" && exit 0\nexec /usr/bin/id "$@"\n' >"$fake/id"
chmod +x "$fake"/*

failed=0
# Each case: a name, dpkg's status of orvantix, the user id, the words the
# refusal must hold, and a command to run the script under (empty: directly).
run_case() {
    local name=$1 status=$2 uid=$3 expected=$4 status_code=0
    shift 4
    : >"$calls"
    FAKE_STATUS=$status FAKE_UID=$uid PATH=$fake:$PATH "$@" "$script" "$scratch/build" \
        >"$scratch/out" 2>&1 || status_code=$?
    if [[ $status_code -eq 0 ]]; then
        echo "FAILED: $name: the check went on (status 0)" >&2
        failed=1
    elif ! grep -qF "$expected" "$scratch/out"; then
        echo "FAILED: $name: the refusal lacks '$expected':" >&2
        cat "$scratch/out" >&2
        failed=1
    elif [[ -s $calls || -e $scratch/build ]]; then
        echo "FAILED: $name: the check ran on before refusing:" >&2
        cat "$calls" >&2
        failed=1
    else
        echo "$name: refused ($(grep -m 1 FAILED "$scratch/out"))"
    fi
}

run_case installed "ii " 0 "orvantix is already known to dpkg (status 'ii', version 1.0-1)"
run_case unpacked-only "iU " 0 "orvantix is already known to dpkg (status 'iU'"
run_case removed-but-configured "rc " 0 "orvantix is already known to dpkg (status 'rc'"
run_case not-root "" 1000 "dpkg -i needs root"

if [[ $(/usr/bin/id -u) -eq 0 ]] && unshare --mount --propagation private true 2>/dev/null; then
    # An orvantix installed by cmake --install: its documents are there, dpkg knows nothing.
    in_namespace() {
        unshare --mount --propagation private bash -c \
            'mount -t tmpfs none /usr/share/doc && mkdir /usr/share/doc/orvantix &&
             touch /usr/share/doc/orvantix/README.md && exec "$@"' namespace "$@"
    }
    run_case installed-without-dpkg "" 0 "/usr/share/doc/orvantix is already on this system" in_namespace
else
    echo "installed-without-dpkg: skipped (needs root and a mount namespace of its own)"
fi

exit $failed
