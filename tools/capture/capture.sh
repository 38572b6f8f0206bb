#!/usr/bin/env bash
# Videos of nightjar's timeline from capture runs.
#
#   tools/capture/capture.sh <capture-folder> <out.mp4> [data-folder]
#       Turns a capture made by running nightjar with capture_dir set into a
#       video with the soundtrack.
#   tools/capture/capture.sh --jobs N [options] <out.mp4>
#       Captures the timeline (or --from .. --to) in N processes on this
#       machine, each its own range of frames, and joins them into one video.
#   tools/capture/capture.sh --range I/N [options] <work-folder>
#       Captures range I (0 .. N-1) of N into <work-folder>/range_III.mkv, a
#       lossless segment, with range_III.txt describing it. This is the
#       command to spread over machines (GNU parallel, Slurm: see the README
#       and capture.slurm); every range of a set takes the same options.
#   tools/capture/capture.sh --join [--lossless] [--build DIR] <work-folder> <out.mp4>
#       Joins the N segments of a work folder into one video.
#
# Options of --jobs and --range:
#   --build DIR   the program's folder (nightjar, Modules/, the data tree);
#                 default: build/ beside this script
#   --fps F       frames per second of demo time (default 30)
#   --size WxH    frame size (default: the program's own settings)
#   --from MS     demo time of the first frame (default 0)
#   --to MS       demo time the video ends at (default and at most the end of
#                 the timeline)
#   --lossless    (--jobs, --join) FFV1 video and FLAC sound, for a .mkv
#   --keep        (--jobs) keep the work folder beside the video
#   --force       (--jobs) start more ranges than the machine can hold
#
# --jobs is capped by the machine: one range per core, and no more ranges
# than fit in the available memory at RANGE_MB each (below). Above the cap the script refuses, naming it,
# unless --force is given. --size is clamped to the program's largest
# window, 16384 x 16384, with a warning.
#
# Every mode runs in a process group of its own: a range that fails, an
# error, Ctrl-C, SIGTERM or SIGHUP stop every capture, sed and ffmpeg the
# script started. The output is checked (not a folder, its folder there and
# writable) before any capture starts. When the final encode of --jobs
# fails, the work folder with the segments is kept and named, with the
# --join command that encodes it again.
#
# Ranges split the frame grid of the whole timeline (frame k at k * 1000 /
# fps ms) into N nearly equal runs. The timeline's end comes from
# timeline.tsv and the grid from nightjar-timeline, both in the build folder
# beside the program, so that the script picks the frames the program draws. Each range is a capture from its first
# frame's time with catch-up, so it writes exactly the frames a capture from
# 0 writes there, and the joined video equals a single-process capture frame
# for frame. Each process prints its progress on stderr, prefixed by its
# range. Without NIGHTJAR_OFFSCREEN set, ranges render offscreen (no window,
# no display server needed).
#
# The video has fps / every frames a second, H.264 (libx264, yuv420p; MPEG-4
# part 2 when ffmpeg lacks libx264) with AAC sound: Data/demo21.ogg from the
# data folder (default: build/ beside this script), from the first frame's
# demo time into the music, so that the music lies under the frames as it
# did in the run. Frames come from the list the manifest describes, so
# frames of an older capture left in the folder are never mixed in. An odd
# width or height is padded by one black line.
#
# Needs: ffmpeg (Debian package ffmpeg). Exit status 0 on success, 1 with a
# message on stderr otherwise.
set -euo pipefail

readonly MAX_SIDE=16384
# Memory one range takes at its peak: measured (maximum resident set,
# offscreen on llvmpipe) 140 MB at 1280 x 720 and 170 MB at 1920 x 1080,
# rounded up with room to spare. The --jobs cap divides the available memory
# by it; CAPTURE_RANGE_MB sets another figure (bigger sizes, other drivers).
readonly RANGE_MB=${CAPTURE_RANGE_MB:-256}
# Status of a failed final encode, inside the script: the work folder is
# then kept (the script itself ends with 1).
readonly ENCODE_FAILED=3
here=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
  echo "capture.sh: $*" >&2
  exit 1
}

warn() { echo "capture.sh: warning: $*" >&2; }

