#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds nightjar, generates
# its data and plays the demo (under a virtual display when there is none).
# Arguments are passed to the program (for example: ./run.sh -bmark).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
source cmake/presets.sh
build_preset release
cd "$(preset_dir release)"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ./nightjar "$@"
fi
echo "No display: playing under Xvfb (nobody can answer a message box there)."
export NIGHTJAR_BATCH=1
exec xvfb-run -a -s "-screen 0 1024x768x24" ./nightjar "$@"
