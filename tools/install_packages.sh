#!/usr/bin/env bash
# Makes sure the Debian packages of the given groups (see debian_packages.txt)
# are installed. Installs the missing ones with apt-get when it may (as root,
# or through password-less sudo); otherwise names them and the command that
# installs them, and fails. Another apt-get or dpkg holding the lock is waited
# for rather than treated as a failure.
#
# Usage: tools/install_packages.sh GROUP...     (build, test, ci, bench)

set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list="$here/debian_packages.txt"

[[ $# -ge 1 ]] || { echo "usage: $0 GROUP... (the groups are in $list)" >&2; exit 2; }

# The packages of the groups asked for, each once, in the order of the list.
known=" "
wanted=()
while read -r package groups; do
    [[ -z $package || $package == \#* ]] && continue
    for group in $groups; do
        [[ $known == *" $group "* ]] || known+="$group "
    done
    for group in "$@"; do
        if [[ " $groups " == *" $group "* && " ${wanted[*]-} " != *" $package "* ]]; then
            wanted+=("$package")
        fi
    done
done <"$list"
for group in "$@"; do
    [[ $known == *" $group "* ]] || { echo "install_packages: no group '$group' in $list" >&2; exit 2; }
done

if ! command -v dpkg-query >/dev/null; then
    echo "install_packages: not a Debian system; make sure these (or your system's" \
         "equivalents) are installed: ${wanted[*]}" >&2
    exit 0
fi

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "install_packages: these Debian packages are missing: ${missing[*]}" >&2
    echo "install_packages: install them with" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    echo "install_packages: then run this command again." >&2
    exit 1
fi

echo "install_packages: installing ${missing[*]}"
apt_options=(-q -o DPkg::Lock::Timeout=300)
"${as_root[@]}" apt-get "${apt_options[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
