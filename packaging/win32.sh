#!/usr/bin/env bash
# dist/nightjar-win32/ and dist/nightjar-win32.zip: the program and its
# modules cross-built for 32-bit Windows with mingw-w64
# (cmake/mingw-w64-i686.cmake), the libraries they open or need beside the
# modules (OpenAL32.dll, zlib1.dll, SDL2, Ogg and Vorbis), the host build's
# data tree and the notes with CR LF line ends.
#
# The libraries are cross-built once from Debian source packages
# (packaging/win32/deps.sh) and kept in $NIGHTJAR_WIN32_DEPS_DIR
# (build-win32/deps): a second run only rebuilds the project.
# NIGHTJAR_WIN32_TEST_FAULTS=ON builds the faults the tests raise on request
# into the program (CI's package; a shipped one has none).
set -euo pipefail
source packaging/common.sh
./setup.sh win32
release_data_tree

DEPS=$(realpath -m "${NIGHTJAR_WIN32_DEPS_DIR:-build-win32/deps}")
WIN32_BUILD=$(preset_dir win32)
packaging/win32/deps.sh "$DEPS"
export NIGHTJAR_WIN32_PREFIX=$DEPS/prefix
build_preset win32 -DNIGHTJAR_TEST_FAULTS="${NIGHTJAR_WIN32_TEST_FAULTS:-OFF}"

# Beside the modules: what the Base module opens by name (OpenAL32.dll,
# zlib1.dll) and what the modules were linked against.
LIBRARIES=(
  "$NIGHTJAR_WIN32_PREFIX/bin/OpenAL32.dll"
  /usr/i686-w64-mingw32/lib/zlib1.dll
  "$NIGHTJAR_WIN32_PREFIX/bin/SDL2.dll"
  "$NIGHTJAR_WIN32_PREFIX/bin/libogg.dll"
  "$NIGHTJAR_WIN32_PREFIX/bin/libvorbis.dll"
  "$NIGHTJAR_WIN32_PREFIX/bin/libvorbisfile.dll"
)
NAME=nightjar-win32
DIR=dist/$NAME
rm -f "dist/$NAME.zip"
stage_folder "$DIR" "$WIN32_BUILD/nightjar.exe" "$WIN32_BUILD"/Modules/{Base,WM,TL,Vorbis}.dll "${LIBRARIES[@]}"
# The notes with CR LF line ends, over the staged copy.
sed 's/\r*$/\r/' nightjar.nfo > "$DIR/nightjar.nfo"
# No symbols: the Windows report names code addresses only.
i686-w64-mingw32-strip --strip-unneeded "$DIR/nightjar.exe" "$DIR"/Modules/*.dll
packaging/win32/check_imports.sh "$DIR"

# Same inputs, same archive: sorted entries with one time stamp.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
find "$DIR" -exec touch -h -d "@$stamp" {} +
(cd dist && find "$NAME" -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$NAME.zip")
echo "package: dist/$NAME.zip"
