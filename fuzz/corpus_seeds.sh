#!/bin/sh
# Fills <seed-dir>/<target>/ with starting inputs for the fuzz targets:
#   header, conversion: every .bmp of the shared bitmap corpus, when it exists;
#   keys:  terminal key sequences (two leading bytes choose the chunking);
#   text:  names (first byte: the name's length) followed by a directory;
#   table: the three tables of a 2 x 1 picture, and byte strings below 8 that the
#          target turns into tables of its own.
# Usage: corpus_seeds.sh <seed-dir> [<bitmap-corpus-dir>]
# The corpus files are copied into the seed directory of the build only.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 <seed-dir> [<bitmap-corpus-dir>]" >&2
    exit 2
fi
seeds=$1
corpus=${2:-}

mkdir -p "$seeds/header" "$seeds/conversion" "$seeds/keys" "$seeds/text" "$seeds/table"

if [ -n "$corpus" ] && [ -d "$corpus" ]; then
    # Flattened names (b_shortfile.bmp), so files of the same name in two
    # folders do not overwrite each other.
    find "$corpus" -type f -name '*.bmp' | while read -r file; do
        flat=$(printf '%s' "${file#"$corpus"/}" | tr '/' '_')
        cp "$file" "$seeds/header/$flat"
        cp "$file" "$seeds/conversion/$flat"
    done
    echo "seeded header and conversion from $corpus"
else
    echo "no bitmap corpus at '${corpus}': header and conversion start from regressions only"
fi

key() {  # key <name> <printf format>
    printf "$2" > "$seeds/keys/$1"
}
key up '\000\000\033[A'
key up-ss3 '\001\000\033OA'
key up-shift '\002\000\033[1;2A'
key up-rxvt '\003\000\033[a'
key up-ss3-modifier '\004\000\033O2A'
key arrows-split '\005\001\033[A\033[B\033OA\033OB\033[1;5A\033[1;3B'
key lone-esc '\006\000\033'
key esc-esc '\007\000\033\033'
key alt-x '\010\000\033x\033\033[A'
key keypad '\011\000\033Op\033Oq\033Oy\033Oj\033OM'
key digits '\012\000123456789\033[5~\033[24~\033[1;5P'
key paste '\013\000\033[200~12\033[A34\033[201~5'
key mouse '\014\000\033[M !!\033[<0;10;20M\033[A'
key utf8 '\015\000\303\244\342\202\254\360\237\230\200\300\257\355\240\200'
key broken '\016\000\033[1;2\033[\033O\033[?1;2c\033[1;2;3;4;5A'
key long-params '\017\000\033[1111111111111111111111111111111111111111;2A'
key linux-f '\020\000\033[[A\033[[E\033\033[[B'

name() {  # name <file> <printf format of name> <printf format of directory>
    n=$(printf "$2" | wc -c)
    { printf "\\$(printf '%03o' "$n")"; printf "$2"; printf "$3"; } > "$seeds/text/$1"
}
name plain 'logo.bmp' '/home/user/pictures'
name umlaut 'Bild \303\244\303\266\303\274.bmp' '/home/j\303\274rgen/Bilder'
name controls 'a\033[31mb\007c\rd\ne\tf\177g.bmp' '/tmp/x\033]0;title\007'
name c1 'a\302\233b\302\205c\302\237.bmp' '/tmp/c1'
name invalid 'a\377\376\300\257\355\240\200\364\220\200\200\342\202.bmp' '/tmp/\342'
name wide 'wide\344\270\255\346\226\207\360\237\230\200.bmp' '/srv/\344\270\255'
name long "$(printf '%0200d' 0).bmp" "/$(printf '%080d' 0)/$(printf '%030d' 0)/dir"
name split-char 'ab\342' '\202\254cd/\342\202\254'
name nul 'a\000b.bmp' '/x\000y'
echo "seeded keys and text"

rule="'#################################################################################"
table() {  # table <file> <resolution line> <data line> [<layout line>]
    {
        printf '%s\r\n' "$rule" "bildname:     'originalname: logo.bmp" "$2"
        [ $# -lt 4 ] || printf '%s\r\n' "$4"
        printf '%s\r\n' "" "data 2, 1" "$3" "'End of Bitmap" "$rule"
    } > "$seeds/table/$1"
}
table words "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: 2x1" "data 63488%, 65535%"
table bytes "'Konvertiertes Bitmap - Aufloesung: 2x1" "data 248, 0, 255, 255"
table runs "'In RLE Konvertiertes Bitmap - Aufloesung: 2x1" "data 248, 0, 0, 255, 255, 0" \
    "'Datenformat: HighByte, LowByte, Run Count"
for n in 0 1 2 3 4 5 6 7; do
    printf "\\00$n%s" "$(printf '%08d' $((n * 7919)))" > "$seeds/table/made-$n"
done
echo "seeded table"
