#!/usr/bin/env bash
# Installs what is missing, builds the runner and the tests with warnings as errors (not the benchmarks)
# and runs the whole suite once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
launch=()
if command -v ccache >/dev/null; then launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset ci "${launch[@]}" >/dev/null
cmake --build --preset ci --target test_programs -j"$jobs"
ctest --preset ci -j"$jobs"
# The browser build, played in Chromium as a phone.
bash scripts/web.sh test
