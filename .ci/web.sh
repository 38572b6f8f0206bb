#!/usr/bin/env bash
# The web pass: installs emscripten and Chromium (./setup.sh web), builds the
# web package with the release data tree (its libraries are built once from
# Debian source packages and cached in build-web/deps), and runs the web
# tests of the host build, which open the package in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
./package.sh web
host_build_configured
cmake --build "$HOST" -j"$(nproc)" --target test_web
export NIGHTJAR_WEB_PACKAGE=$PWD/dist/nightjar-web
ctest_on_xvfb "$HOST" -R '^web\.' "$@"
