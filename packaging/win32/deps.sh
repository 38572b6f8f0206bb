#!/usr/bin/env bash
# Cross-builds, for 32-bit Windows, the libraries the Windows package ships
# beside the program and that Debian packages no mingw build of: SDL2 (the
# window-manager module), Ogg and Vorbis (the Vorbis module) and openal-soft
# (OpenAL32.dll). Sources come only from the configured Debian mirror through
# `apt-get source`, with deb-src entries made at run time from the machine's
# own apt source file, in a private apt state that leaves the system's alone.
# openal-soft is the one exception to "this machine's suite": its own suite's
# source files are missing from the mirror, so the upstream tarball of the
# next release's package is taken, checked against that suite's Sources index.
#
# Usage: packaging/win32/deps.sh <cache-dir>
# Installs into <cache-dir>/prefix; a library already built (its stamp in
# <cache-dir>/stamps names the same version) is not built again.
set -euo pipefail

CACHE=$(realpath -m "${1:?usage: deps.sh <cache-dir>}")
HERE=$(cd "$(dirname "$0")" && pwd)
TOOLCHAIN=$(realpath "$HERE/../../cmake/mingw-w64-i686.cmake")
PREFIX=$CACHE/prefix
STAMPS=$CACHE/stamps
APT=$CACHE/apt
SRC=$CACHE/src
JOBS=${NIGHTJAR_JOBS:-2}
SYSTEM_SOURCES=/etc/apt/sources.list.d/debian.sources

# name, suite ("" = this machine's), source package, version (Debian's)
DEPS=(
  "sdl2||libsdl2|2.26.5+dfsg-1"
  "ogg||libogg|1.3.5-3"
  "vorbis||libvorbis|1.3.7-1"
  "openal|trixie|openal-soft|1:1.24.2-1"
)

mkdir -p "$PREFIX" "$STAMPS" "$SRC"
export NIGHTJAR_WIN32_PREFIX=$PREFIX

stamp_ok() { [[ -f "$STAMPS/$1" && "$(cat "$STAMPS/$1")" == "$2" ]]; }

need_any=0
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name _ _ version <<<"$dep"
  stamp_ok "$name" "$version" || need_any=1
done
if ((need_any == 0)); then
  echo "win32 dependencies: cached in $CACHE"
  exit 0
fi

# --- private apt state with deb-src entries ---------------------------------
first_field() { awk -v key="$1:" '$1 == key { print $2; exit }' "$SYSTEM_SOURCES"; }
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$APT/etc"
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache"
          -o APT::Sandbox::User=root)
prepare_apt() {
  [[ -r "$SYSTEM_SOURCES" ]] || { echo "deps.sh: $SYSTEM_SOURCES not found" >&2; exit 1; }
  mkdir -p "$APT/etc" "$APT/lists/partial" "$APT/cache/archives/partial"
  sed 's/^Types:.*/Types: deb-src/' "$SYSTEM_SOURCES" > "$APT/etc/system-src.sources"
  local uri keyring
  uri=$(first_field URIs)
  keyring=$(first_field Signed-By)
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: trixie"
    echo "Components: main"
    [[ -n "$keyring" ]] && echo "Signed-By: $keyring"
  } > "$APT/etc/trixie-src.sources"
  apt-get "${apt_opts[@]}" -qq update
}

SUITE=$(first_field Suites)
fetch() { # fetch <suite> <package> <version>
  local suite=${1:-$SUITE} pkg=$2 version=$3 dir=$SRC/$2
  rm -rf "$dir" && mkdir -p "$dir"
  if [[ "$pkg" == openal-soft ]]; then
    fetch_orig_only "$suite" "$pkg" "$version" "$dir"
  else
    (cd "$dir" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg=$version" &&
      dpkg-source -x --no-check ./*.dsc tree >/dev/null)
  fi
}

# The upstream tarball alone: apt fetches it (the .dsc and the Debian diff
# are missing on the mirror, so apt's status is ignored), and its SHA-256 is
# checked here against the suite's Sources index.
fetch_orig_only() {
  local suite=$1 pkg=$2 version=$3 dir=$4 upstream orig want got
  upstream=${version#*:}; upstream=${upstream%-*}
  orig=${pkg}_${upstream}.orig.tar.gz
  (cd "$dir" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg/$suite" >/dev/null 2>&1) || true
  want=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" | awk -v pkg="$pkg" -v ver="$version" -v file="$orig" '
    /^Package:/ { p = $2 } /^Version:/ { v = $2 }
    /^Checksums-Sha256:/ { s = 1; next } /^[^ ]/ { s = 0 }
    s && p == pkg && v == ver && $3 == file { print $1 }')
  [[ -f "$dir/$orig" ]] || { echo "deps.sh: $orig was not fetched" >&2; exit 1; }
  got=$(sha256sum "$dir/$orig" | cut -d' ' -f1)
  if [[ -z "$want" || "$want" != "$got" ]]; then
    echo "deps.sh: $orig does not match the $suite Sources index" >&2; exit 1
  fi
  mkdir -p "$dir/tree" && tar xzf "$dir/$orig" -C "$dir/tree" --strip-components=1
}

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

prepare_apt
for dep in "${DEPS[@]}"; do
  IFS='|' read -r name suite pkg version <<<"$dep"
  stamp_ok "$name" "$version" && continue
  echo "win32 dependencies: $pkg $version"
  fetch "$suite" "$pkg" "$version"
  "build_$name" "$SRC/$pkg/tree"
  rm -rf "$CACHE/build/$name" "$SRC/$pkg"
  echo "$version" > "$STAMPS/$name"
done
echo "win32 dependencies: built in $CACHE"