# A decimal whole number from min to max. At most 18 digits reach bash's
# 64-bit arithmetic, so a huge number is refused instead of wrapping round.
in_range() {  # in_range <text> <min> <max>
  [[ "$1" =~ ^[0-9]{1,18}$ ]] || return 1
  local n=$((10#$1))
  ((n >= $2 && n <= $3))
}

# ---- one process group -----------------------------------------------------------

# The caller's process group is not ours to signal (run from another script,
# this one is no group leader), so each mode runs in a group of its own,
# made with job control; the terminal's Ctrl-C reaches this shell only, and
# the trap ends the whole group. Killed outright: what it was doing is given
# up, and nothing may catch up or print on after the script has ended.
group=
stop_group() {
  [[ -n "$group" ]] || return 0
  kill -KILL -- "-$group" 2>/dev/null || true
  { wait "$group"; } 2>/dev/null || true
  # The others were children of the group's leader: wait (up to 5 s) until
  # they are gone too, so that none writes into a folder being removed.
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    group_alive "$group" || break
    sleep 0.05
  done
  group=
}

# Processes of the group other than zombies (which a container without an
# init may keep for ever).
group_alive() { ps -e -o pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; }

remove_at_exit=
at_exit() {
  stop_group
  [[ -z "$remove_at_exit" ]] || rm -rf "$remove_at_exit"
}
trap at_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs the command in the group and sets grouped_status. Never call it in a
# condition (cmd || ..., if cmd): bash then ignores set -e in everything the
# command runs, and a failing step would not stop it.
grouped_status=0
run_grouped() {  # run_grouped <command...>
  grouped_status=0
  set -m
  "$@" &
  group=$!
  set +m
  { wait "$group"; } 2>/dev/null || grouped_status=$?
  stop_group
}

# The output file can be made: checked before any capture starts, so a
# finished capture is never thrown away for a typo.
check_output() {  # check_output <out>
  local out=$1 dir
  [[ -n "$out" ]] || fail "no output file named"
  [[ ! -d "$out" ]] || fail "the output $out is a folder: name a file, such as $out/demo.mp4"
  dir=$(dirname -- "$out")
  [[ -d "$dir" ]] || fail "the output's folder $dir does not exist"
  [[ -w "$dir" ]] || fail "the output's folder $dir cannot be written"
  [[ ! -e "$out" || -w "$out" ]] || fail "the output $out cannot be written"
}

usage() {
  cat >&2 <<EOF
usage: $0 <capture-folder> <out.mp4> [data-folder]
       $0 --jobs N [--build DIR] [--fps F] [--size WxH] [--from MS] [--to MS] [--lossless] [--keep] <out.mp4>
       $0 --range I/N [--build DIR] [--fps F] [--size WxH] [--from MS] [--to MS] <work-folder>
       $0 --join [--build DIR] [--lossless] <work-folder> <out.mp4>
EOF
  exit 1
}

whole_number() { [[ "$1" =~ ^[0-9]+$ ]]; }

# The value of one "key = value" line of a file, blanks trimmed.
value_in() {  # value_in <file> <key>
  awk -F= -v key="$2" '
    { k = $1; gsub(/^[ \t]+|[ \t\r]+$/, "", k) }
    k == key { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t\r]+$/, "", v); print v; exit }
  ' "$1"
}

need_ffmpeg() { command -v ffmpeg >/dev/null || fail "ffmpeg is missing (apt-get install ffmpeg)"; }

# ---- the final encode ----------------------------------------------------------

# Encodes the frames of one input (ffmpeg input options in the array
# `frames_input`) with the music under them. Arguments: frame rate (a
# number or a fraction), demo time of the first frame in ms, duration in
# seconds, lossless (0 or 1), output file, music file.
encode_video() {
  local rate=$1 first_ms=$2 duration=$3 lossless=$4 out=$5 music=$6 offset
  offset=$(awk -v s="$first_ms" 'BEGIN { printf "%.3f", s / 1000 }')
  local codec=()
  if ((lossless)); then
    codec=(-c:v ffv1 -level 3 -pix_fmt bgr0 -r "$rate" -c:a flac)
  else
    local encoders
    encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null || true)
    if grep -q ' libx264 ' <<<"$encoders"; then
      codec=(-c:v libx264 -preset medium -crf 18)
    else
      codec=(-c:v mpeg4 -q:v 2)
    fi
    codec+=(-vf "pad=ceil(iw/2)*2:ceil(ih/2)*2" -pix_fmt yuv420p -r "$rate" -c:a aac -b:a 192k -movflags +faststart)
  fi
  # The demo loops its music, so the sound does too.
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    "${frames_input[@]}" \
    -stream_loop -1 -ss "$offset" -i "$music" \
    -map 0:v:0 -map 1:a:0 "${codec[@]}" -t "$duration" \
    "$out" || { echo "capture.sh: ffmpeg could not make $out" >&2; exit "$ENCODE_FAILED"; }
  echo "$out: $frames frames at $rate frames a second, music from $offset s"
}

