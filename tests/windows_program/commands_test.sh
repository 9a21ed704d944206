#!/bin/sh
# The commands of the real program as a user types them, checked against the
# bytes the Linux build writes (kept in KEPT): a table or a picture sent to
# standard output, names outside ASCII, paths longer than 260 characters and,
# on Windows, what cmd hands the program.
#
#   commands_test.sh SAMPLES KEPT -- PROGRAM              the Linux build
#   commands_test.sh SAMPLES KEPT --wine WINE_RUN EXE     the Windows build under wine
#
# Every case runs in a fresh scratch directory; each failure is named, and the
# status is the count of failures (0 when all passed).
set -u

samples=$(cd "$1" && pwd)
kept=$(cd "$2" && pwd)
shift 2
wine_run=
program=
case "$1" in
  --) program=$2 ;;
  --wine) wine_run=$2; program=$3 ;;
  *) echo "usage: $0 SAMPLES KEPT -- PROGRAM | SAMPLES KEPT --wine WINE_RUN EXE" >&2; exit 2 ;;
esac
export LC_ALL=C.UTF-8
stamp=2024-03-07T09:05:02
failures=0
sep=/
[ -n "$wine_run" ] && sep='\'
# The program's own path as cmd names it: wine sees the Unix root as drive Z:.
exe_in_cmd=$(printf 'Z:%s' "$program" | tr / '\\')

fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# The program itself, its standard streams those of this script.
run() {
  if [ -n "$wine_run" ]; then "$wine_run" "$program" "$@"; else "$program" "$@"; fi
}

# A command line for cmd /c, the program named first: cmd, not this shell,
# does the redirections. Nothing in it is quoted (wine would escape the
# quotes for cmd), so its names hold no blanks.
in_cmd() {
  "$wine_run" cmd /c "$exe_in_cmd $*"
}

