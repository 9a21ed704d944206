#!/usr/bin/env bash
# The bash completion of shell-completion/orvantix.bash, case by case: what
# each word before the cursor gives, in a directory of pictures and tables.
#
#   completion_test.sh COMPLETION_SCRIPT
set -u
export LC_ALL=C
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir pictures more.bmp
touch logo.bmp LOUD.BMP photo.png shot.JPG notes.md logo.bmp_16.txt logo.bmp_RLE.txt
# shellcheck source=/dev/null
source "$script"

failures=0
# expect "WORDS BEFORE THE CURSOR" "CURRENT WORD" "EXPECTED, SORTED, ONE SPACE APART"
expect() {
    local line=$1 current=$2 expected=$3 got
    read -r -a COMP_WORDS <<< "orvantix $line"
    COMP_WORDS+=("$current")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _orvantix
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $got != "$expected" ]]; then
        echo "FAILED: 'orvantix $line $current<TAB>' gave '$got', not '$expected'"
        failures=$((failures + 1))
    fi
}

expect "" "" "check convert decode more.bmp pictures"
expect "" "c" "check convert"
expect "" "--" "--help --version"
expect "convert" "" "LOUD.BMP logo.bmp more.bmp pictures"
expect "convert" "l" "logo.bmp"
expect "convert --any-picture" "" "LOUD.BMP logo.bmp more.bmp photo.png pictures shot.JPG"
expect "convert" "--f" "--fit --format"
expect "convert" "--fo" "--format"
expect "convert" "--" "--any-picture --dither --fit --format --help --name --output --stamp --verbose"
expect "convert --name" "" ""
expect "convert --name logo" "" "LOUD.BMP logo.bmp more.bmp pictures"
expect "convert" "--fi" "--fit"
expect "convert --fit" "" "LOUD.BMP logo.bmp more.bmp pictures"
expect "convert -f" "" "1 2 3 bytes rle words"
expect "convert --format" "r" "rle"
expect "convert -o" "logo.bmp_" "logo.bmp_16.txt logo.bmp_RLE.txt"
expect "check" "" "logo.bmp_16.txt logo.bmp_RLE.txt more.bmp pictures"
expect "check" "-" "--help --verbose"
expect "decode" "-" "--help --output --verbose"
expect "decode -o" "n" "notes.md"
expect "decode -v" "logo.bmp_R" "logo.bmp_RLE.txt"
expect "pictures" "" ""

if [[ $failures -gt 0 ]]; then
    echo "$failures of the completion cases failed"
    exit 1
fi
echo "Every completion case gives what it should"
