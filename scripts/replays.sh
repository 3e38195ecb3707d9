#!/usr/bin/env bash
# The replay corpus (tests/replays/): headless recordings of every level won and lost by the autopilot and
# of a scripted run, each with the level-end lines of --physics-hash (the physics world's bodies and the
# trace so far) beside it. A replay plays only on the content it was recorded on, so every change of a
# scene, level or template asks for them to be recorded again:
#   bash scripts/replays.sh [RUNNER]           records them anew (default build/ci/runner)
#   bash scripts/replays.sh --check [RUNNER]   plays each back headless; its trace and level ends must be
#                                              the recorded ones, byte for byte (exit 1 otherwise)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
runner=${1:-build/ci/runner}
[ -x "$runner" ] || { echo "replays: no runner at $runner (build it first)"; exit 2; }
dir=tests/replays
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir"
runs=0
fail=0
record() {  # name, then the runner's arguments after the fixed ones
  local name=$1
  shift
  runs=$((runs + 1))
  if [ "$check" = 0 ]; then
    "$runner" --headless --clock 2026-12-23T10:00:00+01:00 --profile "$work/profile-$name" "$@" --trace "$work/$name.jsonl" \
      --record "$dir/$name.replay" --physics-hash "$work/$name.ends" >/dev/null
    grep '^end ' "$work/$name.ends" >"$dir/$name.ends" || true
    return
  fi
  local status=0
  "$runner" --headless --replay "$dir/$name.replay" --trace "$work/$name.jsonl" --physics-hash "$work/$name.ends" \
    >"$work/$name.out" 2>&1 || status=$?
  if [ "$status" = 2 ] && grep -q "recorded on content" "$work/$name.out"; then
    echo "replays: $name was recorded on other content; record the corpus again: bash scripts/replays.sh"
    fail=1
  elif [ "$status" != 0 ]; then
    echo "replays: $name does not play back as recorded (exit $status):"
    sed -n 1,5p "$work/$name.out"
    fail=1
  elif ! diff <(grep '^end ' "$work/$name.ends" || true) "$dir/$name.ends" >"$work/$name.diff"; then
    echo "replays: $name ends its levels differently:"
    head -n 6 "$work/$name.diff"
    fail=1
  fi
}
levels=$(ls assets/levels/level*.json | wc -l)
for ((i = 0; i < levels; i++)); do
  record "level$((i + 1))-win" --autopilot win --levels 1 --seed $((i + 1)) --pref currentLevel=$i
  record "level$((i + 1))-lose" --autopilot lose --levels 1 --seed $((i + 11)) --pref currentLevel=$i
done
record scripted --script tests/goldens/scripted.script --seed 3
if [ "$check" = 1 ]; then
  [ "$fail" = 0 ] || exit 1
  echo "replays: $runs replays play back as recorded"
else
  echo "replays: recorded $runs replays in $dir ($(du -cb "$dir"/*.replay | tail -1 | cut -f1) bytes)"
fi
