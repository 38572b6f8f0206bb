#!/usr/bin/env bash
# capture.sh and package.sh when things go wrong, with a stand-in for the
# program: bad numbers and paths are refused before any capture starts, a
# failing range takes every other range with it (checked in the process
# list), so does a SIGTERM to the script, and a failed final encode keeps the
# segments. Exit 77 (skipped) without ffmpeg.
#
#   capture_failures_test.sh <source-folder> <build-folder>
set -euo pipefail

source_dir=${1:?usage: capture_failures_test.sh <source-folder> <build-folder>}
build_dir=${2:?usage: capture_failures_test.sh <source-folder> <build-folder>}
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing: skipped"; exit 77; }
unset NIGHTJAR_OFFSCREEN CAPTURE_RANGE_MB

work=$(mktemp -d)
fake=$work/build
# Stand-in processes still alive (zombies aside); the pattern is put
# together inside awk so that awk's own command line does not match.
stray_pids() { ps -e -o pid=,stat=,args= | awk -v d="$fake" '$2 !~ /^Z/ && index($0, d "/nightjar") { print $1 }'; }
cleanup() {
  local pid
  for pid in $(stray_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/script_checks.sh
source "$(dirname "$0")/../support/script_checks.sh"

# The stand-in program: FAKE_MODE "hold" stays until killed, "first-fails"
# ends range 0 at once without a capture and holds the others, "frames"
# writes its range's frames (256 x 256, more than a pipe holds) and manifest.
# Beside it, the build's timeline table and grid tool, as the script needs.
mkdir -p "$fake/Data"
cp "$build_dir/timeline.tsv" "$build_dir/nightjar-timeline" "$fake/"
cat >"$fake/nightjar" <<'STUB'
#!/usr/bin/env bash
dir=$NIGHTJAR_CAPTURE_DIR
hold() { mkfifo "$dir/hold"; echo $$ >"$dir/pid"; read -r -t "${FAKE_HOLD:-600}" <>"$dir/hold" || true; }
case $FAKE_MODE in
  hold) hold ;;
  first-fails) ((NIGHTJAR_CAPTURE_START == 0)) && exit 0; hold ;;
  frames)
    fps=$NIGHTJAR_CAPTURE_FPS
    grid=$(dirname "$0")/nightjar-timeline
    n=$(($("$grid" first "$fps" "$NIGHTJAR_CAPTURE_END") - $("$grid" first "$fps" "$NIGHTJAR_CAPTURE_START")))
    ffmpeg -v error -nostdin -f lavfi -i color=c=red:s=256x256 -frames:v "$n" -start_number 0 "$dir/frame_%06d.png"
    printf 'fps = %s\nevery = 1\nframes = %s\nwidth = 256\nheight = 256\n' "$fps" "$n" >"$dir/capture.txt" ;;
esac
STUB
chmod +x "$fake/nightjar"
: >"$fake/Data/demo21.ogg"  # not a soundtrack: the final encode fails
mkdir -p "$work/out"
out=$work/out/demo.mp4
base=(--build "$fake" --fps 1 --to 2000)

