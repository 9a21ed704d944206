#!/usr/bin/env bash
# Checks the built manual page: mandoc's linter finds nothing to report, man
# renders it without a warning, and both renderers name the program and its
# version in the page's header and footer, not a generic system manual.
#
# Usage: check_page.sh PAGE VERSION
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 PAGE VERSION" >&2; exit 2; }
page=$1
version=$2
failed=0
fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# -W style: every warning and style hint, but not the conventions of an
# operating system's own base pages, which this page is not part of.
lint=$(mandoc -T lint -W style "$page" 2>&1) || fail "mandoc -T lint exited with status $?"
[[ -z $lint ]] || fail "mandoc -T lint reports: $lint"
grep -q '@[A-Z_]*@' "$page" && fail "the page still holds a placeholder: $(grep -o '@[A-Z_]*@' "$page" | head -n 1)"

check_frame() {
    local renderer=$1 text=$2 header footer
    header=$(grep -m 1 . <<<"$text")
    footer=$(grep . <<<"$text" | tail -n 1)
    [[ $header == "ORVANTIX(1) "*" ORVANTIX(1)" ]] || fail "$renderer: the header is '$header'"
    [[ $footer == *"orvantix $version"* ]] || fail "$renderer: the footer is '$footer'"
    [[ "$header $footer" != *BSD* ]] || fail "$renderer: the header or footer names BSD: '$header' / '$footer'"
}

rendered=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"${TMPDIR:-/tmp}/orvantix-man.$$") ||
    fail "man -l exited with status $?"
warnings=$(cat "${TMPDIR:-/tmp}/orvantix-man.$$")
rm -f "${TMPDIR:-/tmp}/orvantix-man.$$"
[[ -z $warnings ]] || fail "man -l warns: $warnings"
check_frame man "$rendered"
header=$(grep -m 1 . <<<"$rendered")
[[ $header == *"orvantix $version"* ]] || fail "man: the header does not name 'orvantix $version': '$header'"

check_frame mandoc "$(mandoc -T ascii "$page" | col -bx)"

[[ $failed -eq 0 ]] && echo "the manual page of orvantix $version is clean"
exit $failed
