#!/usr/bin/env bash
# Builds the benchmarks in Release (the "bench" preset, build/bench) and runs
# them all: the conversion and the browser on the console model, then the real
# program in a pseudo-terminal. Prints the medians; the full results, every
# repetition included, go to build/bench/results/ as JSON.
#
#   tools/run_benchmarks.sh                 everything (a few minutes)
#   tools/run_benchmarks.sh --quick         one repetition of each figure
#   tools/run_benchmarks.sh --filter REGEX  only the benchmarks whose name matches
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
repetitions=5
filter=.

while [[ $# -gt 0 ]]; do
    case $1 in
        --quick) repetitions=1 ;;
        --filter)
            [[ $# -ge 2 ]] || { echo "run_benchmarks.sh: --filter needs a pattern" >&2; exit 2; }
            filter=$2
            shift
            ;;
        *) echo "run_benchmarks.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
    shift
done

cd "$root"
cmake --preset bench > /dev/null
cmake --build --preset bench --target model_bench terminal_bench orvantix
mkdir -p "$build/results"

echo
echo "Machine: $(nproc) cores, $(uname -sr)"
echo "Scratch: disk $(stat -f -c %T "$build/bench/scratch"), memory $(stat -f -c %T /dev/shm)"

# Medians of the repetitions, and the growth fits; the console output of
# Google Benchmark otherwise also lists mean, deviation and variation.
show_figures() {
    if [[ $repetitions -gt 1 ]]; then
        grep -E '^(Benchmark|-{10,})|_median|_BigO|ERROR' || true
    else
        grep -vE '^(\*\*\*WARNING|CPU Caches|  L[123]|Run on|Load Average|[0-9-]{10}T)' || true
    fi
}

echo
echo "== Conversion and browser on the console model (times per run or redraw)"
"$build/bench/model_bench" \
    --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_out="$build/results/model_bench.json" --benchmark_out_format=json \
    2>&1 | show_figures

# Each of these takes its own samples (keys, starts, conversions) and reports
# their median as median_ms or median_bytes, so one repetition is enough.
echo
echo "== The program in a pseudo-terminal (median_ms, median_bytes: medians of the samples)"
"$build/bench/terminal_bench" \
    --benchmark_filter="$filter" \
    --benchmark_out="$build/results/terminal_bench.json" --benchmark_out_format=json \
    2>&1 | grep -vE '^(\*\*\*WARNING|CPU Caches|  L[123]|Run on|Load Average|[0-9-]{10}T)' || true

echo
echo "Results: $build/results/"
