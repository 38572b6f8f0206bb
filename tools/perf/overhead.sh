#!/usr/bin/env bash
# Engine overhead: for a busy stretch of each part, the demo's mean frame
# time over the mean frame time of glretrace --benchmark replaying the GL
# calls of the same frames (traced with apitrace). 1.00 means the program
# costs nothing beyond its GL calls; the goal is at most 1.05.
#
#   tools/perf/overhead.sh [build-dir] [part...]     default: build, parts 1-8
#
# Each ratio is the median of ROUNDS (3) paired runs, demo and replay in
# turn, so that a busy machine slows both alike. The stretches are 2 s of
# demo time at 30 frames a second (LENGTH_MS); see stretch.sh for the rest.
# Needs apitrace (./setup.sh perf).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stretch.sh"
parse_arguments "$@"
: "${ROUNDS:=3}" "${LENGTH_MS:=2000}"
command -v glretrace >/dev/null || { echo "glretrace missing: ./setup.sh perf" >&2; exit 1; }

dir=$(stage "$build")
trap 'rm -rf "$dir"' EXIT

# replay_frame_times <trace> <frames>: the last <frames> frame times (ms) of
# a replay, from the end-of-frame time stamps glretrace prints.
replay_frame_times() {
  (cd "$dir" && xvfb-run -a -s "-screen 0 $((NIGHTJAR_WIDTH + 64))x$((NIGHTJAR_HEIGHT + 64))x24" \
      glretrace --benchmark --pframe-times "$1" 2>/dev/null) |
    awk '/^rendering_finished/ { t[n++] = $2 } END { for (i = n - '"$2"'; i < n; i++) printf "%.3f\n", (t[i] - t[i - 1]) / 1e6 }'
}

printf "%-6s %8s %10s %10s %8s\n" part frames "demo ms" "replay ms" ratio
for part in "${parts[@]}"; do
  start=$(printf '%s\n' "${BUSY_STRETCHES[@]}" | awk -v p="$part" '$1 == p { print $2 }')
  [[ -n "$start" ]] || { echo "no part $part" >&2; exit 2; }
  run_stretch "$dir" "$start" "$LENGTH_MS" apitrace trace -o "$dir/stretch.trace"
  frames=$(stretch_frame_times "$dir" "$start" | wc -l)
  demo=() replay=()
  for ((round = 0; round < ROUNDS; round++)); do
    run_stretch "$dir" "$start" "$LENGTH_MS"
    demo+=("$(stretch_frame_times "$dir" "$start" | mean)")
    replay+=("$(replay_frame_times "$dir/stretch.trace" "$frames" | mean)")
  done
  demo_ms=$(printf '%s\n' "${demo[@]}" | median)
  replay_ms=$(printf '%s\n' "${replay[@]}" | median)
  printf "%-6s %8d %10.3f %10.3f %8.3f\n" "$part" "$frames" "$demo_ms" "$replay_ms" \
    "$(awk -v a="$demo_ms" -v b="$replay_ms" 'BEGIN { print a / b }')"
  rm -f "$dir/stretch.trace"
done
