#!/usr/bin/env bash
# Builds, with emscripten, the libraries the web build links statically and
# that emscripten has no download-free copy of: zlib, Ogg and Vorbis (the
# Vorbis module's libvorbisfile). Sources come only from the configured Debian
# mirror through `apt-get source` (packaging/debsrc.sh: deb-src entries
# derived from the machine's own apt source files, a private apt state). Each
# library is named by its upstream version; the newest Debian revision of it
# whose files the mirror has is taken.
#
# Usage: packaging/web/deps.sh <cache-dir>
# Installs static libraries into <cache-dir>/prefix; a library already built
# (its stamp in <cache-dir>/stamps names the Debian version used) is not built
# again while that version has the upstream version asked for.
set -euo pipefail

CACHE=$(realpath -m "${1:?usage: deps.sh <cache-dir>}")
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../tools/web/env.sh"
export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}"
PREFIX=$CACHE/prefix
STAMPS=$CACHE/stamps
SRC=$CACHE/src
JOBS=${NIGHTJAR_JOBS:-2}
source "$HERE/../debsrc.sh"

# name, source package, upstream version
DEPS=(
  "zlib|zlib|1.2.13.dfsg"
  "ogg|libogg|1.3.5"
  "vorbis|libvorbis|1.3.7"
)

mkdir -p "$PREFIX" "$STAMPS" "$SRC"
stamp_ok() { debsrc_built "$STAMPS/$1" "$2"; }

need_any=0
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name _ upstream <<<"$dep"
  stamp_ok "$name" "$upstream" || need_any=1
done
if ((need_any == 0)); then
  echo "web dependencies: cached in $CACHE"
  exit 0
fi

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

debsrc_prepare "$CACHE/apt"
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name pkg upstream <<<"$dep"
  stamp_ok "$name" "$upstream" && continue
  version=$(debsrc_fetch_newest "$pkg" "$upstream" "$SRC/$pkg")
  echo "web dependencies: $pkg $version"
  : > "$CACHE/$name.log"
  "build_$name" "$SRC/$pkg/tree"
  rm -rf "$SRC/$pkg"
  echo "$version" > "$STAMPS/$name"
done
echo "web dependencies: built in $CACHE"