# ---- an existing capture folder ---------------------------------------------

encode_capture_folder() {  # <capture-folder> <out> [data-folder]
  local capture_dir=$1 out=$2 data_dir=${3:-"$here/build"}
  local manifest=$capture_dir/capture.txt music
  music=$data_dir/Data/demo21.ogg
  need_ffmpeg
  check_output "$out"
  [[ -f "$manifest" ]] || fail "$manifest not found: is $capture_dir a capture folder?"
  [[ -f "$music" ]] || fail "no soundtrack at $music (give the data folder as the third argument)"

  local error fps every start first
  error=$(value_in "$manifest" error)
  [[ -z "$error" ]] || fail "the capture stopped with an error: $error"
  fps=$(value_in "$manifest" fps)
  every=$(value_in "$manifest" every)
  start=$(value_in "$manifest" start)
  frames=$(value_in "$manifest" frames)
  for key in fps every start frames; do
    whole_number "${!key}" || fail "$manifest: '$key' is not a whole number: '${!key}'"
  done
  ((fps > 0 && every > 0)) || fail "$manifest: fps and every must be above 0"
  ((frames > 0)) || fail "$manifest: the capture holds no frames"
  # Older captures have no "first": their first frame is at "start".
  first=$(value_in "$manifest" first)
  [[ "$first" =~ ^[0-9]+(\.[0-9]+)?$ ]] || first=$start

  # The frames in order, numbered without gaps, as links in a scratch folder.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  local frames_dir i frame link
  frames_dir=$(cd "$capture_dir" && pwd)
  for ((i = 0; i < frames; i++)); do
    printf -v frame '%s/frame_%06d.png' "$frames_dir" $((i * every))
    [[ -f "$frame" ]] || fail "$frame is missing (the manifest lists $frames frames)"
    printf -v link '%s/%08d.png' "$scratch" "$i"
    ln -s "$frame" "$link"
  done
  local rate="$fps/$every" duration
  duration=$(awk -v n="$frames" -v e="$every" -v f="$fps" 'BEGIN { printf "%.6f", n * e / f }')
  frames_input=(-framerate "$rate" -i "$scratch/%08d.png")
  encode_video "$rate" "$first" "$duration" 0 "$out" "$music"
}

# ---- ranges --------------------------------------------------------------------

build=$here/build
fps=30
size=
from_ms=0
unset to_ms  # the end of the timeline unless --to is given
lossless=0
keep=0
force=0

# The first grid frame at or past ms $1, and the demo time of grid frame $1.
frame_at() { "$build/nightjar-timeline" first "$fps" "$1"; }
time_of() { "$build/nightjar-timeline" time "$fps" "$1"; }

# Sets timeline_end_ms, the end of the last part, from the build's table.
read_timeline() {
  local table=$build/timeline.tsv
  [[ -f "$table" && -x "$build/nightjar-timeline" ]] ||
    fail "no timeline.tsv and nightjar-timeline in $build (build the program again)"
  timeline_end_ms=$(awk -F '\t' '!/^#/ { end = $3 } END { print end }' "$table")
  in_range "$timeline_end_ms" 1 999999999 || fail "$table holds no part"
}

# Sets range_first and range_end (grid frames, end exclusive) of range $1 of $2.
plan_range() {
  local index=$1 count=$2 first_frame end_frame total
  first_frame=$(frame_at "$from_ms")
  end_frame=$(frame_at "$to_ms")
  total=$((end_frame - first_frame))
  ((total >= count)) || fail "$count ranges of $total frames: fewer ranges, please"
  range_first=$((first_frame + index * total / count))
  range_end=$((first_frame + (index + 1) * total / count))
}

range_name() { printf '%s/range_%03d' "$1" "$2"; }

