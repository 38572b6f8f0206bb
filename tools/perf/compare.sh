#!/usr/bin/env bash
# Two builds side by side: the median frame time of a busy stretch of every
# part, the builds' runs alternating (A B A B ...) so that a drift in the
# machine's speed meets both alike.
#
#   tools/perf/compare.sh <build-A> <build-B> [part...]     default: parts 1-8
#
# ROUNDS (3) runs of each build per part; LENGTH_MS (4000) of demo time per
# stretch; see stretch.sh for the rest (size, frame rate, warm-up).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stretch.sh"
: "${ROUNDS:=3}" "${LENGTH_MS:=4000}"
[[ $# -ge 2 ]] || { echo "usage: compare.sh <build-A> <build-B> [part...]" >&2; exit 2; }
parse_arguments "$1" "${@:3}"
a=$build
parse_arguments "$2" "${parts[@]}"
b=$build

dir_a=$(stage "$a")
dir_b=$(stage "$b")
trap 'rm -rf "$dir_a" "$dir_b"' EXIT

# median_ms <stage-dir> <start-ms>: one run's median measured frame time.
median_ms() {
  run_stretch "$1" "$2" "$LENGTH_MS"
  stretch_frame_times "$1" "$2" | median
}

echo "median frame ms at ${NIGHTJAR_WIDTH}x${NIGHTJAR_HEIGHT}, $ROUNDS runs each (A: $a, B: $b)"
printf "%-6s %9s %9s %8s\n" part A B B/A
for entry in "${BUSY_STRETCHES[@]}"; do
  read -r part start <<<"$entry"
  [[ " ${parts[*]} " == *" $part "* ]] || continue
  ta=() tb=()
  for ((r = 0; r < ROUNDS; ++r)); do
    ta+=("$(median_ms "$dir_a" "$start")")
    tb+=("$(median_ms "$dir_b" "$start")")
  done
  ma=$(printf "%s\n" "${ta[@]}" | median)
  mb=$(printf "%s\n" "${tb[@]}" | median)
  printf "%-6s %9.2f %9.2f %8.3f\n" "$part" "$ma" "$mb" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print b / a }')"
done
