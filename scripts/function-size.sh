#!/usr/bin/env bash
# No function over 100 lines or 40 branches, outside the parsers of a fixed grammar (the command line's, the
# script's and the replay file's: each a list of cases by nature, one for each option, command or line kind of
# its grammar, read best whole beside the grammar's description): clang-tidy's readability-function-size over
# our sources.
#   bash scripts/function-size.sh [BUILD_DIR]   (default build/ci, which must hold compile_commands.json)
# Prints each function over a limit and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
[ -f "$build/compile_commands.json" ] || { echo "function-size: no $build/compile_commands.json (configure with cmake --preset ci first)"; exit 2; }
command -v run-clang-tidy >/dev/null || bash scripts/install-deps.sh tidy
allowed='parseOptions|parseScript|parseReplay'  # the grammar parsers (README, docs/replays.md)
checks='-*,readability-function-size'
config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 100}, {key: readability-function-size.BranchThreshold, value: 40}]}'
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Our sources only (the game's and the engine's, the runner's); tests and benchmarks are left to judgement.
# (run-clang-tidy colours its output whatever it writes to: the colours are taken out.)
run-clang-tidy -quiet -p "$build" -j "${JOBS:-4}" -checks="$checks" -config="$config" "$(pwd)/src/" 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g' >"$out" || true
found=$(grep -E "warning: function '.*' exceeds recommended size/complexity thresholds" "$out" |
  sed -E "s#^$(pwd)/##; s#: warning: function '([^']*)'.*#: \1#" | grep -Ev ": ($allowed)$" | sort -u || true)
if [ -n "$found" ]; then
  echo "function-size: over 100 lines or 40 branches:"
  while IFS= read -r line; do
    file=${line%%:*}
    fn=${line##*: }
    detail=$(grep -A3 -F "function '$fn' exceeds" "$out" | grep -E "note: [0-9]+ (lines|branches)" | sed -E 's#.*note: ##' | sort -u | tr '\n' ';' || true)
    echo "  $line  ($detail)"
  done <<<"$found"
  echo "function-size: $(printf '%s\n' "$found" | wc -l) functions"
  exit 1
fi
echo "function-size: every function within 100 lines and 40 branches"
