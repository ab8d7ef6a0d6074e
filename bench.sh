#!/usr/bin/env bash
# Builds the engine benchmarks (optimised, no sanitizers) and runs them side by side with
# SQLite. Extra arguments go to the benchmark program (e.g. --benchmark_filter=Crc).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF \
  -DKESTRUM_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)" --target solvane_bench
build/bench/bench/solvane_bench "$@"
