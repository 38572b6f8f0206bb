#!/usr/bin/env bash
# Builds, with emscripten, the libraries the web build links statically and
# that emscripten has no download-free copy of: zlib, Ogg and Vorbis (the
# Vorbis module's libvorbisfile). Sources come only from the configured Debian
# mirror through `apt-get source`, with deb-src entries made at run time from
# the machine's own apt source file, in a private apt state that leaves the
# system's alone.
#
# Usage: packaging/web/deps.sh <cache-dir>
# Installs static libraries into <cache-dir>/prefix; a library already built
# (its stamp in <cache-dir>/stamps names the same version) is not built again.
set -euo pipefail

CACHE=$(realpath -m "${1:?usage: deps.sh <cache-dir>}")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../tools/web/env.sh"
export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
PREFIX=$CACHE/prefix
STAMPS=$CACHE/stamps
APT=$CACHE/apt
SRC=$CACHE/src
JOBS=${NIGHTJAR_JOBS:-2}
SYSTEM_SOURCES=/etc/apt/sources.list.d/debian.sources

# name, source package, version (Debian's). zlib is the release's own
# version: the mirror lacks the security suite's source files, and its one
# update changes only minizip, which is not built here.
DEPS=(
  "zlib|zlib|1:1.2.13.dfsg-1"
  "ogg|libogg|1.3.5-3"
  "vorbis|libvorbis|1.3.7-1"
)

mkdir -p "$PREFIX" "$STAMPS" "$SRC"
stamp_ok() { [[ -f "$STAMPS/$1" && "$(cat "$STAMPS/$1")" == "$2" ]]; }

need_any=0
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name _ version <<<"$dep"
  stamp_ok "$name" "$version" || need_any=1
done
if ((need_any == 0)); then
  echo "web dependencies: cached in $CACHE"
  exit 0
fi

# --- private apt state with deb-src entries ---------------------------------
# The machine's own source entries, turned into deb-src ones.
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$APT/etc"
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache"
          -o APT::Sandbox::User=root)
prepare_apt() {
  [[ -r "$SYSTEM_SOURCES" ]] || { echo "deps.sh: $SYSTEM_SOURCES not found" >&2; exit 1; }
  mkdir -p "$APT/etc" "$APT/lists/partial" "$APT/cache/archives/partial"
  sed 's/^Types:.*/Types: deb-src/' "$SYSTEM_SOURCES" > "$APT/etc/system-src.sources"
  apt-get "${apt_opts[@]}" -qq update
}
fetch() { # fetch <package> <version>: the unpacked tree in $SRC/<package>/tree
  local pkg=$1 version=$2 dir=$SRC/$1
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg=$version" &&
    dpkg-source -x --no-check ./*.dsc tree >/dev/null)
}
# -----------------------------------------------------------------------------

# run_logged <name> <command...>: the command's output in <cache>/<name>.log,
# its tail on the terminal when it fails.
run_logged() {
  local name=$1; shift
  "$@" >>"$CACHE/$name.log" 2>&1 || { tail -30 "$CACHE/$name.log" >&2; exit 1; }
}

# No shared libraries exist on the web. configure runs its test programs
# under node (emconfigure's way), whose own fetch() cannot load their .wasm;
# the sources' config.sub is too old for an emscripten --host.
export CFLAGS="-O2"
build_zlib() {
  (cd "$1" && run_logged zlib emconfigure ./configure --static --prefix="$PREFIX" &&
    run_logged zlib emmake make -j"$JOBS" libz.a && run_logged zlib emmake make install)
}
build_autoconf() { # build_autoconf <name> <tree> [configure options]
  local name=$1 tree=$2; shift 2
  (cd "$tree" && run_logged "$name" emconfigure ./configure --disable-shared --enable-static \
      --prefix="$PREFIX" "$@" &&
    run_logged "$name" emmake make -j"$JOBS" && run_logged "$name" emmake make install)
}
build_ogg() { build_autoconf ogg "$1"; }
build_vorbis() {
  # configure links a test program against libogg: the one just built.
  PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig build_autoconf vorbis "$1" --with-ogg="$PREFIX" \
    --disable-docs --disable-examples --disable-oggtest
}

prepare_apt
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name pkg version <<<"$dep"
  stamp_ok "$name" "$version" && continue
  echo "web dependencies: $pkg $version"
  : > "$CACHE/$name.log"
  fetch "$pkg" "$version"
  "build_$name" "$SRC/$pkg/tree"
  rm -rf "$SRC/$pkg"
  echo "$version" > "$STAMPS/$name"
done
echo "web dependencies: built in $CACHE"
