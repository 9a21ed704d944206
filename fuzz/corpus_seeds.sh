#!/bin/sh
# Fills <seed-dir>/<target>/ with starting inputs for the fuzz targets:
#   header, conversion, picture: every .bmp of the shared bitmap corpus, when it
#          exists; picture also a PNG, a 16-bit PNG, a GIF and a progressive JPEG;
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

mkdir -p "$seeds/header" "$seeds/conversion" "$seeds/keys" "$seeds/text" "$seeds/table" \
    "$seeds/picture"

if [ -n "$corpus" ] && [ -d "$corpus" ]; then
    # Flattened names (b_shortfile.bmp), so files of the same name in two
    # folders do not overwrite each other.
    find "$corpus" -type f -name '*.bmp' | while read -r file; do
        flat=$(printf '%s' "${file#"$corpus"/}" | tr '/' '_')
        cp "$file" "$seeds/header/$flat"
        cp "$file" "$seeds/conversion/$flat"
        cp "$file" "$seeds/picture/$flat"
    done
    echo "seeded header, conversion and picture from $corpus"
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

# 2 x 2 RGBA with transparency; 3 x 1 grey of 16 bits; the 3 x 2 GIF of the
# tests; a progressive 8 x 8 JPEG of two DC scans.
printf '\211\120\116\107\015\012\032\012\000\000\000\015\111\110\104\122\000\000\000\002\000\000\000\002\010\006\000\000\000\162\266\015\044\000\000\000\026\111\104\101\124\170\332\143\370\317\300\360\037\010\033\030\100\064\047\047\347\177\000\067\061\005\227\166\121\313\176\000\000\000\000\111\105\116\104\256\102\140\202' \
    > "$seeds/picture/rgba.png"
printf '\211\120\116\107\015\012\032\012\000\000\000\015\111\110\104\122\000\000\000\003\000\000\000\001\020\000\000\000\000\156\033\227\053\000\000\000\017\111\104\101\124\170\332\143\140\140\150\140\370\377\037\000\005\004\002\177\132\373\367\247\000\000\000\000\111\105\116\104\256\102\140\202' \
    > "$seeds/picture/grey16.png"
printf 'GIF89a\003\000\002\000\201\000\000\377\000\000\000\377\000\000\000\377\377\377\377\041\371\004\001\000\000\003\000\054\000\000\000\000\003\000\002\000\000\010\010\000\001\004\020\060\100\140\100\000\073' \
    > "$seeds/picture/transparent.gif"
{
    printf '\377\330\377\333\000\103\000'
    i=0
    while [ $i -lt 64 ]; do printf '\001'; i=$((i + 1)); done
    printf '\377\302\000\013\010\000\010\000\010\001\001\021\000'
    printf '\377\304\000\024\000\001\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf '\377\332\000\010\001\001\000\000\000\000\177\377\332\000\010\001\001\000\000\000\000\177'
    printf '\377\331'
} > "$seeds/picture/progressive.jpg"
echo "seeded picture"
