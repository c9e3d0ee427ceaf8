#!/usr/bin/env bash
# Builds the optimised game in build/ (the tree play.sh uses) and packs it as build/pkg/drumtopple_<version>_<arch>.deb.
# Install it with: sudo apt install ./build/pkg/drumtopple_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the package holds (the game and the score server): build/ may also be set up for the benchmarks.
cmake --build build -j"$(nproc)" --target drumtopple drumtopple-scores dist_files
rm -f build/pkg/drumtopple_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/pkg/drumtopple_*.deb
