# Sourced by scripts/web.sh and scripts/bullet.sh: Debian's source packages of the libraries built from source
# (Bullet for every build, SQLite for the browser's), fetched once into build/deps/src and unpacked beside.
# apt's ordinary client fetches them, with a source list of our own kept in that folder, so the machine's apt
# configuration stays as it is.
deps="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/deps"

# fetch_sources PACKAGE...: downloads the packages' sources into $deps/src; fails when they cannot be had.
fetch_sources() {
  local suite apt="$deps/apt"
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mkdir -p "$apt/lists/partial" "$deps/src"
  echo "deb-src http://deb.debian.org/debian $suite main" >"$apt/sources.list"
  local opts=(-q -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
    -o "Dir::State::Lists=$apt/lists" -o "Debug::NoLocking=1")
  apt-get "${opts[@]}" update >/dev/null || return 1
  (cd "$deps/src" && apt-get "${opts[@]}" source --download-only "$@" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  local p
  for p in "$@"; do
    ls "$deps/src/${p}_"*.orig.tar.* >/dev/null 2>&1 || return 1
  done
}

# unpack_source PACKAGE [FOLDER]: the package's upstream source unpacked into $deps/FOLDER (default: the
# package's name), fetched first when it is not there yet; fails when it cannot be fetched.
unpack_source() {
  local package=$1 folder=${2:-$1}
  [ -f "$deps/$folder/.unpacked" ] && return 0
  ls "$deps/src/${package}_"*.orig.tar.* >/dev/null 2>&1 || fetch_sources "$package" || return 1
  local tarball
  tarball=$(ls "$deps/src/${package}_"*.orig.tar.* | grep -v -- '-www\.' | head -1)
  rm -rf "${deps:?}/$folder" && mkdir -p "$deps/$folder"
  tar -xf "$tarball" -C "$deps/$folder" --strip-components=1 || return 1
  basename "$tarball" >"$deps/$folder/.unpacked"
}
