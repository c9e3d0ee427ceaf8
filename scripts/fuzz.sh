#!/usr/bin/env bash
# Builds the libFuzzer target for damaged level records with clang (in build-fuzz) and runs it, seeded with
# the eleven level files, for the given number of seconds (default 300). Needs clang-14 and
# libclang-rt-14-dev (scripts/install-deps.sh --fuzz installs them). Not part of the test run.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
command -v clang++-14 >/dev/null || { echo "fuzz.sh: clang++-14 is missing: scripts/install-deps.sh --fuzz" >&2; exit 1; }
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRUMTOPPLE_SANITIZE=ON -DDRUMTOPPLE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target level_fuzz
# Absolute paths: the target works inside a copy of the game folder.
out=$(pwd)/build-fuzz
corpus=$out/corpus
mkdir -p "$corpus" "$out/finds"
cp -n "$out"/game/levels/*.lvl "$corpus"/ 2>/dev/null || true
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec "$out"/fuzz/level_fuzz -max_total_time="$seconds" -max_len=6392 -print_final_stats=1 \
  -artifact_prefix="$out"/finds/ "$corpus"
