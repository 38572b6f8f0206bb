#!/usr/bin/env bash
# Makes the README's contact sheet: a capture run of the whole timeline (two
# frames a second of demo time), then the frame from the middle of each of the
# eight parts, four by two, into one picture.
#
#   ./contact_sheet.sh [build-dir] [out-picture]
#   defaults: build  docs/contact_sheet.jpg
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/contact_sheet.jpg}
[[ -x "$build/nightjar" ]] || { echo "no program in $build (run ./run.sh or build first)" >&2; exit 1; }
capture=$(mktemp -d)
trap 'rm -rf "$capture"' EXIT

fps=2
run=(env CI=1 NIGHTJAR_BATCH=1 NIGHTJAR_CAPTURE_DIR="$capture" NIGHTJAR_CAPTURE_FPS=$fps "$build/nightjar")
if [[ -n "${DISPLAY:-}" ]]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}"; fi

# The middle of each part, in ms of demo time.
middles=(14600 42600 79700 110800 140050 183450 234500 273000)
inputs=()
for ms in "${middles[@]}"; do
  inputs+=(-i "$(printf '%s/frame_%06d.png' "$capture" $((ms * fps / 1000)))")
done
mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y "${inputs[@]}" -filter_complex \
  "[0][1][2][3]hstack=4[top];[4][5][6][7]hstack=4[bottom];[top][bottom]vstack=2,scale=1600:-1" \
  -q:v 3 "$out"
echo "$out"
