#!/usr/bin/env bash
# Turns a capture into a video with the soundtrack.
#
#   ./capture.sh <capture-folder> <out.mp4> [data-folder]
#
# A capture is made by running nightjar with the setting capture_dir (or
# NIGHTJAR_CAPTURE_DIR) set: the folder then holds frame_NNNNNN.png for the
# presented frames of the timeline and capture.txt (fps, every, start, end,
# width, height, frames, loading). The video has fps / every frames a
# second, H.264 (libx264, yuv420p; MPEG-4 part 2 when ffmpeg lacks libx264)
# with AAC sound: Data/demo21.ogg from the data folder (default: build/
# beside this script), from <start> ms into the music, so that the music
# lies under the frames as it did in the run. Frames come from the list the
# manifest describes, so frames of an older capture left in the folder are
# never mixed in. An odd width or height is padded by one black line.
#
# Needs: ffmpeg (Debian package ffmpeg). Exit status 0 on success, 1 with a
# message on stderr otherwise.
set -euo pipefail

fail() {
  echo "capture.sh: $*" >&2
  exit 1
}

if (($# < 2 || $# > 3)); then
  echo "usage: $0 <capture-folder> <out.mp4> [data-folder]" >&2
  exit 1
fi
capture_dir=$1
out=$2
data_dir=${3:-"$(cd "$(dirname "$0")" && pwd)/build"}
manifest=$capture_dir/capture.txt
music=$data_dir/Data/demo21.ogg

command -v ffmpeg >/dev/null || fail "ffmpeg is missing (apt-get install ffmpeg)"
[[ -f "$manifest" ]] || fail "$manifest not found: is $capture_dir a capture folder?"
[[ -f "$music" ]] || fail "no soundtrack at $music (give the data folder as the third argument)"

# The value of one "key = value" line of the manifest, blanks trimmed.
manifest_value() {
  awk -F= -v key="$1" '
    { k = $1; gsub(/^[ \t]+|[ \t\r]+$/, "", k) }
    k == key { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t\r]+$/, "", v); print v; exit }
  ' "$manifest"
}

whole_number() { [[ "$1" =~ ^[0-9]+$ ]]; }

error=$(manifest_value error)
[[ -z "$error" ]] || fail "the capture stopped with an error: $error"
fps=$(manifest_value fps)
every=$(manifest_value every)
start=$(manifest_value start)
frames=$(manifest_value frames)
for key in fps every start frames; do
  whole_number "${!key}" || fail "$manifest: '$key' is not a whole number: '${!key}'"
done
((fps > 0 && every > 0)) || fail "$manifest: fps and every must be above 0"
((frames > 0)) || fail "$manifest: the capture holds no frames"

# The frames in order, numbered without gaps, as links in a scratch folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames_dir=$(cd "$capture_dir" && pwd)
for ((i = 0; i < frames; i++)); do
  printf -v frame '%s/frame_%06d.png' "$frames_dir" $((i * every))
  [[ -f "$frame" ]] || fail "$frame is missing (the manifest lists $frames frames)"
  printf -v link '%s/%08d.png' "$work" "$i"
  ln -s "$frame" "$link"
done

rate="$fps/$every"
duration=$(awk -v n="$frames" -v e="$every" -v f="$fps" 'BEGIN { printf "%.6f", n * e / f }')
offset=$(awk -v s="$start" 'BEGIN { printf "%.3f", s / 1000 }')
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null || true)
if grep -q ' libx264 ' <<<"$encoders"; then
  video_codec=(-c:v libx264 -preset medium -crf 18)
else
  video_codec=(-c:v mpeg4 -q:v 2)
fi

# The demo loops its music, so the sound does too.
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -framerate "$rate" -i "$work/%08d.png" \
  -stream_loop -1 -ss "$offset" -i "$music" \
  -map 0:v:0 -map 1:a:0 \
  -vf "pad=ceil(iw/2)*2:ceil(ih/2)*2" "${video_codec[@]}" -pix_fmt yuv420p -r "$rate" \
  -c:a aac -b:a 192k -t "$duration" -movflags +faststart \
  "$out" || fail "ffmpeg could not make $out"
echo "$out: $frames frames at $rate frames a second, music from $offset s"
