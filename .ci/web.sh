#!/usr/bin/env bash
# The web pass: installs emscripten and Chromium (./setup.sh web), builds the
# web package with the release data tree (its libraries are built once from
# Debian source packages and cached in build-web/deps), and runs the web
# tests of the host build, which open the package in headless Chromium.
# First the host program drawn through the page's GL layer on Mesa: its
# golden frames must stay inside the native budget, so a fault of the layer
# shows without a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
host_data_tree
cmake --preset ffgl-test
cmake --build --preset ffgl-test -j"$(nproc)" --target test_demo content_data
ctest_on_xvfb "$(preset_dir ffgl-test)" -R '^demo\.timeline_golden$' "$@"

./package.sh web
cmake --build "$HOST" -j"$(nproc)" --target test_web
export NIGHTJAR_WEB_PACKAGE=$PWD/dist/nightjar-web
ctest_on_xvfb "$HOST" -R '^web\.' "$@"
