#!/usr/bin/env bash
# Renders the start of every level (just after the tap to play) for the README's level list.
#   scripts/level-shots.sh [OUT]        (default docs/levels/; RUNNER=path overrides build/ci/runner)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-docs/levels}
RUNNER=${RUNNER:-build/ci/runner}
mkdir -p "$OUT"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
n=$(ls assets/levels/level*.json | wc -l)
for ((i = 1; i <= n; i++)); do
  profile=$(mktemp -d)
  "$RUNNER" --seed 3 --profile "$profile" --screen 360x780 --script scripts/review/level-start.txt \
    --pref currentLevel=$((i - 1)) --screenshot "$OUT/level$i.png" >/dev/null
  rm -rf "$profile"
done
echo "level-shots: $n levels in $OUT"