# Whether two files hold the same bytes; names the difference when not.
same_bytes() {
  if ! cmp -s "$1" "$2"; then
    fail "$3: $(wc -c <"$1") bytes where the Linux build writes $(wc -c <"$2")"
    return 1
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fresh() {
  rm -rf "$scratch/case"
  mkdir "$scratch/case"
  cd "$scratch/case" || exit 2
  cp "$samples/checker.bmp" "$kept/ten.bmp" "$kept/ten.bmp_16.txt" .
}

# ---- standard output carries the bytes as they are ------------------------------
fresh
for format in words bytes rle; do
  run convert --stamp $stamp -f $format -o - checker.bmp >out.txt
  same_bytes out.txt "$kept/checker.bmp.$format.txt" "convert -f $format -o -"
done
run decode -o - ten.bmp_16.txt >out.bmp
same_bytes out.bmp "$kept/ten.bmp_16.bmp" "decode -o -"
run check out.txt || fail "check of a table that convert -o - wrote"

if [ -n "$wine_run" ]; then
  fresh
  in_cmd "convert --stamp $stamp -o - checker.bmp > t.txt"
  same_bytes t.txt "$kept/checker.bmp.words.txt" "cmd: convert -o - > t.txt"
  in_cmd "check t.txt" >/dev/null || fail "cmd: check t.txt"
  in_cmd "decode -o - ten.bmp_16.txt > t.bmp"
  same_bytes t.bmp "$kept/ten.bmp_16.bmp" "cmd: decode -o - > t.bmp"
fi

# ---- names outside ASCII, in folders of such names ------------------------------
fresh
mkdir "Bilder_Größe"
for picture in "Größe.bmp" "Ж.bmp" "€uro.bmp" "Bilder_Größe${sep}in.bmp"; do
  cp checker.bmp "$(printf '%s' "$picture" | tr '\\' /)"
  if [ -n "$wine_run" ]; then
    in_cmd "convert --stamp $stamp $picture" || fail "cmd: convert $picture"
  else
    run convert --stamp $stamp "$picture" || fail "convert $picture"
  fi
  [ -f "$(printf '%s' "$picture" | tr '\\' /)_16.txt" ] || fail "no table of $picture"
  run check "${picture}_16.txt" || fail "check ${picture}_16.txt"
  run decode -o "${picture}.decoded.bmp" "${picture}_16.txt" || fail "decode ${picture}_16.txt"
done
if [ -n "$wine_run" ]; then
  # The folder is entered: the program then stops only at a standard input that is no console.
  in_cmd "Bilder_Größe" </dev/null >/dev/null 2>err.txt
  grep -q "must be a console" err.txt || fail "orvantix Bilder_Größe: $(cat err.txt)"
fi

# ---- patterns, which cmd hands over as typed ---------------------------------------
if [ -n "$wine_run" ]; then
  fresh
  mkdir Bilder
  for name in b.bmp A.BMP c.bmp x.bmpold name.bmp. Bilder/z.bmp Bilder/y.bmp; do cp checker.bmp "$name"; done
  in_cmd "convert -f 3 --stamp $stamp *.bmp" || fail "cmd: convert -f 3 *.bmp"
  same_bytes checker.bmp_RLE.txt "$kept/checker.bmp.rle.txt" "cmd: the table of checker.bmp from *.bmp"
  for picture in A.BMP b.bmp c.bmp ten.bmp; do
    [ -f "${picture}_RLE.txt" ] || fail "cmd: convert -f 3 *.bmp made no table of $picture"
  done
  for picture in x.bmpold name.bmp. Bilder/y.bmp; do
    [ -f "${picture}_RLE.txt" ] && fail "cmd: convert -f 3 *.bmp made a table of $picture"
  done
  in_cmd "convert -o - Bilder\\?.bmp" >/dev/null 2>err.txt
  status=$?
  [ $status -eq 2 ] || fail "cmd: convert -o - of two names: status $status"
  grep -qF -- "--output takes one picture, not 2" err.txt || fail "cmd: convert -o - of two names: $(cat err.txt)"
  in_cmd "check -v *_RLE.txt" >out.txt || fail "cmd: check *_RLE.txt"
  [ "$(grep -c 'RLE.txt: whole, format 3' out.txt)" = 5 ] || fail "cmd: check *_RLE.txt: $(cat out.txt)"
  in_cmd "convert -v Bilder\\*.bmp" 2>err.txt || fail "cmd: convert Bilder\\*.bmp"
  [ "$(grep -o '^orvantix: [^:]*' err.txt | tr '\n' ' ')" = \
    "orvantix: Bilder\\y.bmp orvantix: Bilder\\z.bmp orvantix: 2 of 2 pictures written, 0 refused, 0 failed " ] ||
    fail "cmd: convert -v Bilder\\*.bmp: $(cat err.txt)"
  in_cmd "convert *.gif" 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "cmd: convert *.gif: status $status"
  [ "$(cat err.txt)" = "orvantix: no picture matches *.gif" ] || fail "cmd: convert *.gif: $(cat err.txt)"
  in_cmd "check *.tab c.bmp_RLE.txt" 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "cmd: check *.tab c.bmp_RLE.txt: status $status"
  [ "$(cat err.txt)" = "orvantix: no table matches *.tab" ] || fail "cmd: check *.tab: $(cat err.txt)"
fi

# ---- device names are no destinations --------------------------------------------
if [ -n "$wine_run" ]; then
  fresh
  for device in NUL nul.txt CON con.bmp_16.txt Aux PRN.bmp COM1 lpt9.txt; do
    in_cmd "convert -o $device checker.bmp" 2>err.txt
    status=$?
    [ $status -eq 1 ] || fail "convert -o $device: status $status"
    grep -q "not written: the name is a device, not a file; no table was written (to write to standard output: -o -; to discard it: -o - > NUL)" err.txt ||
      fail "convert -o $device: $(cat err.txt)"
    in_cmd "decode -o $device ten.bmp_16.txt" 2>err.txt
    status=$?
    [ $status -eq 1 ] || fail "decode -o $device: status $status"
    grep -q "the name is a device, not a file; $device was not made (to write to standard output" err.txt ||
      fail "decode -o $device: $(cat err.txt)"
  done
  left=$(ls -A | tr '\n' ' ')
  [ "$left" = "checker.bmp err.txt ten.bmp ten.bmp_16.txt " ] || fail "files left by devices: $left"
  in_cmd "convert -o - checker.bmp > NUL" || fail "cmd: convert -o - > NUL"
  in_cmd "decode -o - ten.bmp_16.txt > nul" || fail "cmd: decode -o - > nul"
fi

# ---- why a table was not written, in the words of every system --------------------
fresh
# says_why DESTINATION TEXT: convert -o DESTINATION fails with status 1 and TEXT.
says_why() {
  run convert -o "$1" checker.bmp 2>err.txt
  status=$?
  [ $status -eq 1 ] || fail "convert -o $1: status $status"
  grep -qF "orvantix: checker.bmp: not written: $2; " err.txt || fail "convert -o $1: $(cat err.txt)"
}
name256=$(printf '%0256d' 0)
says_why "$name256.txt" "the name is too long for the file system"
# A picture of 250 characters has a table of 257.
cp checker.bmp "$(printf '%0250d' 0)"
run convert "$(printf '%0250d' 0)" 2>err.txt
grep -qF "not written: the name is too long for the file system; no table was written" err.txt ||
  fail "convert of a picture of 250 characters: $(cat err.txt)"
says_why "no-such-folder${sep}t.txt" "the directory does not exist"
run convert -o "$(printf '%0251d' 0)" checker.bmp || fail "a name of 251 characters"
if [ -n "$wine_run" ]; then
  for name in 'a?b.txt' 'a*b.txt' 'a<b.txt' 'a|b.txt' 'a"b.txt' 'x.txt.' 'x.txt '; do
    says_why "$name" "the name is not allowed by the file system"
  done
  says_why 'Q:\t.txt' "the directory does not exist"
  cp checker.bmp kept.txt
  "$wine_run" cmd /c attrib +r kept.txt
  says_why kept.txt "the file is write-protected"
  cmp -s kept.txt checker.bmp || fail "a write-protected table was changed"
fi
left=$(ls -A | tr '\n' ' ')
[ "$left" = "$(printf '%0250d' 0) $(printf '%0251d' 0) checker.bmp err.txt $( [ -n "$wine_run" ] && echo 'kept.txt ')ten.bmp ten.bmp_16.txt " ] ||
  fail "files left by refused names: $left"

# ---- paths longer than 260 characters -------------------------------------------
fresh
long=
for part in 1 2 3 4 5; do
  long="${long}folder-$part-of-a-path-longer-than-any-path-of-two-hundred-and-sixty$sep"
done
mkdir -p "$(printf '%s' "$long" | tr '\\' /)"
cp checker.bmp "$(printf '%s' "$long" | tr '\\' /)checker.bmp"
run convert --stamp $stamp "${long}checker.bmp" || fail "convert of a path of ${#long} characters"
same_bytes "$(printf '%s' "$long" | tr '\\' /)checker.bmp_16.txt" "$kept/checker.bmp.words.txt" \
  "the table at a path of ${#long} characters"
run check "${long}checker.bmp_16.txt" || fail "check of a path of ${#long} characters"

echo "$failures failures"
exit $((failures > 0))
