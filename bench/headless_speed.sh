#!/bin/bash
# How many times faster than real time the autopilot plays headless: the 20-level winning run at seed 7
# (fixed clock, a fresh profile each run), repeated, with the median of the CPU time (user + system).
# With perf installed it also gives the share of the run spent loading scenes (Engine::loadScene and below),
# and the figure without it.
#
#   bench/headless_speed.sh [RUNNER] [REPEATS]     (defaults: build/release/runner or build/ci/runner, 5)
#
# Pin it for steadier figures, e.g. `taskset -c 3 bench/headless_speed.sh`, and report `uptime` with it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runner="${1:-}"
if [[ -z "$runner" ]]; then
  for candidate in "$here/build/release/runner" "$here/build/ci/runner"; do
    if [[ -x "$candidate" ]]; then
      runner="$candidate"
      break
    fi
  done
fi
[[ -x "$runner" ]] || { echo "no runner built (give its path)" >&2; exit 2; }
repeats="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
args=(--headless --clock 2026-12-23T10:00:00+01:00 --autopilot win --levels 20 --seed 7)

# The game time the run covers, from its trace's last event.
"$runner" "${args[@]}" --profile "$work/profile0" --trace "$work/trace.jsonl" >/dev/null
game="$(tail -n 1 "$work/trace.jsonl" | sed -n 's/.*"time":\([0-9.]*\).*/\1/p')"

cpu=()
for ((i = 1; i <= repeats; ++i)); do
  rm -rf "$work/profile"
  /usr/bin/time -o "$work/time" -f '%U %S' "$runner" "${args[@]}" --profile "$work/profile" >/dev/null 2>&1
  cpu+=("$(tail -n 1 "$work/time" | awk '{print $1 + $2}')")
done
median="$(printf '%s\n' "${cpu[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')"
echo "game time ${game} s; CPU per run: ${cpu[*]} s; median ${median} s"
awk -v g="$game" -v c="$median" 'BEGIN {printf "x real time: %.0f\n", g / c}'

if command -v perf >/dev/null 2>&1; then
  rm -rf "$work/profile"
  if perf record -q -F 400 --call-graph dwarf,12288 -o "$work/perf.data" "$runner" "${args[@]}" --profile "$work/profile" >/dev/null 2>&1; then
    share="$(perf report -i "$work/perf.data" --children --stdio -g none --sort symbol 2>/dev/null |
      awk '/eng::Engine::loadScene/ && !seen {gsub("%", "", $1); print $1; seen = 1}')"
    if [[ -n "$share" ]]; then
      awk -v g="$game" -v c="$median" -v s="$share" \
        'BEGIN {printf "scene loading: %.1f%% of the run; x real time without it: %.0f\n", s, g / (c * (1 - s / 100))}'
    fi
  fi
fi
uptime
