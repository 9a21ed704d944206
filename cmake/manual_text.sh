#!/bin/sh
# Renders a manual page as plain text for Windows: mandoc's ASCII output with
# its overstrikes taken out by col, and CR LF line ends.
#   manual_text.sh MANDOC COL PAGE OUTPUT
set -e
"$1" -T ascii "$3" | "$2" -bx | sed 's/$/\r/' > "$4.new"
mv "$4.new" "$4"
