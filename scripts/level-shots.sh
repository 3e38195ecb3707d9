#!/usr/bin/env bash
# Renders one picture of each world for the README's level list: a level of the world, a moment into its run
# (the autopilot playing to win), where the world's own piece is in view.
#   scripts/level-shots.sh [OUT]        (default docs/levels/; RUNNER=path overrides build/ci/runner)
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-docs/levels}
RUNNER=${RUNNER:-build/ci/runner}
mkdir -p "$OUT"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
# world, level number, seconds into the run
SHOTS="town 1 1.0
autumn 6 0.4
campus 11 0.8
winter 16 4.6
canyon 23 5.5
beach 27 5.0
city 32 4.0
blossom 40 2.4"
# The game plays the level files in the order of their numbers (docs/content.md): the stored level is an index.
mapfile -t files < <(ls assets/levels/ | grep -E '^level[0-9]+\.json$' | sort -V)
n=0
while read -r world level seconds; do
  index=-1
  for i in "${!files[@]}"; do
    [[ ${files[$i]} == "level$level.json" ]] && index=$i
  done
  if ((index < 0)); then
    echo "level-shots: no assets/levels/level$level.json for the $world picture" >&2
    exit 1
  fi
  profile=$(mktemp -d)
  "$RUNNER" --seed 3 --profile "$profile" --screen 360x780 --autopilot win --pref currentLevel=$index \
    --seconds "$seconds" --screenshot "$OUT/$world.png" >/dev/null
  rm -rf "$profile"
  n=$((n + 1))
done <<<"$SHOTS"
echo "level-shots: $n worlds in $OUT"
