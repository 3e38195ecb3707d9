#!/usr/bin/env bash
# The same seed must play the same game with every compiler (the browser build is compiled by clang):
# builds only the runner with clang and checks that its traces equal the gcc build's byte for byte, over
# autopilot runs of several seeds, levels and frame rates, and that the physics world ends each level in the
# same state (the --physics-hash line: every body's position and velocity; a trace can stay identical while
# bodies drift apart).
#   bash scripts/determinism.sh [GCC_RUNNER]     (default build/ci/runner, which scripts/test.sh builds)
set -euo pipefail
cd "$(dirname "$0")/.."
gcc_runner=${1:-build/ci/runner}
[ -x "$gcc_runner" ] || { echo "determinism: no gcc runner at $gcc_runner (run scripts/test.sh first)"; exit 2; }
bash scripts/install-deps.sh clang
launch=()
if command -v ccache >/dev/null; then launch=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake --preset clang "${launch[@]}" >/dev/null
cmake --build --preset clang --target runner -j"${JOBS:-$(nproc)}" >/dev/null
clang_runner=build/clang/runner

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0
fail=0
check() {  # name, then the runner's arguments
  local name=$1
  shift
  for which in gcc clang; do
    local bin=$gcc_runner
    [ "$which" = clang ] && bin=$clang_runner
    rm -rf "$work/profile-$which"
    "$bin" --headless --clock 2026-12-23T10:00:00+01:00 --profile "$work/profile-$which" \
      --trace "$work/$name.$which.jsonl" --physics-hash "$work/$name.$which.physics" "$@" >"$work/$name.$which.out" 2>&1 || true
  done
  runs=$((runs + 1))
  if ! cmp -s "$work/$name.gcc.jsonl" "$work/$name.clang.jsonl"; then
    echo "determinism: $name differs between gcc and clang:"
    diff "$work/$name.gcc.jsonl" "$work/$name.clang.jsonl" | head -n 10 || true
    fail=1
  elif [ ! -s "$work/$name.gcc.jsonl" ]; then
    echo "determinism: $name wrote no trace"
    fail=1
  elif ! cmp -s "$work/$name.gcc.physics" "$work/$name.clang.physics"; then
    echo "determinism: $name: the physics state at a level end differs between gcc and clang:"
    diff "$work/$name.gcc.physics" "$work/$name.clang.physics" | head -n 10 || true
    fail=1
  elif [ "$name" != "${name#win}" ] || [ "$name" != "${name#lose}" ]; then
    # Every autopilot run ends levels: a run without a level-end line checked no physics at all.
    if [ ! -s "$work/$name.gcc.physics" ]; then
      echo "determinism: $name wrote no physics state"
      fail=1
    fi
  fi
}
check win-seed1 --autopilot win --levels 3 --seed 1
check win-seed7 --autopilot win --levels 3 --seed 7
check win-seed42-120fps --autopilot win --levels 2 --seed 42 --fps 120
check lose-seed5 --autopilot lose --levels 2 --seed 5
# Where a shattered pane's splinters fly: every random draw of a break shows in their positions.
cat >"$work/glass.txt" <<'SCRIPT'
wait 0.5
call Levels/Level1/Quiz1/Window0/Glass BreakablePane Break @Materials/Answer0
wait 0.4
inspect "Glass splinter 0"
inspect "Glass splinter 7"
inspect "Glass splinter 15"
SCRIPT
check glass-seed9 --script "$work/glass.txt" --seed 9
[ "$fail" = 0 ] || exit 1
echo "determinism: $runs runs, gcc and clang traces and physics states identical"
