#!/usr/bin/env bash
# The pinned goldens: for a few fixed runs, the line --physics-hash writes at each level end (the hash of the
# physics world's bodies and of the trace so far), one file per run in tests/goldens/.
#   bash scripts/goldens.sh [RUNNER]           rewrites the files (default build/ci/runner)
#   bash scripts/goldens.sh --check [RUNNER]   compares a fresh run with each file; exit 1 on a difference
# Rewrite them only for a change that plays differently on purpose, in a commit of its own that says why.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
runner=${1:-build/ci/runner}
[ -x "$runner" ] || { echo "goldens: no runner at $runner (build it first)"; exit 2; }
dir=tests/goldens
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
golden() {  # name, then the runner's arguments after the fixed ones
  local name=$1
  shift
  local args=(--headless --clock 2026-12-23T10:00:00+01:00 "$@")
  local out="$work/$name.txt"
  {
    echo "# runner ${args[*]}"
    "$runner" "${args[@]}" --profile "$work/profile-$name" --trace "$work/$name.jsonl" --physics-hash - 2>"$work/$name.err" |
      grep '^end ' || true
  } >"$out"
  if ! grep -q '^end ' "$out"; then
    echo "goldens: $name: no level ended"
    sed -n 1,10p "$work/$name.err"
    fail=1
  elif [ "$check" = 1 ]; then
    if ! cmp -s "$out" "$dir/$name.txt"; then
      echo "goldens: $name plays differently from $dir/$name.txt:"
      diff "$dir/$name.txt" "$out" || true
      fail=1
    fi
  else
    cp "$out" "$dir/$name.txt"
  fi
}
golden win-seed1 --autopilot win --levels 3 --seed 1
golden win-seed42-120fps --autopilot win --levels 2 --seed 42 --fps 120
golden lose-seed5 --autopilot lose --levels 2 --seed 5
golden scripted-seed3 --script "$dir/scripted.script" --seed 3
if [ "$fail" = 1 ]; then
  [ "$check" = 1 ] && echo "goldens: a deliberate change of play rewrites them: bash scripts/goldens.sh"
  exit 1
fi
if [ "$check" = 1 ]; then echo "goldens: 4 runs as pinned"; else echo "goldens: rewrote 4 files in $dir"; fi