# Refusals, each with status 1 (package.sh: 2) and a message, before any
# capture starts. what | says | script | arguments | environment
cases=(
  "--to past 2^64 wraps round to 282000|--to is at most 282000|tools/capture/capture.sh|--jobs 1 --build $fake --to 18446744073709833616 $out|"
  "--from that is huge|--from is at most 282000|tools/capture/capture.sh|--jobs 1 --build $fake --from 99999999999999999999 $out|"
  "--fps that wraps round|--fps takes 1 .. 1000|tools/capture/capture.sh|--jobs 1 --build $fake --fps 18446744073709551617 $out|"
  "--jobs that wraps round|--jobs takes a whole number above 0|tools/capture/capture.sh|--jobs 18446744073709551617 ${base[*]} $out|"
  "--range that wraps round|--range takes I/N|tools/capture/capture.sh|--range 0/18446744073709551617 ${base[*]} $work/r|"
  "more ranges than the memory holds|--jobs 2 is more than this machine holds at once: at most 1|tools/capture/capture.sh|--jobs 2 ${base[*]} $out|CAPTURE_RANGE_MB=999999999"
  "a memory figure that is no number|CAPTURE_RANGE_MB takes MB above 0|tools/capture/capture.sh|--jobs 1 ${base[*]} $out|CAPTURE_RANGE_MB=lots"
  "the output is a folder|the output $work/out is a folder|tools/capture/capture.sh|--jobs 1 ${base[*]} $work/out|"
  "the output's folder is missing|the output's folder $work/nowhere does not exist|tools/capture/capture.sh|--jobs 1 ${base[*]} $work/nowhere/demo.mp4|"
  "a clamped --size is told (then a missing folder)|--size 99999x99999 is clamped to 16384x16384|tools/capture/capture.sh|--jobs 1 ${base[*]} --size 99999x99999 $work/nowhere/demo.mp4|"
  "--join into a folder|the output $work/out is a folder|tools/capture/capture.sh|--join --build $fake $work $work/out|"
  "package.sh outside packaging/|usage: ./package.sh|package.sh|../capture|"
  "package.sh on the shared part|usage: ./package.sh|package.sh|common|"
  "package.sh on the deb-src library|usage: ./package.sh|package.sh|debsrc|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what says name arguments environment <<<"$row"
  read -r -a args <<<"$arguments"
  want=1
  [[ $name == package.sh ]] && want=2
  status=0
  err=$(env $environment FAKE_MODE=hold "$source_dir/$name" "${args[@]}" 2>&1 >/dev/null) || status=$?
  check "$what: status $want ($status)" test "$status" -eq "$want"
  check "$what: says '$says'" grep -qF -- "$says" <<<"$err"
  check "$what: no capture started" test -z "$(stray_pids)"
done
check "no work folder left by the refusals" test -z "$(find "$work/out" -name '.capture-*')"

# A range that fails (range 0 writes no capture) stops the range still
# running; so does SIGTERM to the script.
status=0
FAKE_MODE=first-fails "$source_dir/tools/capture/capture.sh" --jobs 2 --force "${base[@]}" "$out" 2>"$work/err" || status=$?
check "a failing range: status 1 ($status)" test "$status" -eq 1
check "a failing range: says which" grep -qF "range 0/2 wrote no capture" "$work/err"
check "a failing range: no range left running ($(stray_pids | xargs))" test -z "$(stray_pids)"

FAKE_MODE=hold "$source_dir/tools/capture/capture.sh" --jobs 2 --force "${base[@]}" "$out" 2>"$work/err" &
script_pid=$!
# Both ranges hold before the signal.
for ((tries = 0; tries < 600 && $(find "$work/out" -name pid | wc -l) < 2; tries++)); do sleep 0.1; done
check "two ranges started" test "$(find "$work/out" -name pid | wc -l)" -eq 2
kill -TERM "$script_pid"
status=0
wait "$script_pid" || status=$?
check "SIGTERM: status 143 ($status)" test "$status" -eq 143
check "SIGTERM: no range left running ($(stray_pids | xargs))" test -z "$(stray_pids)"
check "SIGTERM: no work folder left" test -z "$(find "$work/out" -name '.capture-*')"

# Every range done, and the final encode fails (the soundtrack is not one):
# the segments stay, with the command that encodes them again.
status=0
# 60 frames of 256 x 256: more than the pipe between the reading and the
# encoding ffmpeg holds, so the reading side fails too.
FAKE_MODE=frames "$source_dir/tools/capture/capture.sh" --jobs 1 --build "$fake" --fps 30 --to 2000 "$out" 2>"$work/err" || status=$?
kept=$(find "$work/out" -maxdepth 1 -name '.capture-*' | head -1)
check "a failed encode: status 1 ($status)" test "$status" -eq 1
check "a failed encode: the segment is kept" test -f "$kept/range_000.mkv"
check "a failed encode: says where, and how to join again" \
  grep -qF "the segments are kept in $kept. Encode them again with: $source_dir/tools/capture/capture.sh --join --build $fake $kept $out" "$work/err"
check "a failed encode: no second message blames the segments" bash -c '! grep -q "could not read" "$1"' _ "$work/err"
check "a failed encode: no ffmpeg left running" test -z "$(ps -e -o args= | grep -F -- "$kept" | grep -v grep || true)"

checks_result
