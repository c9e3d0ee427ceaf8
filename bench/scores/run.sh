#!/usr/bin/env bash
# Builds the optimised score server and its load generator, then measures submissions and table views per
# second with 32 connections over loopback, on SQLite and on a throwaway PostgreSQL cluster.
# Arguments (optional): connections submissions views seconds-per-phase (default 32 20000 60000 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRUMTOPPLE_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target drumtopple-scores dt_score_bench
work=$(mktemp -d /tmp/dt_score_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
build/bench/scores/dt_score_bench build/server/drumtopple-scores "sqlite:$work/scores.db" "$@"
# PostgreSQL as a server would run it: every commit reaches the write-ahead log at once, flushed to disk
# shortly after (the same promise as the SQLite store's NORMAL sync).
DT_PG_SETTINGS="-c synchronous_commit=off" \
  tests/server/with_postgres.sh sh -c 'exec build/bench/scores/dt_score_bench build/server/drumtopple-scores "$DT_TEST_POSTGRES" "$@"' \
  bench "$@"
