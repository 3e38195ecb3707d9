#!/usr/bin/env bash
# The suite's first test: a fresh folder of test homes. The old one is moved aside before it is removed,
# so a process of an earlier run still writing into it (a test killed at its timeout leaves its child
# behind) cannot make the removal fail and with it every test of this run.
set -u
root=$1
if [ -e "$root" ]; then
  old="$root.old.$$"
  mv "$root" "$old" || exit 1
  rm -rf "$old" 2>/dev/null || true
fi
rm -rf "$root".old.* 2>/dev/null || true
exit 0
