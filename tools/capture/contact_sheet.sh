#!/usr/bin/env bash
# Makes the README's contact sheet: a capture run of the whole timeline (two
# frames a second of demo time), then the frame from the middle of each of the
# eight parts, four by two, into one picture.
#
#   tools/capture/contact_sheet.sh [build-dir] [out-picture]
#   defaults: build  docs/contact_sheet.jpg
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/contact_sheet.jpg}
[[ -x "$build/nightjar" ]] || { echo "no program in $build (run ./run.sh or build first)" >&2; exit 1; }
[[ -f "$build/timeline.tsv" && -x "$build/nightjar-timeline" ]] ||
  { echo "no timeline.tsv and nightjar-timeline in $build (build the program again)" >&2; exit 1; }
capture=$(mktemp -d)
trap 'rm -rf "$capture"' EXIT

fps=2
run=(env CI=1 NIGHTJAR_BATCH=1 NIGHTJAR_CAPTURE_DIR="$capture" NIGHTJAR_CAPTURE_FPS=$fps "$build/nightjar")
if [[ -n "${DISPLAY:-}" ]]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}"; fi

# The frame on screen at the middle of each part (the parts from the build's
# timeline.tsv, the frame from the capture's own grid).
mapfile -t middles < <(awk -F '\t' '!/^#/ { print int(($2 + $3) / 2) }' "$build/timeline.tsv")
inputs=()
for ms in "${middles[@]}"; do
  inputs+=(-i "$(printf '%s/frame_%06d.png' "$capture" "$("$build/nightjar-timeline" shown "$fps" "$ms")")")
done
mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y "${inputs[@]}" -filter_complex \
  "[0][1][2][3]hstack=4[top];[4][5][6][7]hstack=4[bottom];[top][bottom]vstack=2,scale=1600:-1" \
  -q:v 3 "$out"
echo "$out"
