#!/usr/bin/env bash
# capture.sh in ranges, without a display server: a stretch that crosses the
# boundary between parts 1 and 2 (29.2 s) captured in one process, in two
# processes (--jobs 2), through GNU parallel (--sshlogin :) and through the
# Slurm array script run by hand, must give the same frames; and the
# refusals. Exit 77 (skipped) without ffmpeg or without the data tree.
#
#   capture_jobs_test.sh <source-folder> <build-folder>
set -euo pipefail

source_dir=${1:?usage: capture_jobs_test.sh <source-folder> <build-folder>}
build=$(cd "${2:?usage: capture_jobs_test.sh <source-folder> <build-folder>}" && pwd)
script=$source_dir/tools/capture/capture.sh
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
[[ -f "$build/Data/demo21.ogg" ]] || { echo "no data tree in $build: skipped"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY NIGHTJAR_OFFSCREEN
export CI=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../support/script_checks.sh
source "$(dirname "$0")/../support/script_checks.sh"

# 12 frames from 28.8 s to 30 s; two ranges split them at 29.4 s, so the
# first crosses into part 2 and the second starts among part 2's sparks.
options=(--build "$build" --fps 10 --size 160x120 --from 28800 --to 30000)

# One line per frame: the checksum of its RGB pixels.
frame_sums() {
  ffmpeg -v error -nostdin -i "$1" -map 0:v -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk -F, '{ print $NF }'
}
same_frames() {  # same_frames <a> <b>
  [[ -f "$1" && -f "$2" ]] && [[ "$(frame_sums "$1")" == "$(frame_sums "$2")" ]]
}

check "one process" "$script" --jobs 1 --lossless "${options[@]}" "$work/one.mkv"
check "12 frames" test "$(frame_sums "$work/one.mkv" | wc -l)" -eq 12
check "the frames change over the stretch" test "$(frame_sums "$work/one.mkv" | sort -u | wc -l)" -gt 6

check "two processes" "$script" --jobs 2 --lossless "${options[@]}" "$work/two.mkv"
check "--jobs 2 gives the frames of one process" same_frames "$work/one.mkv" "$work/two.mkv"
check "no work folder left behind" test -z "$(find "$work" -name '.capture-*')"

if command -v parallel >/dev/null; then
  check "GNU parallel runs the ranges" \
    parallel --will-cite --sshlogin : --workdir "$source_dir" \
    tools/capture/capture.sh --range {}/2 "${options[@]}" "$work/parallel" ::: 0 1
  check "and --join joins them" "$script" --join --lossless --build "$build" "$work/parallel" "$work/parallel.mkv"
  check "GNU parallel gives the frames of one process" same_frames "$work/one.mkv" "$work/parallel.mkv"
else
  echo "GNU parallel is missing: its route is not checked"
fi

for task in 1 0; do  # in any order
  check "Slurm array task $task" env SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=2 SLURM_SUBMIT_DIR="$source_dir" \
    bash "$source_dir/tools/capture/capture.slurm" "$work/slurm" "${options[@]}"
done
check "the Slurm ranges join" "$script" --join --lossless --build "$build" "$work/slurm" "$work/slurm.mkv"
check "Slurm gives the frames of one process" same_frames "$work/one.mkv" "$work/slurm.mkv"

# The ranges on disk, joined again for people (before the refusals below
# damage them).
check "a video for people" "$script" --join --build "$build" "$work/slurm" "$work/slurm.mp4"
streams=$(ffprobe -v error -show_entries stream=codec_name,nb_frames -of compact=p=0 "$work/slurm.mp4" | tr '\n' ' ')
check "H.264 with 12 frames and AAC sound: $streams" grep -Eq '^codec_name=h264\|nb_frames=12 codec_name=aac' <<<"$streams"

# Refusals, each with a message and status 1.
refuses "a range past the last" "I must lie in 0 .. N-1" --range 2/2 "${options[@]}" "$work/bad"
refuses "past the timeline" "--to is at most 282000" --jobs 2 --build "$build" --to 300000 "$work/bad.mp4"
refuses "no jobs" "--jobs takes a whole number above 0" --jobs 0 "${options[@]}" "$work/bad.mp4"
refuses "more ranges than frames" "fewer ranges, please" --jobs 13 "${options[@]}" "$work/bad.mp4"
refuses "an unknown option" "unknown option --fast" --jobs 2 --fast "$work/bad.mp4"
refuses "no program" "no program at" --jobs 2 --build "$work" "$work/bad.mp4"
rm "$work/slurm/range_001.mkv"
refuses "a missing range" "range 1/2 is missing" --join --build "$build" "$work/slurm" "$work/bad.mp4"
sed -i 's/^fps = 10$/fps = 20/' "$work/parallel/range_001.txt"
refuses "ranges of different settings" "fps differs from range 0" --join --build "$build" "$work/parallel" "$work/bad.mp4"

checks_result
