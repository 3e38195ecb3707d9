#!/usr/bin/env bash
# Runs one test program with a HOME and XDG_DATA_HOME of its own under ROOT, so no test can reach the
# user's profile or settings. A home the test left something in stays behind, named after the test, for
# the suite's last check; an empty one is removed.
# Usage: isolated.sh ROOT PROGRAM [ARGS...]
set -u
root=$1
shift
mkdir -p "$root"
dir=$(mktemp -d "$root/test-XXXXXX")
mkdir -p "$dir/home" "$dir/data"
printf '%s\n' "$*" >"$dir.command"
HOME="$dir/home" XDG_DATA_HOME="$dir/data" "$@"
status=$?
if [ -z "$(find "$dir" -mindepth 2 -print -quit)" ]; then
  rm -rf "$dir" "$dir.command"
fi
exit $status
