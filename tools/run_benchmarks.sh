#!/usr/bin/env bash
# Builds the benchmarks in Release (the "bench" preset, build/bench) and runs
# them all: the conversion and the browser on the console model, the real
# program in a pseudo-terminal, and the instruction counts of one conversion
# under callgrind. Every time figure is the median of its samples with the
# quartiles, beside the reference taken in turn with it in the same run (the
# limit program, `ls -f`, a scandir and sort). The full results go to
# build/bench/results/ as JSON and text.
#
# The run prints its own duration at the end. On 2 cores (taskset -c 0,1),
# the build up to date, full runs took 1 min 32 s to 1 min 38 s on an idle
# machine and 2 min 4 s to 2 min 31 s on a shared one; the first run in a
# fresh build directory also builds the benchmarks and makes the directories
# of many files, which took it to 2 min 13 s idle and 3 min 54 s shared.
#
#   tools/run_benchmarks.sh                 everything
#   tools/run_benchmarks.sh --filter REGEX  only the benchmarks whose name matches,
#                                          letter case not counting
#   tools/run_benchmarks.sh --no-counts     without the callgrind counts
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
filter=.
counts=yes

while [[ $# -gt 0 ]]; do
    case $1 in
        --filter)
            [[ $# -ge 2 ]] || { echo "run_benchmarks.sh: --filter needs a pattern" >&2; exit 2; }
            filter=$2
            shift
            ;;
        --no-counts) counts=no ;;
        *) echo "run_benchmarks.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
    shift
done

started=$(date +%s)
cd "$root"
cmake --preset bench > /dev/null
cmake --build --preset bench --target model_bench terminal_bench instruction_count orvantix \
    > /dev/null
results="$build/results"
mkdir -p "$results"

echo "Date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc --all) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), $(nproc) of them for this run, $(uname -sr)"
echo "Scratch: disk $(stat -f -c %T "$build/bench/scratch"), memory $(stat -f -c %T /dev/shm)"
echo "Load:    $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# Each program runs the benchmarks the filter names, letter case not counting;
# a program with none of them is skipped, so it leaves no results to read.
ran=()
for bench in model_bench terminal_bench; do
    rm -f "$results/$bench.json" "$results/$bench.txt"
    selected=$("$build/bench/$bench" --benchmark_list_tests |
        python3 "$root/tools/bench_select.py" "$filter") || exit 2
    if [[ -z $selected ]]; then
        echo "$bench: no benchmark matches '$filter'"
        continue
    fi
    "$build/bench/$bench" --benchmark_filter="$selected" \
        --benchmark_out="$results/$bench.json" --benchmark_out_format=json > "$results/$bench.txt" 2>&1 ||
        { cat "$results/$bench.txt" >&2; exit 1; }
    ran+=("$results/$bench.json")
done
if [[ ${#ran[@]} -gt 0 ]]; then
    python3 "$root/tools/bench_summary.py" "${ran[@]}" | tee "$results/summary.txt"
else
    echo "No benchmark matches '$filter'" | tee "$results/summary.txt"
fi

finish() {
    local seconds=$(($(date +%s) - started))
    echo
    echo "Duration: $((seconds / 60)) min $((seconds % 60)) s" | tee "$results/duration.txt"
}
trap finish EXIT

[[ $counts == yes ]] || exit 0
if ! command -v valgrind > /dev/null; then
    echo "Instruction counts skipped: valgrind is not installed"
    exit 0
fi
# Instructions per pixel of one conversion of the largest picture (176 x 132)
# and the fixed cost of a 1 x 1 picture, counted by callgrind: the figure no
# other load on the machine can move.
# Prints the instructions counted in one conversion; 0 when it failed.
count() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
        "$build/bench/instruction_count" "$@" > /dev/null 2>&1 || { rm -f "$out"; echo 0; return; }
    sed -n 's/^totals: //p' "$out"
    rm -f "$out"
}
echo "Instructions (callgrind)           core/px  limit/px  core:limit  run/px  run:core  core 1x1"
pixels=$((176 * 132))
counted=$(mktemp -d)
for kind in random smooth; do
    for format in 1 2 3; do
        # Two counts at a time: the counts do not depend on the machine's load.
        count core $format $kind > "$counted/core" &
        count limit $format $kind > "$counted/limit"
        wait
        count run $format $kind > "$counted/run" &
        count core $format $kind 1 1 > "$counted/small"
        wait
        awk -v k=$kind -v f=$format -v c="$(cat "$counted/core")" -v l="$(cat "$counted/limit")" \
            -v r="$(cat "$counted/run")" -v s="$(cat "$counted/small")" -v p=$pixels \
            'BEGIN { printf "  format %d, %-6s                  %7.0f  %8.0f  %10.2f  %6.0f  %8.2f  %8d\n",
                     f, k, c / p, l / p, c / l, r / p, r / c, s }'
    done
done | tee "$results/instructions.txt"
rm -rf "$counted"
