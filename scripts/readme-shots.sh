#!/usr/bin/env bash
# The README's three screenshots are pictures of the review set (scripts/review-set.sh) at 720 x 1560:
#   scripts/readme-shots.sh check OUT   says which of docs/screenshots/ differ from the review set in OUT and
#                                       by how many pixels; exit 1 when one does (CI warns, it does not fail)
#   scripts/readme-shots.sh copy OUT    puts the review set's pictures in their place
# `bash scripts/review-set.sh --readme` renders the set and copies them.
set -euo pipefail
cd "$(dirname "$0")/.."
# README picture, then the review-set picture it is
SHOTS=(
  "docs/screenshots/run.png gatepass-720x1560-06.png"  # a frame of the autopilot's run: a gate just passed, the look back
  "docs/screenshots/quiz.png quiz-720x1560.png"
  "docs/screenshots/complete.png complete-720x1560.png"
)
mode=${1:-}
out=${2:-}
[ -n "$out" ] && { [ "$mode" = check ] || [ "$mode" = copy ]; } || { echo "usage: scripts/readme-shots.sh check|copy OUT" >&2; exit 2; }
drift=0
for shot in "${SHOTS[@]}"; do
  read -r readme fresh <<<"$shot"
  [ -f "$out/$fresh" ] || { echo "readme-shots: no $fresh in $out" >&2; exit 2; }
  if [ "$mode" = copy ]; then
    cp "$out/$fresh" "$readme"
    echo "readme-shots: $readme from $fresh"
  elif ! cmp -s "$readme" "$out/$fresh"; then
    # The same pixels may be written as other bytes: only a picture that looks different has drifted.
    status=0
    said=$(python3 scripts/picture_diff.py "$readme" "$out/$fresh" 2>&1) || status=$?
    if [ "$status" != 0 ]; then
      echo "readme-shots: $readme is not the review set's $fresh: $said"
      drift=1
    fi
  fi
done
if [ "$mode" = check ] && [ "$drift" = 1 ]; then
  echo "readme-shots: refresh them with: bash scripts/review-set.sh --readme"
  exit 1
fi
exit 0
