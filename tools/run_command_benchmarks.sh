#!/usr/bin/env bash
# Times the commands as whole processes, as a Makefile runs them, with
# hyperfine: 'orvantix convert' of the largest picture (176 x 132) beside a
# Python script with Pillow that writes the same table (bench/pillow_convert.py;
# the bytes are compared first), 100 such pictures in one call, and 'check' and
# 'decode' of the largest table. The pictures and tables are on tmpfs
# (/dev/shm). Each figure is the median of its runs with the fastest and the
# slowest; the JSON of every run goes to build/bench/results/.
#
#   tools/run_command_benchmarks.sh            build the Release program and time it
#   tools/run_command_benchmarks.sh --no-build time build/bench/orvantix as it is
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
results="$build/results"
python=${PYTHON:-/usr/bin/python3}
runs=${ORVANTIX_BENCH_RUNS:-40}

case ${1:-} in
    "") cmake --preset bench > /dev/null && cmake --build --preset bench --target orvantix > /dev/null ;;
    --no-build) ;;
    *) echo "run_command_benchmarks.sh: unknown option '$1'" >&2; exit 2 ;;
esac
program="$build/orvantix"
[[ -x $program ]] || { echo "run_command_benchmarks.sh: no program at $program" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "Command benchmarks skipped: hyperfine is not installed"; exit 0; }
mkdir -p "$results"

scratch=$(mktemp -d /dev/shm/orvantix-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
stamp=2024-03-07T09:05:02

# 100 pictures of 176 x 132 pixels of random colours: no runs, every label
# line, the longest tables. A few plain shell lines, so no image tool is needed.
"$python" - "$scratch" << 'EOF'
import random, struct, sys
random.seed(1)
width, height = 176, 132
row = width * 3
header = b"BM" + struct.pack("<IHHI", 54 + row * height, 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, row * height, 2835, 2835, 0, 0)
for n in range(100):
    with open(f"{sys.argv[1]}/p{n:03d}.bmp", "wb") as out:
        out.write(header + random.randbytes(row * height))
EOF
largest="$scratch/p000.bmp"
for format in 1 2 3; do
    "$program" convert -f $format --stamp $stamp -o "$scratch/largest_$format.txt" "$largest"
done
table="$scratch/largest_1.txt"

echo "Date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), $(uname -sr)"
echo "Load:    $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine moves these figures)"
echo "Scratch: $(stat -f -c %T "$scratch"); $runs runs of each after 3 warm-ups"
echo

time_it() {
    local name=$1
    shift
    hyperfine --shell=none --warmup 3 --runs "$runs" --style none \
        --export-json "$results/command_$name.json" "$@" > /dev/null 2>> "$results/command_warnings.txt"
}

time_it convert_one "$program convert --stamp $stamp -o $scratch/o.txt $largest"
time_it convert_hundred "$program convert --stamp $stamp $(printf "$scratch/p%03d.bmp " $(seq 0 99))"
time_it check "$program check $table"
time_it decode "$program decode -o $scratch/decoded.bmp $table"

pillow=no
if "$python" -c 'import PIL' 2> /dev/null; then
    for format in 1 2 3; do
        "$python" "$root/bench/pillow_convert.py" --format $format --stamp $stamp -o "$scratch/pillow.txt" \
            "$largest"
        cmp -s "$scratch/pillow.txt" "$scratch/largest_$format.txt" ||
            { echo "bench/pillow_convert.py writes other bytes than convert in format $format" >&2; exit 1; }
    done
    # The two in one hyperfine run, one after the other.
    time_it pillow_vs_convert \
        "$python $root/bench/pillow_convert.py --stamp $stamp -o $scratch/pillow.txt $largest" \
        "$program convert --stamp $stamp -o $scratch/o.txt $largest"
    pillow=yes
else
    echo "The comparison with Pillow skipped: $python has no PIL (Debian's python3-pil)"
fi

python3 - "$results" $pillow << 'EOF' | tee "$results/command_line.txt"
import json, sys
results, pillow = sys.argv[1], sys.argv[2] == "yes"
def runs(name):
    return json.load(open(f"{results}/command_{name}.json"))["results"]
def row(what, r, target):
    ms = lambda s: s * 1000
    print(f"  {what:<44} {ms(r['median']):8.2f} ms  ({ms(r['min']):.2f} to {ms(r['max']):.2f})  {target}")
print("Whole processes: median (fastest to slowest)")
row("convert, one picture of 176 x 132", runs("convert_one")[0], "")
row("convert, 100 pictures of 176 x 132 in one call", runs("convert_hundred")[0], "target < 100 ms")
row("check, the table of 176 x 132", runs("check")[0], "target < 5 ms")
row("decode, the table of 176 x 132", runs("decode")[0], "target < 5 ms")
if pillow:
    reference, program = runs("pillow_vs_convert")
    print()
    print("The same table by Python with Pillow, timed in the same run:")
    row("bench/pillow_convert.py", reference, "")
    row("orvantix convert", program, "")
    print(f"  Pillow / convert: {reference['median'] / program['median']:.0f} times (medians; "
          f"{reference['min'] / program['max']:.0f} to {reference['max'] / program['min']:.0f} "
          f"at the extremes), target at least 50")
EOF
