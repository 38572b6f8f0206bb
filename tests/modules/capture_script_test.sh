#!/usr/bin/env bash
# capture.sh on a small made-up capture: every second frame of a 20 fps run,
# 65 x 49 pixels, starting 1 s into a soundtrack that is silent for its
# first second and a tone after that. Checks the streams, the frame rate and
# length, the frames' order and colours, and where the music starts.
# Exit 77 (skipped) without ffmpeg.
set -euo pipefail

script=${1:?usage: capture_script_test.sh <path of capture.sh>}
for tool in ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../support/script_checks.sh
source "$(dirname "$0")/../support/script_checks.sh"

shots=$work/shots
mkdir -p "$shots" "$work/data/Data"
png() {  # png <colour> <file>
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=$1:s=65x49,format=rgb24" -frames:v 1 "$2"
}
colours=(red lime blue white)
for i in 0 1 2 3; do png "${colours[$i]}" "$(printf '%s/frame_%06d.png' "$shots" $((i * 2)))"; done
# Left over from an older capture: must not show up in the video.
png black "$shots/frame_000001.png"
png black "$shots/frame_000008.png"
manifest() {  # manifest <start ms>
  printf 'fps = 20\nevery = 2\nstart = %s\nend = none\nwidth = 65\nheight = 49\nframes = 4\nloading = 0\n' "$1" \
    >"$shots/capture.txt"
}
ffmpeg -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=if(gte(t\,1)\,0.5*sin(2*PI*440*t)\,0):s=44100:d=3" -c:a libvorbis "$work/data/Data/demo21.ogg"

probe() {  # probe <file> <entries>: compact key=value output
  ffprobe -v error -show_entries "$2" -of default=noprint_wrappers=1 "$1"
}
mean_volume() {  # mean volume of a file's sound in dB
  ffmpeg -hide_banner -nostdin -i "$1" -af volumedetect -f null - 2>&1 |
    awk '/mean_volume/ { print $(NF - 1) }'
}
# Centre colour of each frame as "r g b" lines.
frame_colours() {
  ffmpeg -v error -nostdin -i "$1" -vf "crop=16:16,scale=1:1" -f rawvideo -pix_fmt rgb24 - |
    od -An -v -tu1 -w3
}
near() {  # near <r g b> <r g b>: each within 16
  local a=($1) b=($2) k
  for k in 0 1 2; do
    local d=$((a[k] - b[k]))
    ((d < 0)) && d=$((-d))
    ((d <= 16)) || return 1
  done
}

manifest 1000
out=$work/out.mp4
check "capture.sh succeeds" "$script" "$shots" "$out" "$work/data"

video=$(probe "$out" "stream=codec_type,codec_name,pix_fmt,width,height,r_frame_rate,nb_frames" | tr '\n' ' ')
echo "streams: $video"
check "one H.264 yuv420p video stream padded to 66 x 50" \
  grep -Eq 'codec_name=h264 codec_type=video width=66 height=50 pix_fmt=yuv420p r_frame_rate=10/1 nb_frames=4' <<<"$video"
check "one AAC sound stream" grep -Eq 'codec_name=aac codec_type=audio' <<<"$video"
duration=$(probe "$out" format=duration | cut -d= -f2)
check "0.4 s long (4 frames at 10 a second): $duration" \
  awk -v d="$duration" 'BEGIN { exit !(d >= 0.39 && d <= 0.45) }'

mapfile -t got < <(frame_colours "$out")
want=("254 0 0" "0 255 0" "0 0 255" "255 255 255")
check "four frames" test "${#got[@]}" -eq 4
for i in 0 1 2 3; do
  check "frame $i is ${colours[$i]} (${got[$i]:-none})" near "${got[$i]:-999 999 999}" "${want[$i]}"
done

volume=$(mean_volume "$out")
check "the music starts 1 s in, at the tone: $volume dB" awk -v v="$volume" 'BEGIN { exit !(v > -20) }'
manifest 0
check "capture.sh with start 0" "$script" "$shots" "$out" "$work/data"
volume=$(mean_volume "$out")
check "start 0 lies under the silence: $volume dB" awk -v v="$volume" 'BEGIN { exit !(v < -60) }'

# Refusals, each with a message and status 1.
refuses "no arguments" "usage"
refuses "no manifest" "capture.txt not found" "$work" "$out" "$work/data"
refuses "no soundtrack" "no soundtrack at" "$shots" "$out" "$work"
rm "$shots/frame_000004.png"
refuses "a listed frame missing" "frame_000004.png is missing" "$shots" "$out" "$work/data"
printf 'error = %s/frame_000004.png cannot be written\n' "$shots" >>"$shots/capture.txt"
refuses "a capture that stopped on an error" "stopped with an error" "$shots" "$out" "$work/data"
printf 'fps = 0\nevery = 1\nstart = 0\nframes = 1\n' >"$shots/capture.txt"
refuses "fps 0" "must be above 0" "$shots" "$out" "$work/data"
printf 'fps = 30\nevery = 1\nstart = 0\nframes = 0\n' >"$shots/capture.txt"
refuses "no frames" "holds no frames" "$shots" "$out" "$work/data"

checks_result
