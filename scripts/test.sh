#!/usr/bin/env bash
# Installs what is missing, builds the tests with sanitizers and runs every test, the Xvfb ones included.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-layers.sh
./scripts/check-docs.sh
./scripts/check-format.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRUMTOPPLE_TESTS=ON -DDRUMTOPPLE_SANITIZE=ON -DDRUMTOPPLE_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)" "$@"
