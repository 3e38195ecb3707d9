#!/usr/bin/env bash
# Installs what is missing, builds the runner alone (no tests or benchmarks) and plays: in a window where
# a display exists, else the headless autopilot.
# The runner starts in the caller's folder, so paths in the arguments mean what they would to the runner.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target runner -j"${JOBS:-$(nproc)}"
cd "$caller"
exec "$root/build/release/runner" "$@"
