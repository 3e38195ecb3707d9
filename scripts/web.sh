#!/usr/bin/env bash
# The browser build.
#   scripts/web.sh build   compiles the game to WebAssembly into build/web/ (index.html, runner.js, runner.wasm,
#                          runner.data, the manifest and the service worker)
#   scripts/web.sh serve   serves build/web/ on this machine (compressed, with caching headers); with --lan
#                          on the local network too, printing the address to open on a phone
#   scripts/web.sh test    builds, then plays the page in Chromium as a phone (tests/web, Playwright)
# Bullet and SQLite are compiled from their Debian source packages (scripts/debian-source.sh, as the desktop
# builds' Bullet); the sources and the built libraries stay in build/ (deps/, web-obj/), so only the first
# build pays for them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
obj="$root/build/web-obj"
out="$root/build/web"
export NODE_PATH=/usr/share/nodejs

# shellcheck source=scripts/debian-source.sh
. scripts/debian-source.sh

prepare_deps() {
  if [ -f "$deps/sqlite/sqlite3.c" ] && [ -f "$deps/bullet/.unpacked" ]; then return; fi
  echo "web: fetching the SQLite and Bullet sources"
  # Both in one go when either is missing (one index download).
  if ! ls "$deps"/src/sqlite3_*.orig.tar.* >/dev/null 2>&1 || ! ls "$deps"/src/bullet_*.orig.tar.* >/dev/null 2>&1; then
    fetch_sources sqlite3 bullet || { echo "web: the SQLite and Bullet sources cannot be fetched" >&2; exit 1; }
  fi
  unpack_source bullet
  if [ ! -f "$deps/sqlite/sqlite3.c" ]; then
    # The amalgamation (one sqlite3.c) is generated from the source tree by its own tools, on the host.
    local tree="$deps/sqlite-tree"
    unpack_source sqlite3 sqlite-tree
    (cd "$tree" && CC=gcc ./configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
    mkdir -p "$deps/sqlite"
    cp "$tree/sqlite3.c" "$tree/sqlite3.h" "$deps/sqlite/"
    rm -rf "$tree"
  fi
}

build() {
  bash scripts/install-deps.sh web
  local start=$SECONDS
  prepare_deps
  emcmake cmake -S . -B "$obj" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGAME_WEB_DEPS="$deps" -DGAME_WEB_OUT="$out" >/dev/null
  cmake --build "$obj" -j"${JOBS:-$(nproc)}"
  echo "web: built $out in $((SECONDS - start)) s"
  local raw=0 br=0
  for f in "$out"/*; do
    case "$f" in *.br | *.gz | */_headers | */sw.js) continue ;; esac
    raw=$((raw + $(stat -c %s "$f")))
    if [ -f "$f.br" ]; then br=$((br + $(stat -c %s "$f.br"))); else br=$((br + $(stat -c %s "$f"))); fi
  done
  echo "web: download $raw bytes, $br with brotli"
}

serve() {
  [ -f "$out/index.html" ] || build
  exec node scripts/web-serve.mjs serve "$out" --port "${PORT:-8080}" "$@"
}

browser_test() {
  build
  bash scripts/install-deps.sh browser
  # playwright-core drives the machine's Chromium; it downloads no browser of its own.
  [ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node --test --test-concurrency=1 tests/web/
}

case "${1:-}" in
  build) build ;;
  serve) shift; serve "$@" ;;
  test) browser_test ;;
  *) echo "usage: scripts/web.sh build|serve [--lan]|test" >&2; exit 2 ;;
esac
