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

build_preset i386-test
ctest_on_xvfb "$(preset_dir i386-test)" "$@"
