#!/usr/bin/env bash
# The suite's last test: every test ran with its own HOME and XDG_DATA_HOME (isolated.sh); none may have
# left anything there. Lists what was left and by which test.
set -u
root=$1
left=0
for cmd in "$root"/test-*.command; do
  [ -e "$cmd" ] || continue
  dir=${cmd%.command}
  echo "left in a test's home by: $(cat "$cmd")"
  (cd "$dir" && find . -mindepth 2 | sed 's/^/  /')
  left=1
done
[ $left -eq 0 ] && echo "no test wrote into its HOME or XDG_DATA_HOME"
exit $left
