#!/usr/bin/env bash
# Renders the review set: every screen a player meets, at five screen sizes, into one folder.
#   scripts/review-set.sh [OUT]            (default review/; RUNNER=path overrides build/ci/runner)
#   scripts/review-set.sh --readme [OUT]   the same, then the README's screenshots (docs/screenshots/) are
#                                          refreshed from it (scripts/readme-shots.sh)
# Writes OUT/<screen>-<size>.png and, beside each, the labels' and images' boxes (.json) that
# scripts/review_check.py reads; and frame sequences of the autopilot's run (a gate pass, a stage change) as
# OUT/<sequence>-<size>-<nn>.png, one a tenth of a second.
set -euo pipefail
cd "$(dirname "$0")/.."
readme=0
if [ "${1:-}" = --readme ]; then
  readme=1
  shift
fi
OUT=${1:-review}
RUNNER=${RUNNER:-build/ci/runner}
JOBS=${JOBS:-4}
mkdir -p "$OUT"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

# size and safe area (x,y,w,h from the bottom-left): a plain phone, two with a notch and a home bar, a tablet,
# a phone on its side with the notch at one end, and a short 16:9 screen both ways up.
SIZES=(
  "720x1560 0,0,720,1560"
  "1280x720 0,0,1280,720"
  "720x1280 0,0,720,1280"
  "1080x2400 0,0,1080,2320"
  "1170x2532 0,102,1170,2289"
  "1536x2048 0,0,1536,2048"
  "1920x1080 132,63,1656,1017"
)
# screen name, then the runner's extra options; each screen's script is scripts/review/<name>.txt
SCREENS=(
  "menu"
  "hud"
  "quiz"
  "block --pref currentLevel=10"
  "bridge --pref currentLevel=20"
  "water --pref currentLevel=25"
  "shop --pref totalGems=340"
  "settings"
  "chests --pref chestPercentage=90"
  "welcome --pref HealthPlayer=3 --pref OfflineTimer=-8584035940854775808 --clock 2026-12-23T12:00:00+00:00"
  "complete"
  "finish"
  "failed"
)

# Frame sequences of the autopilot's first level (seed 3): name, first frame's time, frames, at 720 x 1560.
SEQUENCES=(
  "gatepass 1.8 7"
  "stagechange 6.9 8"
)

jobs_file=$(mktemp)
trap 'rm -f "$jobs_file"' EXIT
for size in "${SIZES[@]}"; do
  read -r wh safe <<<"$size"
  for screen in "${SCREENS[@]}"; do
    read -r name extra <<<"$screen"
    echo "$name $wh $safe${extra:+ $extra}" >>"$jobs_file"  # no trailing blank: xargs -L would join lines
  done
done

for seq in "${SEQUENCES[@]}"; do
  read -r name start count <<<"$seq"
  for ((i = 0; i < count; i++)); do
    printf 'frame %s-720x1560-%02d %s\n' "$name" "$i" "$(awk -v s="$start" -v i="$i" 'BEGIN { printf "%.2f", s + i / 10 }')" >>"$jobs_file"
  done
done

render() {
  if [ "$1" = frame ]; then  # a frame of the autopilot's run: its base name and the run's time
    local base="$OUT/$2" profile
    profile=$(mktemp -d)
    if ! "$RUNNER" --seed 3 --profile "$profile" --screen 720x1560 --autopilot win --seconds "$3" \
        --screenshot "$base.png" --ui-report "$base.json" >"$base.log" 2>&1; then
      echo "review-set: frame $2 failed (see $base.log)" >&2
      rm -rf "$profile"
      return 1
    fi
    rm -rf "$profile" "$base.log"
    return 0
  fi
  local name=$1 wh=$2 safe=$3
  shift 3
  local base="$OUT/$name-$wh" profile
  profile=$(mktemp -d)
  if ! "$RUNNER" --seed 3 --profile "$profile" --screen "$wh" --safe-area "$safe" --script "scripts/review/$name.txt" \
      --screenshot "$base.png" --ui-report "$base.json" "$@" >"$base.log" 2>&1; then
    echo "review-set: $name at $wh failed (see $base.log)" >&2
    rm -rf "$profile"
    return 1
  fi
  rm -rf "$profile" "$base.log"
}
export -f render
export OUT RUNNER
# shellcheck disable=SC2016
xargs -P "$JOBS" -L 1 bash -c 'render "$@"' _ <"$jobs_file"
echo "review-set: $(ls "$OUT"/*.png | wc -l) pictures in $OUT"
[ "$readme" = 0 ] || bash scripts/readme-shots.sh copy "$OUT"
