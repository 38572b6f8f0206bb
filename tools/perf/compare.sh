#!/usr/bin/env bash
# Two builds side by side: the median and the 99th-percentile frame time of
# a busy stretch of every part (the median of the runs' figures), the
# builds' runs alternating (A B A B ...) so that a drift in the machine's
# speed meets both alike.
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

# figures <stage-dir> <start-ms>: one run's median and 99th-percentile
# (nearest rank) measured frame time, "median p99".
figures() {
  run_stretch "$1" "$2" "$LENGTH_MS"
  stretch_frame_times "$1" "$2" | sort -g |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                              r = int((NR * 99 + 99) / 100); printf "%.3f %.3f\n", m, v[r] }'
}

echo "frame ms at ${NIGHTJAR_WIDTH}x${NIGHTJAR_HEIGHT}, median of $ROUNDS runs each (A: $a, B: $b)"
printf "%-6s %9s %9s %8s %9s %9s %8s\n" part "A median" "B median" B/A "A p99" "B p99" B/A
for entry in "${BUSY_STRETCHES[@]}"; do
  read -r part start <<<"$entry"
  [[ " ${parts[*]} " == *" $part "* ]] || continue
  ma=() pa=() mb=() pb=()
  for ((r = 0; r < ROUNDS; ++r)); do
    read -r m p <<<"$(figures "$dir_a" "$start")"
    ma+=("$m") pa+=("$p")
    read -r m p <<<"$(figures "$dir_b" "$start")"
    mb+=("$m") pb+=("$p")
  done
  am=$(printf "%s\n" "${ma[@]}" | median) bm=$(printf "%s\n" "${mb[@]}" | median)
  ap=$(printf "%s\n" "${pa[@]}" | median) bp=$(printf "%s\n" "${pb[@]}" | median)
  printf "%-6s %9.2f %9.2f %8.3f %9.2f %9.2f %8.3f\n" "$part" "$am" "$bm" \
    "$(awk -v a="$am" -v b="$bm" 'BEGIN { print b / a }')" "$ap" "$bp" "$(awk -v a="$ap" -v b="$bp" 'BEGIN { print b / a }')"
done
