#!/usr/bin/env bash
# The README's animated capture: a few seconds of the autopilot's first level, drawn a tenth of a second
# apart at a small phone size and put together as a looping animated WebP.
#   scripts/capture.sh [OUT]        (default docs/screenshots/run.webp; RUNNER=path overrides build/ci/runner)
# Needs img2webp, which it installs when it is missing (bash scripts/install-deps.sh capture).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-docs/screenshots/run.webp}
RUNNER=${RUNNER:-build/ci/runner}
START=${START:-1.2}    # seconds into the run: just before the first gate
FRAMES=${FRAMES:-45}   # a tenth of a second each
SIZE=${SIZE:-360x780}
JOBS=${JOBS:-4}
command -v img2webp >/dev/null || bash scripts/install-deps.sh capture
[ -x "$RUNNER" ] || { echo "capture: no runner at $RUNNER (build it first)" >&2; exit 2; }
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # frame number: one run of the autopilot (seed 3, a fresh profile) shot at its last frame
  local i=$1 t profile
  t=$(awk -v s="$START" -v i="$i" 'BEGIN { printf "%.2f", s + i / 10 }')
  profile=$(mktemp -d)
  "$RUNNER" --seed 3 --profile "$profile" --screen "$SIZE" --autopilot win --seconds "$t" \
    --screenshot "$work/$(printf '%03d' "$i").png" >/dev/null 2>&1
  rm -rf "$profile"
}
export -f shot
export RUNNER START SIZE work
seq 0 $((FRAMES - 1)) | xargs -P "$JOBS" -I{} bash -c 'shot {}'
args=(-loop 0 -lossy -q 45 -m 6 -d 100)
for f in "$work"/*.png; do args+=("$f"); done
mkdir -p "$(dirname "$OUT")"
img2webp "${args[@]}" -o "$OUT" >/dev/null 2>&1
echo "capture: $FRAMES frames into $OUT ($(du -k "$OUT" | cut -f1) KB)"
