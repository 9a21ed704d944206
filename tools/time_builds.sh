#!/usr/bin/env bash
# Times the conversion and the browser on the console model in the Linux build
# and in the Windows build under wine, in turn, on the same disk: both builds
# are Release builds (build/bench and build/windows), both run model_timing
# (bench/model_timing.cpp). Each round runs the Linux figures and then the
# Windows ones; every line is the median of its samples with the quartiles.
#
# Usage: tools/time_builds.sh [ROUNDS] [SAMPLES]     (3 rounds of 100 samples)
# Needs the package groups bench and windows (tools/install_packages.sh bench windows).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
samples=${2:-100}
scratch=$PWD/build/timing
mkdir -p "$scratch"

cmake --preset bench >/dev/null
cmake --build --preset bench --target model_timing >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows --target model_timing >/dev/null
build/windows/wine-run --start-server

echo "Date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)), $(uname -sr)"
echo "Wine:    $(wine --version 2>/dev/null || echo unknown)"
echo "Scratch: $scratch ($(stat -f -c %T "$scratch"))"
for round in $(seq 1 "$rounds"); do
  echo "== Round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "-- Linux"
  build/bench/model_timing "$scratch" "$samples"
  echo "-- Windows under wine"
  build/windows/wine-run build/windows/model_timing.exe "$scratch" "$samples"
done
build/windows/wine-run --stop-server
