#!/usr/bin/env bash
# Drives the real program in an 80 x 25 tmux pane through the browser, a
# sub-directory, a refusal, the menu with an entry that is not available, one
# conversion in each format and Esc, and compares every screen (text and
# colours) and every table with the ones kept beside this script. The same
# script runs the POSIX build and the Windows build (under wine), so both
# show the same screens and write the same bytes. The pauses of the refusal,
# the message and the results are ended, once their screen has been seen, by
# Left, a key that no screen acts on: the next screen reads and drops it. The
# half-second echo of a menu digit runs its course: a key that came only
# after it would end the result's pause before that screen was seen.
#
# Usage: run_session.sh [--update] SAMPLES EXPECTED -- PROGRAM [ARG...]
#   SAMPLES   the sample pictures (samples/ of the source tree)
#   EXPECTED  the kept screens and tables; --update writes them anew
# Exit status: 0 when all match, 1 when any differs, 77 when tmux is missing.

set -euo pipefail

update=false
if [[ "${1:-}" == "--update" ]]; then
  update=true
  shift
fi
[[ $# -ge 4 && "$3" == "--" ]] || { echo "usage: $0 [--update] SAMPLES EXPECTED -- PROGRAM [ARG...]" >&2; exit 2; }
samples=$(realpath "$1")
expected=$(realpath -m "$2")
shift 3
# The pane starts in the workspace: a program named by a relative path is
# found from here.
program=("$@")
[[ "${program[0]}" == */* ]] && program[0]=$(realpath "${program[0]}")

if ! command -v tmux >/dev/null; then
  echo "Skipped: tmux is not installed (Debian package tmux)"
  exit 77
fi

work=$(mktemp -d /tmp/oe.XXXXXX)
socket="orvantix-session-$$"
captures="$work.captures"
mkdir -p "$captures"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work" "$captures" "$work.status"
}
trap cleanup EXIT

cp -r "$samples"/. "$work"/

# The program's own screen, in the pane's first 25 rows.
capture() { tmux -L "$socket" capture-pane -p -e -t session; }
plain() { tmux -L "$socket" capture-pane -p -t session; }
keys() { tmux -L "$socket" send-keys -t session "$@"; }

# Waits until the pane shows text (a fixed string) and then until the screen
# has stayed the same for a moment, so a frame is never taken half drawn.
wait_for() {
  local text=$1 deadline=$((SECONDS + 60)) last="" now
  until plain | grep -qF -- "$text"; do
    if ((SECONDS > deadline)) || [[ -s "$work.status" ]]; then
      echo "timed out waiting for: $text" >&2
      plain >&2
      return 1
    fi
    sleep 0.1
  done
  for _ in $(seq 1 50); do
    now=$(capture)
    [[ "$now" == "$last" ]] && break
    last=$now
    sleep 0.2
  done
}

# Waits until the pane no longer shows text (a fixed string): the screen that
# showed it has been replaced.
wait_gone() {
  local text=$1 deadline=$((SECONDS + 60))
  while plain | grep -qF -- "$text"; do
    if ((SECONDS > deadline)) || [[ -s "$work.status" ]]; then
      echo "timed out waiting for the end of: $text" >&2
      plain >&2
      return 1
    fi
    sleep 0.05
  done
}

# Ends the pause of the screen that shows text, and waits for what follows.
end_pause() {
  keys Left
  wait_gone "$1"
}

# The result of a conversion, kept as name; its pause ended.
conversion_result() {
  wait_for "!!! Done !!!"
  save "$1"
  end_pause "!!! Done !!!"
}

# A screen as both builds show it: the workspace path (with a drive letter
# and backslashes on Windows) becomes WORK, and blanks on a row that holds it
# collapse, since the row's centring depends on the path's length.
normalise() {
  sed -e 's|\\|/|g' -e "s|[A-Z]:$work|WORK|g" -e "s|$work|WORK|g" |
    sed -e '/WORK/s/  */ /g'
}

save() { capture | normalise >"$captures/$1.screen"; }

tmux -L "$socket" -f /dev/null new-session -d -s session -x 80 -y 25 -c "$work" \
  "$(printf '%q ' "${program[@]}"); echo \$? >'$work.status'; sleep 600"

wait_for "Choose sourcefile"
save 01-browser
# The entries: ".", "..", more, checker, eight-bit, gradient, icon, logo, too-large.
keys Down Down Enter
wait_for "stripes.bmp"
save 02-sub-directory
keys Down Enter
wait_for "checker.bmp"
# Back at "." of the parent: down to eight-bit.bmp.
keys Down Down Down Down Enter
wait_for "8Bit Bitmap"
save 03-refusal
end_pause "8Bit Bitmap"
wait_for "Choose sourcefile"
keys Up Enter
wait_for "Please choose a number"
save 04-menu
keys 4
wait_for "not available"
save 05-not-available
end_pause "not available"
wait_for "Please choose a number"
keys 1
conversion_result 06-done-words
wait_for "Choose sourcefile"
save 07-browser-after-conversion
keys Down Down Enter
wait_for "Please choose a number"
keys 2
conversion_result 08-done-bytes
wait_for "Choose sourcefile"
keys Down Enter
wait_for "Please choose a number"
keys 3
conversion_result 09-done-run-length
wait_for "Choose sourcefile"
keys Up Enter
wait_for "Please choose a number"
keys Escape
wait_for "Choose sourcefile"
save 10-browser-after-escape
keys Escape
for _ in $(seq 1 100); do
  [[ -s "$work.status" ]] && break
  sleep 0.1
done
echo "exit status $(cat "$work.status" 2>/dev/null || echo none)" >"$captures/11-exit.status"

# The tables, with the moment of their making (the labels' first 14 digits
# and the header's date and time) masked.
for table in checker.bmp_16.txt gradient.bmp.txt icon.bmp_RLE.txt; do
  if [[ -f "$work/$table" ]]; then
    sed -E 's/[0-9]{14}/STAMP/g; s/[0-9]{2}-[0-9]{2}-[0-9]{4}/DATE/g; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/g' \
      "$work/$table" >"$captures/$table"
  else
    echo "missing" >"$captures/$table"
  fi
done

if $update; then
  mkdir -p "$expected"
  cp "$captures"/* "$expected"/
  echo "Wrote $(ls "$captures" | wc -l) screens and tables to $expected"
  exit 0
fi
status=0
for file in "$expected"/*; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$captures/$name"; then
    echo "DIFFERS: $name" >&2
    diff <(sed -n l "$file") <(sed -n l "$captures/$name") >&2 || true
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "All $(ls "$expected" | wc -l) screens and tables match"
exit $status
