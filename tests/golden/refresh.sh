#!/usr/bin/env bash
# Rewrites the golden reference frames (tests/golden/frames/*.png) from a
# capture run of the current build, after a change of the picture that is
# meant. Look at the new pictures before committing them with the change.
#
#   tests/golden/refresh.sh [build-dir]      default: the test preset's build
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$(cd "$root" && source cmake/presets.sh && preset_dir test)}
cmake --build "$build" --target test_demo nightjar -j"${JOBS:-2}"
run=(env CI=1 NIGHTJAR_GOLDEN_REFRESH=1 "$build/test_demo" --gtest_filter='Timeline/Golden.*')
if [[ -n "${DISPLAY:-}" ]]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"; fi
git -C "$root" status --short -- tests/golden/frames
