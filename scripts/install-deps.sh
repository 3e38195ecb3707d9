#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need. Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libopenal-dev libsqlite3-dev zlib1g-dev
  libbullet-dev  # only when Bullet's source cannot be fetched (scripts/bullet.sh builds it from that source)
  xz-utils  # Debian's source tarballs (scripts/debian-source.sh)
  nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libtweeny-dev
  vorbis-tools  # oggenc: the sounds target encodes the music
)
# Extra groups: "web" for the Emscripten build, "browser" for the browser test (Chromium, Node.js 20 or newer),
# "clang" for the determinism check's second compiler, "fuzz" for libFuzzer, "capture" for the README's
# animated capture (scripts/capture.sh), "tidy" for the function-size check (scripts/function-size.sh).
for group in "$@"; do
  case "$group" in
    # tcl: SQLite's own tools make its one-file source for the web build.
    web) packages+=(emscripten tcl) ;;
    browser) packages+=(chromium) ;;
    clang) packages+=(clang) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    capture) packages+=(webp) ;;  # img2webp
    tidy) packages+=(clang-tidy) ;;
    *) echo "install-deps: unknown group '$group' (known: web, browser, clang, fuzz, capture, tidy)" >&2; exit 2 ;;
  esac
done

# Node.js and npm may come from elsewhere than Debian (the machines here have a newer one): only when absent.
case " $* " in
  *" web "* | *" browser "*)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test's runner (node --test with playwright-core) needs Node.js 20; Debian 12's own is 18.
case " $* " in
  *" browser "*)
    node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
    if [ "$node_major" -lt 20 ]; then
      echo "install-deps: the browser test needs Node.js 20 or newer, found $(node --version 2>/dev/null || echo none)" >&2
      echo "  (Debian 12's nodejs is 18: install a newer Node.js first, or run 'bash scripts/test.sh --native'" >&2
      echo "  for the suite without the browser)" >&2
      exit 2
    fi
    ;;
esac
