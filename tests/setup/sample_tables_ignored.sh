#!/usr/bin/env bash
# Trying the program on samples/ writes tables beside the pictures; git ignores
# them, and the temporary of a table cut short, while the pictures and every
# other file there stay tracked. Skipped outside a git checkout.
#
# Usage: sample_tables_ignored.sh SOURCE_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
cd "$1"
if ! command -v git >/dev/null || ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "Skipped: $1 is not a git checkout"
    exit 77
fi

failed=0
ignored() { git check-ignore -q --no-index "$1"; }

# Every file git tracks under samples/ stays tracked.
while IFS= read -r tracked; do
    ignored "$tracked" && { echo "FAILED: $tracked is tracked but matches .gitignore" >&2; failed=1; }
done < <(git ls-files samples)

# The names the program gives its tables (writers/data_file_writer.h) and the
# temporary it writes first: ".<table>.<process>.<six letters>".
pictures=0
while IFS= read -r picture; do
    pictures=$((pictures + 1))
    directory=$(dirname "$picture")
    name=$(basename "$picture")
    for table in "$name"_16.txt "$name".txt "$name"_RLE.txt; do
        for candidate in "$directory/$table" "$directory/.$table.4242.AbC123"; do
            ignored "$candidate" || { echo "FAILED: $candidate would show up in git status" >&2; failed=1; }
        done
    done
done < <(git ls-files samples | grep -i '\.bmp$')
[[ $pictures -gt 0 ]] || { echo "FAILED: git tracks no picture under samples/" >&2; failed=1; }

# A text file of another name is not a table and stays visible.
ignored samples/notes.txt && { echo "FAILED: samples/notes.txt matches .gitignore" >&2; failed=1; }

[[ $failed -eq 0 ]] && echo "the tables of $pictures sample pictures are ignored, the pictures tracked"
exit $failed
