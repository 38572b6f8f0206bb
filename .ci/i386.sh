#!/usr/bin/env bash
# The 32-bit x86 pass: installs the i386 packages, builds the program, its
# modules and its tests for i386 with the data tree of the host test build,
# and runs every test on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
./setup.sh i386

# The data tree comes from the host build that ./test.sh made (made here when
# this pass runs alone).
host_data_tree

BUILD=${NIGHTJAR_I386_TEST_BUILD_DIR:-build-i386-test}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTJAR_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DNIGHTJAR_DATA_DIR="$(realpath "$HOST")"
cmake --build "$BUILD" -j"$(nproc)"
ctest_on_xvfb "$BUILD" "$@"
