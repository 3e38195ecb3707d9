#!/usr/bin/env bash
# Builds the fuzz targets with clang (the libraries under test instrumented too) and runs each for a short
# time (default 20 s) from its seed corpus: tests/fuzz/corpus-<target>/, else tests/fuzz/corpus/, with the
# dictionary tests/fuzz/<target>.dict where there is one. Targets named after the time run alone:
#   bash scripts/fuzz.sh 120 fuzz_scene_loader
# Ends with one line per target and exits non-zero when any target found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
bash scripts/install-deps.sh fuzz
launch=()
if command -v ccache >/dev/null; then launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset fuzz "${launch[@]}" >/dev/null
# Only the harnesses and what they link: the runner and the tools are not fuzzed.
targets=()
if [ $# -gt 0 ]; then
  targets=("$@")
else
  for src in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build --preset fuzz --target "${targets[@]}" -j"${JOBS:-$(nproc)}" >/dev/null
results=()
failed=0
for name in "${targets[@]}"; do
  target=build/fuzz/$name
  [ -x "$target" ] || continue
  seeds=tests/fuzz/corpus-$name
  [ -d "$seeds" ] || seeds=tests/fuzz/corpus
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  log=$(mktemp)
  echo "fuzz: $name for ${seconds}s"
  if "$target" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 "$corpus" >"$log" 2>&1; then
    # libFuzzer's last line: "Done N runs in S second(s)"; the coverage figure is on the line before.
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    results+=("fuzz: $name passed ($(tail -n 1 "$log" | sed 's/^Done //'), ${cov:-cov: ?})")
  else
    tail -n 40 "$log"
    results+=("fuzz: $name FAILED (see the output above)")
    failed=1
  fi
  rm -rf "$corpus" "$log"
done
printf '%s\n' "${results[@]}"
exit $failed
