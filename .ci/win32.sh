#!/usr/bin/env bash
# The Windows pass: installs the mingw-w64 and wine packages, cross-builds the
# Windows package with the data tree of the host test build, and runs the
# win32 tests of that build, which start the package under wine on a virtual
# display.
set -euo pipefail
cd "$(dirname "$0")/.."
HOST=${NIGHTJAR_TEST_BUILD_DIR:-build-test}
[[ -f "$HOST/CMakeCache.txt" ]] || cmake -S . -B "$HOST" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJAR_TESTS=ON
NIGHTJAR_HOST_BUILD_DIR=$HOST NIGHTJAR_WIN32_TEST_FAULTS=ON ./package.sh win32
cmake --build "$HOST" -j"$(nproc)" --target test_win32
export NIGHTJAR_WIN32_PACKAGE=$PWD/dist/nightjar-win32
# Message boxes never wait for a person during the tests.
export CI=${CI:-1}
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$HOST" --output-on-failure -j"$(nproc)" -R '^win32\.' "$@"
