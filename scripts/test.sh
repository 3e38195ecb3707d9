#!/usr/bin/env bash
# Installs what is missing, builds the runner and the tests with warnings as errors (not the benchmarks)
# and runs the whole suite once; then builds the browser version (Emscripten, into build/web/) and plays it
# in Chromium as a phone (Playwright, Node.js 20 or newer).
#   bash scripts/test.sh            the native suite and the browser test
#   bash scripts/test.sh --native   the native suite alone: no Emscripten, Chromium or Node.js needed
set -euo pipefail
cd "$(dirname "$0")/.."
native_only=0
case "${1:-}" in
  "") ;;
  --native) native_only=1 ;;
  *) echo "usage: scripts/test.sh [--native]" >&2; exit 2 ;;
esac
if [ "$native_only" = 1 ]; then
  bash scripts/install-deps.sh
else
  # Everything up front, so a missing browser or an old Node.js stops the run before the long build.
  bash scripts/install-deps.sh web browser
fi
jobs=${JOBS:-$(nproc)}
launch=()
if command -v ccache >/dev/null; then launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset ci "${launch[@]}" >/dev/null
cmake --build --preset ci --target test_programs -j"$jobs"
ctest --preset ci -j"$jobs"
[ "$native_only" = 1 ] && exit 0
# The clang build's runner too (scripts/determinism.sh reuses it): runs recorded in the page replay on both
# desktop builds.
cmake --preset clang "${launch[@]}" >/dev/null
cmake --build --preset clang --target runner -j"$jobs"
# The browser build, played in Chromium as a phone.
DESKTOP_RUNNERS="build/ci/runner build/clang/runner" bash scripts/web.sh test
