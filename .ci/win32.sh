#!/usr/bin/env bash
# The Windows pass: installs the mingw-w64 and wine packages, cross-builds the
# Windows package with the data tree of the host test build, and runs the
# win32 tests of that build, which start the package under wine on a virtual
# display.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
# The package takes its data tree from the release build, as every package
# does, and brings it up to date itself.
NIGHTJAR_WIN32_TEST_FAULTS=ON ./package.sh win32
host_build_configured
cmake --build "$HOST" -j"$(nproc)" --target test_win32
export NIGHTJAR_WIN32_PACKAGE=$PWD/dist/nightjar-win32
ctest_on_xvfb "$HOST" -R '^win32\.' "$@"
