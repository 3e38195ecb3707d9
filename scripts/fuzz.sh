#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short time (default 20 s).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bash scripts/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
for target in build/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  cp tests/fuzz/corpus/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  log=$(mktemp)
  if ! "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log"
    rm -rf "$corpus" "$log"
    exit 1
  fi
  tail -n 1 "$log"
  rm -rf "$corpus" "$log"
done
