#!/usr/bin/env bash
# Builds the optimised score server and measures design verification: verifications per second per core (one
# verifier, every shipped reference design) and the queue under a burst of 200 designs at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target drumtopple-scores game_levels
echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
python3 bench/scores/verify_bench.py build/server/drumtopple-scores build/game/shipped/levels "$PWD"
