#!/usr/bin/env bash
# dist/nightjar-linux-x86_64.tar.gz: the host (x86-64) build with the data
# tree its content tools generate.
set -euo pipefail
source packaging/common.sh
./setup.sh
build_host
stage_package nightjar-linux-x86_64 "$HOST_BUILD" nightjar .so
