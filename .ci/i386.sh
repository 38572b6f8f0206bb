#!/usr/bin/env bash
# The 32-bit x86 pass: installs the i386 packages, builds the program, its
# modules and its tests for i386 with the data tree of the host test build,
# and runs every test on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh i386

# The data tree comes from the host build that ./test.sh made (made here when
# this pass runs alone).
HOST=${NIGHTJAR_TEST_BUILD_DIR:-build-test}
[[ -f "$HOST/CMakeCache.txt" ]] || cmake -S . -B "$HOST" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJAR_TESTS=ON
cmake --build "$HOST" -j"$(nproc)" --target content_data

BUILD=${NIGHTJAR_I386_TEST_BUILD_DIR:-build-i386-test}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJAR_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DNIGHTJAR_DATA_DIR="$(realpath "$HOST")"
cmake --build "$BUILD" -j"$(nproc)"
# Message boxes never wait for a person during the tests.
export CI=${CI:-1}
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
