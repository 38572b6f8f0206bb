#!/usr/bin/env bash
# Engine overhead: for a busy stretch of each part, what the demo costs per
# frame over what glretrace --benchmark costs replaying the GL calls of the
# same frames (traced with apitrace). 1.00 means the program costs nothing
# beyond its GL calls; the goal is at most 1.05.
#
#   tools/perf/overhead.sh [build-dir] [part...]     default: build, parts 1-8
#
# MEASURE=cpu (default) compares the CPU time of the program's process (all
# its threads, the rasteriser's too) over the stretch, less a run that only
# loads: robust on a busy machine. MEASURE=wall compares the mean wall-clock
# frame times (the program's own benchmarkframes.csv against glretrace's
# end-of-frame stamps): the figure a viewer sees, on a quiet machine only.
# Each figure is the median of ROUNDS (3) runs; stretches are LENGTH_MS
# (2000) of demo time at 30 frames a second; see stretch.sh for the rest.
# Needs apitrace (./setup.sh perf).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stretch.sh"
parse_arguments "$@"
: "${ROUNDS:=3}" "${LENGTH_MS:=2000}" "${MEASURE:=cpu}"
command -v glretrace >/dev/null || { echo "glretrace missing: ./setup.sh perf" >&2; exit 1; }

dir=$(stage "$build")
trap 'rm -rf "$dir"' EXIT
screen="-screen 0 $((NIGHTJAR_WIDTH + 64))x$((NIGHTJAR_HEIGHT + 64))x24"
cpu_of() { awk '{ print $1 + $2 }' "$dir/cpu.txt"; }  # user + system seconds
timed=(/usr/bin/time -f "%U %S" -o "$dir/cpu.txt")

# replay <trace> [frames]: CPU seconds of a replay, or with FRAMES the mean
# wall time (ms) of its last FRAMES frames from glretrace's time stamps.
replay() {
  if [[ -z "${2:-}" ]]; then
    (cd "$dir" && xvfb-run -a -s "$screen" "${timed[@]}" glretrace --benchmark "$1" >/dev/null 2>&1)
    cpu_of
  else
    (cd "$dir" && xvfb-run -a -s "$screen" glretrace --benchmark --pframe-times "$1" 2>/dev/null) |
      awk -v n="$2" '/^rendering_finished/ { t[c++] = $2 } END { for (i = c - n; i < c; i++) printf "%.3f\n", (t[i] - t[i - 1]) / 1e6 }' | mean
  fi
}

# demo <start> <length>: CPU seconds of a stretch run, or its mean wall frame time.
demo() {
  run_stretch "$dir" "$1" "$2" "${timed[@]}"
  if [[ $MEASURE == cpu ]]; then cpu_of; else stretch_frame_times "$dir" "$1" | mean; fi
}

rows() { echo $(($(wc -l < "$dir/benchmarkframes.csv") - 1)); }

# The loading alone (and one frame), once for every part: capture_end at the
# capture's start ends the run after its first frame.
if [[ $MEASURE == cpu ]]; then
  WARMUP_MS_SAVED=$WARMUP_MS
  WARMUP_MS=0
  run_stretch "$dir" 20000 0 apitrace trace -o "$dir/base.trace"
  base_rows=$(rows)
  base_demo=() base_replay=()
  for ((round = 0; round < ROUNDS; round++)); do
    base_demo+=("$(demo 20000 0)")
    base_replay+=("$(replay "$dir/base.trace")")
  done
  base_demo=$(printf '%s\n' "${base_demo[@]}" | median)
  base_replay=$(printf '%s\n' "${base_replay[@]}" | median)
  WARMUP_MS=$WARMUP_MS_SAVED
fi

printf "%-6s %8s %12s %12s %8s   (%s)\n" part frames "demo ms" "replay ms" ratio "$MEASURE, ms per frame"
for part in "${parts[@]}"; do
  start=$(printf '%s\n' "${BUSY_STRETCHES[@]}" | awk -v p="$part" '$1 == p { print $2 }')
  [[ -n "$start" ]] || { echo "no part $part" >&2; exit 2; }
  run_stretch "$dir" "$start" "$LENGTH_MS" apitrace trace -o "$dir/stretch.trace"
  measured=$(stretch_frame_times "$dir" "$start" | wc -l)
  if [[ $MEASURE == cpu ]]; then frames=$(($(rows) - base_rows)); else frames=$measured; fi
  d=() r=()
  for ((round = 0; round < ROUNDS; round++)); do
    d+=("$(demo "$start" "$LENGTH_MS")")
    if [[ $MEASURE == cpu ]]; then r+=("$(replay "$dir/stretch.trace")"); else r+=("$(replay "$dir/stretch.trace" "$measured")"); fi
  done
  d=$(printf '%s\n' "${d[@]}" | median)
  r=$(printf '%s\n' "${r[@]}" | median)
  if [[ $MEASURE == cpu ]]; then
    d=$(awk -v a="$d" -v b="$base_demo" -v f="$frames" 'BEGIN { printf "%.3f", (a - b) * 1000 / f }')
    r=$(awk -v a="$r" -v b="$base_replay" -v f="$frames" 'BEGIN { printf "%.3f", (a - b) * 1000 / f }')
  fi
  printf "%-6s %8d %12.3f %12.3f %8.3f\n" "$part" "$frames" "$d" "$r" "$(awk -v a="$d" -v b="$r" 'BEGIN { print a / b }')"
  rm -f "$dir/stretch.trace"
done
