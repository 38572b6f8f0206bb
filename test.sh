#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds nightjar with its
# tests and runs every test (window and GL tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")"
source .ci/common.sh
./setup.sh
configure_host_build
cmake --build "$HOST" -j"$(nproc)"
ctest_on_xvfb "$HOST" "$@"
