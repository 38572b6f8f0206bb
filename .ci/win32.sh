#!/usr/bin/env bash
# The Windows pass: installs the mingw-w64 and wine packages, cross-builds the
# Windows package with the data tree of the host test build, and runs the
# win32 tests of that build, which start the package under wine on a virtual
# display.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
# The package brings the host build's data tree up to date itself.
host_build_configured
NIGHTJAR_HOST_BUILD_DIR=$HOST NIGHTJAR_WIN32_TEST_FAULTS=ON ./package.sh win32
cmake --build "$HOST" -j"$(nproc)" --target test_win32
export NIGHTJAR_WIN32_PACKAGE=$PWD/dist/nightjar-win32
ctest_on_xvfb "$HOST" -R '^win32\.' "$@"
