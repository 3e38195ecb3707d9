#!/usr/bin/env bash
# Installs what is missing, builds the runner alone (no tests or benchmarks) and plays: in a window where
# a display exists, else the headless autopilot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target runner -j"${JOBS:-$(nproc)}"
exec ./build/release/runner "$@"
