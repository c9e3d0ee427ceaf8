#!/usr/bin/env bash
# Builds the optimised game and benchmarks, runs them and prints the table of figures against their goals
# (bench/benchmark_table.sh; the real game and the render benchmark run under Xvfb). Arguments go to dt_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRUMTOPPLE_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
./bench/benchmark_table.sh build "$@"
