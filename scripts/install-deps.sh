#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need. Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libopenal-dev libbullet-dev libsqlite3-dev zlib1g-dev
  nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core libfmt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libtweeny-dev
  vorbis-tools  # oggenc: the sounds target encodes the music
)
# Extra groups: "web" for the Emscripten build, "browser" for the browser test.
for group in "$@"; do
  case "$group" in
    # tcl: SQLite's own tools make its one-file source for the web build.
    web) packages+=(emscripten tcl) ;;
    browser) packages+=(chromium) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: unknown group '$group' (known: web, browser, fuzz)" >&2; exit 2 ;;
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
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
