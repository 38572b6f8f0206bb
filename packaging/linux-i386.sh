#!/usr/bin/env bash
# dist/nightjar-linux-i386.tar.gz: the program and modules built for 32-bit
# x86 (cmake/i386-linux-gnu.cmake) with the data tree of the host build.
set -euo pipefail
source packaging/common.sh
./setup.sh i386
build_host
I386_BUILD=${NIGHTJAR_I386_BUILD_DIR:-build-i386}
cmake -S . -B "$I386_BUILD" -DCMAKE_BUILD_TYPE=Release -DNIGHTJAR_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DNIGHTJAR_DATA_DIR="$(realpath "$HOST_BUILD")"
cmake --build "$I386_BUILD" -j"$(nproc)"
stage_package nightjar-linux-i386 "$I386_BUILD" nightjar .so
