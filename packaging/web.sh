#!/usr/bin/env bash
# dist/nightjar-web/ and dist/nightjar-web.zip: the WebAssembly build
# (cmake/emscripten.cmake) with the release build's data tree preloaded, as a
# folder any static web server can serve (index.html, nightjar.js,
# nightjar.wasm, nightjar.data). Zlib, Ogg and Vorbis are built once from
# Debian source packages (packaging/web/deps.sh) into build-web/deps.
# index.html is the page's own shell (modules/web/page/shell.html): a loading
# bar while the data arrives, "click to start" (the sound may only start
# from a gesture), the program's switches from the query
# (index.html?-synth&3), full screen on F or a double-click.
set -euo pipefail
source packaging/common.sh
./setup.sh web
release_data_tree
packaging/web/deps.sh build-web/deps
source tools/web/env.sh
build_preset web

build=$(preset_dir web)
out=dist/nightjar-web
rm -rf "$out" dist/nightjar-web.zip
mkdir -p "$out"
cp "$build/nightjar.html" "$out/index.html"
cp "$build"/nightjar.{js,wasm,data} "$out/"
(cd dist && find nightjar-web -print | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ nightjar-web.zip)
echo "package: dist/nightjar-web.zip"
