#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds nightjar with its
# tests and runs every test (window and GL tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
BUILD=${NIGHTJAR_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJAR_TESTS=ON
cmake --build "$BUILD" -j"$(nproc)"
# Message boxes never wait for a person during the tests.
export CI=${CI:-1}
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
