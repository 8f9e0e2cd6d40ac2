#!/bin/sh
# Builds and runs the benchmarks under Wine in the project's private prefix:
#   sh bench/run.sh [trace|call|init|alloc]...
# ZORV_BENCH_RUNS sets the repeated runs (default 7), ZORV_BENCH_SCALE the batch sizes.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sh scripts/setup-debian.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target zorv_bench
prefix="$root/build/wineprefix"
sh scripts/wine-prefix.sh start "$prefix"
trap 'sh scripts/wine-prefix.sh stop "$prefix"' EXIT INT TERM
WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 build/bin/zorv_bench.exe "$@"
