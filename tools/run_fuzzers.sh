#!/usr/bin/env bash
# Builds the libFuzzer targets (CMake preset "fuzz", clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each of them for a bounded time, all
# at once. Every target first replays its kept regression inputs, then fuzzes
# from the shared bitmap corpus (when it exists), hand-made seeds, the
# regressions and what earlier runs found. Exits non-zero when any target
# fails: a crash, a sanitizer report, a broken property, a time-out.
#
# Usage: tools/run_fuzzers.sh [SECONDS] [TARGET...]
#   SECONDS  fuzzing time of each target, default 30
#   TARGET   header, conversion, keys, text, table, picture (default: all six)
# Environment:
#   ORVANTIX_FUZZ_BUILD_DIR  build directory, default build/fuzz
#   ORVANTIX_CORPUS_DIR      bitmap corpus, default ../shared/corpus
#   ORVANTIX_FUZZ_FORK       worker processes per target (libFuzzer -fork), default 1
# What a run finds stays in <build>/fuzz/artifacts/<target>/, the logs in
# <build>/fuzz/logs/, the growing corpus in <build>/fuzz/corpus/<target>/.

set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(header conversion keys text table picture)
case $seconds in
    '' | *[!0-9]*)
        echo "run_fuzzers: SECONDS must be a whole number, not '$seconds'" >&2
        exit 2
        ;;
esac
for t in "${targets[@]}"; do
    case $t in
        header | conversion | keys | text | table | picture) ;;
        *)
            echo "run_fuzzers: unknown target '$t' (header, conversion, keys, text, table, picture)" >&2
            exit 2
            ;;
    esac
done

build=${ORVANTIX_FUZZ_BUILD_DIR:-build/fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
corpus=${ORVANTIX_CORPUS_DIR:-$root/../shared/corpus}
fork=${ORVANTIX_FUZZ_FORK:-1}

echo "run_fuzzers: building in $build"
mkdir -p "$build"
cmake --preset fuzz -B "$build" > "$build/configure.log" 2>&1 || {
    cat "$build/configure.log" >&2
    exit 1
}
cmake --build "$build" --target fuzzers -j "$(nproc)"

out=$build/fuzz
seeds=$out/seeds
"$root/fuzz/corpus_seeds.sh" "$seeds" "$corpus"

# Temporary files of the conversions go to memory when it can take them: the
# data files are synced to disk, which would slow the fuzzing down.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

max_len() {
    case $1 in
        header) echo 512 ;;
        conversion) echo 70000 ;;  # the largest picture, 176 x 132, with its header
        keys) echo 4096 ;;
        text) echo 4400 ;;  # a name of up to 255 bytes and a long directory
        table) echo 65536 ;;  # long tables come from the writer inside the target
        picture) echo 262144 ;;  # room for a PNG's data to inflate beyond its size
    esac
}

# The picture target's limits are those every input must keep in the program
# (1 s and 64 MiB), widened for the sanitizers' own time and memory.
time_limit() {
    case $1 in
        picture) echo 5 ;;
        *) echo 20 ;;
    esac
}
rss_limit() {
    case $1 in
        picture) echo 512 ;;
        *) echo 2048 ;;
    esac
}

# Replays the regression inputs, then fuzzes; the status is libFuzzer's.
run_target() {
    local t=$1
    local binary=$out/fuzz_$t
    local kept=$root/fuzz/regressions/$t
    local log=$out/logs/$t.log
    mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
    local regressions=() corpora=("$out/corpus/$t" "$seeds/$t")
    if [ -d "$kept" ]; then
        corpora+=("$kept")
        while IFS= read -r -d '' f; do regressions+=("$f"); done \
            < <(find "$kept" -type f ! -name '.*' -print0 | sort -z)
    fi
    {
        if [ ${#regressions[@]} -gt 0 ]; then
            echo "== replaying ${#regressions[@]} regression inputs"
            "$binary" -artifact_prefix="$out/artifacts/$t/" "${regressions[@]}" || return $?
        fi
        echo "== fuzzing for $seconds s"
        local extra=()
        [ "$fork" -gt 1 ] && extra+=(-fork="$fork")
        "$binary" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout="$(time_limit "$t")" \
            -rss_limit_mb="$(rss_limit "$t")" -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" \
            "${extra[@]}" "${corpora[@]}"
    } > "$log" 2>&1
}

mkdir -p "$out/logs"
declare -A pids
for t in "${targets[@]}"; do
    run_target "$t" &
    pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
    status=0
    wait "${pids[$t]}" || status=$?
    # The highest "#N" status line: inputs run, in one process or over all forks.
    runs=$(awk '/^#[0-9]+/ { n = substr($1, 2); sub(/:$/, "", n); if (n + 0 > m) m = n + 0 }
                END { print m + 0 }' "$out/logs/$t.log")
    if [ "$status" -eq 0 ]; then
        echo "run_fuzzers: $t: passed, $runs inputs in $seconds s"
    else
        failed=1
        echo "run_fuzzers: $t: FAILED (status $status), see $out/logs/$t.log" >&2
        grep -h -m3 -E 'PROPERTY FAILED|ERROR: |runtime error|Test unit written' "$out/logs/$t.log" >&2 || true
    fi
done
exit "$failed"
