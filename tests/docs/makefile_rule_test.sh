#!/bin/sh
# Runs the Makefile rule that docs/command-line.md shows, as it is written
# there, against the program as built: every picture of the folder gets its
# table, a second make has nothing to do, SOURCE_DATE_EPOCH on make's command
# line fixes the bytes, 'make check' finds a damaged table, and a refused
# picture stops make without leaving a table.
#
#   makefile_rule_test.sh PROGRAM DOCUMENT SAMPLES
set -eu
program=$1
document=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
samples=$(cd "$3" && pwd)

if ! command -v make > /dev/null; then
    echo "Skipped: make is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The block between the line "```make" and the next "```".
sed -n '/^```make$/,/^```$/{/^```/d;p}' "$document" > "$work/Makefile"
[ -s "$work/Makefile" ] || fail "no make block in $document"
grep -q "$(printf '^\t')" "$work/Makefile" || fail "the recipe lines of the rule do not begin with a tab"

mkdir "$work/pictures"
cp "$samples/logo.bmp" "$samples/gradient.bmp" "$samples/icon.bmp" "$work/pictures/"
cd "$work"
run_make() {
    make --no-print-directory ORVANTIX="$program" "$@" > make.out 2>&1
}

run_make SOURCE_DATE_EPOCH=1709802302 || { cat make.out; fail "make did not convert the pictures"; }
for picture in logo gradient icon; do
    [ -f "pictures/$picture.bmp_16.txt" ] || fail "no table for $picture.bmp"
done
"$program" convert --stamp 2024-03-07T09:05:02 -o expected.txt pictures/gradient.bmp
cmp -s expected.txt pictures/gradient.bmp_16.txt ||
    fail "SOURCE_DATE_EPOCH given to make did not fix the stamp of the table"

make -q ORVANTIX="$program" || fail "a second make would convert again"
run_make check || { cat make.out; fail "make check failed on whole tables"; }
grep -q "gradient.bmp_16.txt: whole, format 1 (words), 176 x 132, 46466 bytes" make.out ||
    { cat make.out; fail "make check did not read the tables"; }

# One data line cut short: the table is damaged, make check says where.
sed '6s/, [0-9]*%\r$/\r/' pictures/icon.bmp_16.txt > damaged.txt
cmp -s damaged.txt pictures/icon.bmp_16.txt && fail "the test did not damage the table"
cp damaged.txt pictures/icon.bmp_16.txt
if run_make check; then cat make.out; fail "make check passed a damaged table"; fi
grep -q "^pictures/icon.bmp_16.txt:6: 7 entries" make.out || { cat make.out; fail "no line for the damage"; }

# A picture the program refuses stops make, and no table is left for it.
cp "$samples/eight-bit.bmp" pictures/
if run_make; then cat make.out; fail "make went on after a refused picture"; fi
grep -q "orvantix: pictures/eight-bit.bmp: 8Bit Bitmap - you can only use 24Bit Bitmaps" make.out ||
    { cat make.out; fail "the refusal was not shown"; }
[ ! -e pictures/eight-bit.bmp_16.txt ] || fail "a table was left for the refused picture"
echo "The Makefile rule of $document works as shown"
