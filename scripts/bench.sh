#!/usr/bin/env bash
# Builds the optimised game and benchmarks, and prints the table of figures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRUMTOPPLE_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
./build/bench/dt_bench "$@"