check_options() {
  in_range "$fps" 1 1000 || fail "--fps takes 1 .. 1000, not '$fps'"
  whole_number "$from_ms" || fail "--from takes whole ms, not '$from_ms'"
  [[ -x "$build/nightjar" ]] || fail "no program at $build/nightjar (give the program's folder with --build)"
  read_timeline
  to_ms=${to_ms-$timeline_end_ms}
  in_range "$to_ms" 0 "$timeline_end_ms" || fail "--to is at most $timeline_end_ms, the end of the timeline, not '$to_ms'"
  in_range "$from_ms" 0 "$timeline_end_ms" || fail "--from is at most $timeline_end_ms, the end of the timeline, not '$from_ms'"
  fps=$((10#$fps)) from_ms=$((10#$from_ms)) to_ms=$((10#$to_ms))
  ((from_ms < to_ms)) || fail "--from ($from_ms) must come before --to ($to_ms)"
  check_size
  build=$(cd "$build" && pwd)
}

# WxH, each side clamped to the program's largest window with a warning (the
# program would otherwise fall back to its default size without a word).
check_size() {
  [[ -z "$size" ]] && return 0
  [[ "$size" =~ ^([0-9]{1,18})x([0-9]{1,18})$ ]] || fail "--size takes WxH, not '$size'"
  local width=$((10#${BASH_REMATCH[1]})) height=$((10#${BASH_REMATCH[2]}))
  ((width >= 1 && height >= 1)) || fail "--size takes sides of at least 1 pixel, not '$size'"
  if ((width > MAX_SIDE || height > MAX_SIDE)); then
    ((width > MAX_SIDE)) && width=$MAX_SIDE
    ((height > MAX_SIDE)) && height=$MAX_SIDE
    warn "--size $size is clamped to ${width}x$height, the largest window"
  fi
  size=${width}x$height
}

# What the machine holds at once: one range per core, and as many as fit in
# the available memory (RANGE_MB checked by the caller).
jobs_cap() {
  local cores available_kb cap
  cores=$(nproc 2>/dev/null || echo 1)
  cap=$cores
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  if [[ -n "$available_kb" ]]; then
    local by_memory=$((available_kb / 1024 / RANGE_MB))
    ((by_memory < 1)) && by_memory=1
    ((by_memory < cap)) && cap=$by_memory
  fi
  echo "$cap"
}

# Starts the capture of range $2 of $3 into work folder $1 in the background;
# its pid goes into range_pid, the time it started (epoch seconds) into
# range_began. The process prints its progress on stderr,
# prefixed by the range.
start_range() {
  local work=$1 index=$2 count=$3 dir
  plan_range "$index" "$count"
  dir=$(range_name "$work" "$index")
  rm -rf "$dir" "$dir.mkv" "$dir.txt"
  mkdir -p "$dir"
  local env=(
    NIGHTJAR_CAPTURE_DIR="$dir" NIGHTJAR_CAPTURE_FPS="$fps"
    NIGHTJAR_CAPTURE_START="$(time_of "$range_first")" NIGHTJAR_CAPTURE_END="$(time_of "$range_end")"
    NIGHTJAR_CAPTURE_EVERY=1 NIGHTJAR_CAPTURE_LOADING=0 NIGHTJAR_CAPTURE_CATCHUP=1
    NIGHTJAR_OFFSCREEN="${NIGHTJAR_OFFSCREEN:-1}" NIGHTJAR_CAPTURE_PROGRESS="${NIGHTJAR_CAPTURE_PROGRESS:-10}"
    NIGHTJAR_BATCH=1)
  [[ -z "$size" ]] || env+=(NIGHTJAR_WIDTH="${size%x*}" NIGHTJAR_HEIGHT="${size#*x}")
  range_began=$EPOCHSECONDS
  env "${env[@]}" "$build/nightjar" > "$dir.log" 2> >(sed -u "s|^|range $index/$count: |" >&2) &
  range_pid=$!
}

# Checks the capture of range $2 of $3 (started at epoch second $4) and turns
# its frames into the lossless segment range_III.mkv with its description
# range_III.txt. The capture's time runs to its manifest's last write.
finish_range() {
  local work=$1 index=$2 count=$3 began=$4 dir manifest error frames width height seconds
  plan_range "$index" "$count"
  dir=$(range_name "$work" "$index")
  manifest=$dir/capture.txt
  [[ -f "$manifest" ]] || fail "range $index/$count wrote no capture (see $dir.log)"
  error=$(value_in "$manifest" error)
  [[ -z "$error" ]] || fail "range $index/$count stopped with an error: $error"
  frames=$(value_in "$manifest" frames)
  ((frames == range_end - range_first)) ||
    fail "range $index/$count wrote $frames frames instead of $((range_end - range_first))"
  width=$(value_in "$manifest" width)
  height=$(value_in "$manifest" height)
  seconds=$(($(stat -c %Y "$manifest") - began))
  ffmpeg -hide_banner -loglevel error -nostdin -y -framerate "$fps" -i "$dir/frame_%06d.png" \
    -frames:v "$frames" -c:v ffv1 -level 3 -pix_fmt bgr0 "$dir.mkv" ||
    fail "ffmpeg could not make the segment $dir.mkv"
  printf 'index = %s\ncount = %s\nfps = %s\nfrom = %s\nto = %s\nfirst_frame = %s\nend_frame = %s\nwidth = %s\nheight = %s\nseconds = %s\n' \
    "$index" "$count" "$fps" "$from_ms" "$to_ms" "$range_first" "$range_end" "$width" "$height" "$seconds" \
    > "$dir.txt"
  rm -rf "$dir"
  echo "range $index/$count: $frames frames in $seconds s"
}

capture_range() {  # <I/N> <work-folder>
  local spec=$1 work=$2 index count
  [[ "$spec" =~ ^([0-9]{1,9})/([0-9]{1,9})$ ]] || fail "--range takes I/N, not '$spec'"
  index=$((10#${BASH_REMATCH[1]}))
  count=$((10#${BASH_REMATCH[2]}))
  ((count >= 1 && index < count)) || fail "--range $spec: I must lie in 0 .. N-1"
  check_options
  need_ffmpeg
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  start_range "$work" "$index" "$count"
  wait "$range_pid" || fail "range $index/$count: nightjar ended with status $? (see $(range_name "$work" "$index").log)"
  finish_range "$work" "$index" "$count" "$range_began"
}

# Joins the segments of a work folder, in order, into one video.
join_ranges() {  # <work-folder> <out>
  local work=$1 out=$2 first_txt count i txt key
  need_ffmpeg
  first_txt=$(range_name "$work" 0).txt
  [[ -f "$first_txt" ]] || fail "no range_000.txt in $work: is it a work folder of capture.sh --range?"
  count=$(value_in "$first_txt" count)
  local -A want
  for key in count fps from to width height; do want[$key]=$(value_in "$first_txt" "$key"); done
  local segments=() slowest=0 seconds
  frames=0
  for ((i = 0; i < count; i++)); do
    txt=$(range_name "$work" "$i").txt
    [[ -f "$txt" && -f "${txt%.txt}.mkv" ]] || fail "range $i/$count is missing from $work"
    for key in count fps from to width height; do
      [[ "$(value_in "$txt" "$key")" == "${want[$key]}" ]] ||
        fail "$txt: $key differs from range 0 (every range of a set takes the same options)"
    done
    frames=$((frames + $(value_in "$txt" end_frame) - $(value_in "$txt" first_frame)))
    seconds=$(value_in "$txt" seconds)
    ((seconds > slowest)) && slowest=$seconds
    segments+=("${txt%.txt}.mkv")
  done
  fps=${want[fps]}
  local music=$build/Data/demo21.ogg first_ms duration
  [[ -f "$music" ]] || fail "no soundtrack at $music (give the program's folder with --build)"
  first_ms=$(awk -v k="$(value_in "$first_txt" first_frame)" -v f="$fps" 'BEGIN { printf "%.3f", k * 1000 / f }')
  duration=$(awk -v n="$frames" -v f="$fps" 'BEGIN { printf "%.6f", n / f }')
  # One encode over the joined frames: the segments are decoded in order
  # into one stream of raw pictures.
  frames_input=(-f rawvideo -pix_fmt rgb24 -video_size "${want[width]}x${want[height]}" -framerate "$fps" -i pipe:0)
  local segment
  # When the encode fails, the reading side fails too (its pipe is gone):
  # only the encode's own message is told then.
  local unreadable=$work/.unreadable
  rm -f "$unreadable"
  for segment in "${segments[@]}"; do
    ffmpeg -hide_banner -loglevel error -nostdin -i "$segment" -fps_mode passthrough \
      -f rawvideo -pix_fmt rgb24 pipe:1 2>"$unreadable.why" || { echo "$segment" >"$unreadable"; exit 1; }
  done | encode_video "$fps" "$first_ms" "$duration" "$lossless" "$out" "$music" || {
    local statuses=("${PIPESTATUS[@]}")
    ((statuses[1] == 0)) || exit "${statuses[1]}"
    fail "ffmpeg could not read $(cat "$unreadable"): $(tail -n 1 "$unreadable.why")"
  }
  ((count == 1)) || echo "$count ranges, the slowest took $slowest s"
}

# Captures every range at once, then joins them; runs in the script's
# process group (run_grouped), which ends every range left when it fails.
capture_and_join() {  # <work-folder> <N> <out>
  local work=$1 count=$2 out=$3 i pid status
  local -A index_of began_at
  local pids=()
  for ((i = 0; i < count; i++)); do
    start_range "$work" "$i" "$count"
    index_of[$range_pid]=$i
    began_at[$range_pid]=$range_began
    pids+=("$range_pid")
  done
  local left=$count
  while ((left > 0)); do
    status=0
    wait -n -p pid "${pids[@]}" || status=$?
    i=${index_of[$pid]}
    ((status == 0)) || fail "range $i/$count: nightjar ended with status $status (see $(range_name "$work" "$i").log)"
    finish_range "$work" "$i" "$count" "${began_at[$pid]}"
    unset "index_of[$pid]"
    pids=("${!index_of[@]}")
    left=$((left - 1))
  done
  join_ranges "$work" "$out"
}

capture_jobs() {  # <N> <out>
  local count=$1 out=$2 work cap status=0
  in_range "$count" 1 999999999 || fail "--jobs takes a whole number above 0, not '$count'"
  count=$((10#$count))
  check_options
  need_ffmpeg
  check_output "$out"
  [[ -f "$build/Data/demo21.ogg" ]] || fail "no soundtrack at $build/Data/demo21.ogg (give the program's folder with --build)"
  plan_range 0 "$count"
  in_range "$RANGE_MB" 1 1000000000 || fail "CAPTURE_RANGE_MB takes MB above 0, not '$RANGE_MB'"
  cap=$(jobs_cap)
  ((count <= cap || force)) ||
    fail "--jobs $count is more than this machine holds at once: at most $cap (a range per core, $RANGE_MB MB of memory each); --force starts them anyway"
  work=$(mktemp -d "$(dirname -- "$out")/.capture-XXXXXX")
  ((keep)) || remove_at_exit=$work
  run_grouped capture_and_join "$work" "$count" "$out"
  status=$grouped_status
  if ((status == ENCODE_FAILED)); then
    remove_at_exit=
    local again=("$0" --join)
    ((lossless)) && again+=(--lossless)
    again+=(--build "$build" "$work" "$out")
    fail "the final encode failed; the segments are kept in $work. Encode them again with: ${again[*]}"
  fi
  ((status == 0)) || exit 1
  ((keep)) && echo "work folder kept: $work"
  return 0
}

# ---- the command line ----------------------------------------------------------

mode=folder
jobs=
range=
positional=()
while (($# > 0)); do
  case $1 in
    --jobs) mode=jobs; jobs=${2:-}; shift 2 || usage ;;
    --range) mode=range; range=${2:-}; shift 2 || usage ;;
    --join) mode=join; shift ;;
    --build) build=${2:-}; shift 2 || usage ;;
    --fps) fps=${2:-}; shift 2 || usage ;;
    --size) size=${2:-}; shift 2 || usage ;;
    --from) from_ms=${2:-}; shift 2 || usage ;;
    --to) to_ms=${2:-}; shift 2 || usage ;;
    --lossless) lossless=1; shift ;;
    --keep) keep=1; shift ;;
    --force) force=1; shift ;;
    --*) echo "capture.sh: unknown option $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
# A failed encode is status 1 to the caller, as every other failure.
grouped() {
  run_grouped "$@"
  ((grouped_status == 0)) || exit 1
}
case $mode in
  folder)
    ((${#positional[@]} >= 2 && ${#positional[@]} <= 3)) || usage
    grouped encode_capture_folder "${positional[@]}" ;;
  jobs)
    ((${#positional[@]} == 1)) || usage
    capture_jobs "$jobs" "${positional[0]}" ;;
  range)
    ((${#positional[@]} == 1)) || usage
    grouped capture_range "$range" "${positional[0]}" ;;
  join)
    ((${#positional[@]} == 2)) || usage
    check_output "${positional[1]}"
    grouped join_ranges "${positional[0]}" "${positional[1]}" ;;
esac
