#!/usr/bin/env bash
# Bullet for a desktop build, compiled from Debian's source package with the browser build's math flags
# (cmake/bullet/), so the physics computes the same bits everywhere. The desktop configure runs it (once per
# compiler: the libraries stay in OUT, and a later run only checks they are up to date):
#   bash scripts/bullet.sh CXX_COMPILER OUT
# Exits 3 when the source cannot be had (offline and never fetched): the configure then falls back to the
# system's library, with a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=$1
out=$2
# shellcheck source=scripts/debian-source.sh
. scripts/debian-source.sh
mkdir -p "$out"
# Two configures at once (a gcc and a clang build) each wait for the other's fetch and their own folder.
exec 9>"$(dirname "$out")/.bullet.lock"
flock 9
unpack_source bullet >&2 || exit 3
jobs=${JOBS:-$(nproc)}
[ "$jobs" -gt 4 ] && jobs=4
if [ ! -f "$out/build.ninja" ]; then
  launch=()
  if command -v ccache >/dev/null; then launch=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S cmake/bullet -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DBULLET_SOURCE="$deps/bullet/src" "${launch[@]}" >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
fi
# Up to date after the first time: then only ninja's check (a change of cmake/ rebuilds what it touches).
first=0
[ -f "$out/libBulletDynamics.a" ] || first=1
start=$SECONDS
[ "$first" = 0 ] || echo "bullet: compiling Bullet from Debian's source into $out (once for this compiler)" >&2
cmake --build "$out" -j"$jobs" >"$out/build.log" 2>&1 || { tail -n 30 "$out/build.log" >&2; exit 1; }
[ "$first" = 0 ] || echo "bullet: built in $((SECONDS - start)) s" >&2
