#!/usr/bin/env bash
# dist/nightjar-linux-i386.tar.gz: the program and modules built for 32-bit
# x86 (cmake/i386-linux-gnu.cmake) with the data tree of the host build.
set -euo pipefail
source packaging/common.sh
./setup.sh i386
release_data_tree
build_preset i386
stage_package nightjar-linux-i386 "$(preset_dir i386)" nightjar .so
