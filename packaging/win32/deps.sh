#!/usr/bin/env bash
# Cross-builds, for 32-bit Windows, the libraries the Windows package ships
# beside the program and that Debian packages no mingw build of: SDL2 (the
# window-manager module), Ogg and Vorbis (the Vorbis module) and openal-soft
# (OpenAL32.dll). Sources come only from the configured Debian mirror through
# `apt-get source` (packaging/debsrc.sh: deb-src entries derived from the
# machine's own apt source files, a private apt state). Each library is
# named by its upstream version; the newest Debian revision of it in the
# suites' Sources indexes is taken, so a point release on the archive does
# not stop the build. openal-soft is the one exception to "this machine's
# suites": its own suite's source files are missing from the mirror, so the
# upstream tarball of the next release's package is taken, checked against
# that suite's Sources index.
#
# Usage: packaging/win32/deps.sh <cache-dir>
# Installs into <cache-dir>/prefix; a library already built (its stamp in
# <cache-dir>/stamps names the Debian version used) is not built again while
# that version has the upstream version asked for.
set -euo pipefail

CACHE=$(realpath -m "${1:?usage: deps.sh <cache-dir>}")
HERE=$(cd "$(dirname "$0")" && pwd)
TOOLCHAIN=$(realpath "$HERE/../../cmake/mingw-w64-i686.cmake")
PREFIX=$CACHE/prefix
STAMPS=$CACHE/stamps
SRC=$CACHE/src
JOBS=${NIGHTJAR_JOBS:-2}
source "$HERE/../debsrc.sh"

# name, suite ("" = this machine's), source package, upstream version
DEPS=(
  "sdl2||libsdl2|2.26.5+dfsg"
  "ogg||libogg|1.3.5"
  "vorbis||libvorbis|1.3.7"
  "openal|trixie|openal-soft|1.24.2"
)

mkdir -p "$PREFIX" "$STAMPS" "$SRC"
export NIGHTJAR_WIN32_PREFIX=$PREFIX

stamp_ok() { debsrc_built "$STAMPS/$1" "$2"; }

need_any=0
extra_suites=()
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name suite _ upstream <<<"$dep"
  [[ -n "$suite" ]] && extra_suites+=("$suite")
  stamp_ok "$name" "$upstream" || need_any=1
done
if ((need_any == 0)); then
  echo "win32 dependencies: cached in $CACHE"
  exit 0
fi

cmake_build() { # cmake_build <name> <source-dir> [cmake options...]
  local name=$1 srcdir=$2; shift 2
  local build=$CACHE/build/$name
  rm -rf "$build"
  cmake -S "$srcdir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" "$@" >"$CACHE/$name.log" 2>&1 \
    || { tail -30 "$CACHE/$name.log" >&2; exit 1; }
  cmake --build "$build" -j"$JOBS" >>"$CACHE/$name.log" 2>&1 \
    && cmake --install "$build" >>"$CACHE/$name.log" 2>&1 \
    || { tail -30 "$CACHE/$name.log" >&2; exit 1; }
}

build_sdl2() {
  cmake_build sdl2 "$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
}
build_ogg() {
  # The LIBRARY line names the DLL "ogg.dll" while CMake builds libogg.dll.
  sed -i '/^LIBRARY/d' "$1"/win32/*.def
  cmake_build ogg "$1" -DBUILD_SHARED_LIBS=ON -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}
build_vorbis() {
  sed -i '/^LIBRARY/d' "$1"/win32/*.def
  cmake_build vorbis "$1" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF
}
build_openal() {
  cmake_build openal "$1" -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
    -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF \
    -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF -DALSOFT_EMBED_HRTF_DATA=OFF \
    -DALSOFT_BACKEND_PIPEWIRE=OFF -DALSOFT_BACKEND_PULSEAUDIO=OFF -DALSOFT_BACKEND_JACK=OFF \
    -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_BACKEND_SDL2=OFF -DALSOFT_BACKEND_SDL3=OFF \
    -DALSOFT_BACKEND_OBOE=OFF -DALSOFT_BACKEND_OPENSL=OFF -DALSOFT_BACKEND_COREAUDIO=OFF \
    -DALSOFT_BACKEND_DSOUND=ON -DALSOFT_BACKEND_WAVE=ON -DALSOFT_BUILD_IMPORT_LIB=OFF \
    -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON
}

debsrc_prepare "$CACHE/apt" "${extra_suites[@]}"
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name suite pkg upstream <<<"$dep"
  stamp_ok "$name" "$upstream" && continue
  version=$(debsrc_newest "$pkg" "$upstream" ${suite:+"$suite"})
  if [[ -z "$version" ]]; then
    echo "deps.sh: no $pkg $upstream in the Sources indexes of ${suite:-the configured suites}" >&2
    exit 1
  fi
  echo "win32 dependencies: $pkg $version"
  if [[ -n "$suite" ]]; then
    debsrc_fetch_orig "$pkg" "$version" "$suite" "$SRC/$pkg"
  else
    debsrc_fetch "$pkg" "$version" "$SRC/$pkg"
  fi
  "build_$name" "$SRC/$pkg/tree"
  rm -rf "$CACHE/build/$name" "$SRC/$pkg"
  echo "$version" > "$STAMPS/$name"
done
echo "win32 dependencies: built in $CACHE"
