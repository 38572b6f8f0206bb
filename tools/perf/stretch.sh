# Shared by the measuring scripts in this folder (sourced, not run).
#
# A stretch is a stepped-clock capture run of part of the timeline with
# "-bmark" and no pictures written: the same frames on every run, timed by
# the program itself in benchmarkframes.csv. It starts WARMUP_MS before the
# measured stretch so that the particle pools have filled.
#
# Settings (environment): NIGHTJAR_WIDTH / NIGHTJAR_HEIGHT (800 x 600),
# STRETCH_FPS (30 frames a second of demo time), WARMUP_MS (3000).

# A failed run inside $(...) must stop the measuring script, not feed it figures.
shopt -s inherit_errexit

: "${NIGHTJAR_WIDTH:=800}" "${NIGHTJAR_HEIGHT:=600}" "${STRETCH_FPS:=30}" "${WARMUP_MS:=3000}"
export NIGHTJAR_WIDTH NIGHTJAR_HEIGHT

# parse_arguments [build-dir] [part...]: sets build (default: build beside
# the repo's root), BUSY_STRETCHES ("part start-ms" of a busy stretch of each
# part, from the build's timeline.tsv) and parts (default: every part).
parse_arguments() {
  build=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../../build}" && pwd)
  shift || true
  [[ -f "$build/timeline.tsv" ]] || { echo "no timeline.tsv in $build (build the program again)" >&2; exit 1; }
  mapfile -t BUSY_STRETCHES < <(awk -F '\t' '!/^#/ { print $1 " " $4 }' "$build/timeline.tsv")
  parts=("$@")
  ((${#parts[@]})) || mapfile -t parts < <(printf '%s\n' "${BUSY_STRETCHES[@]}" | cut -d' ' -f1)
}

# DATA_FOLDERS: the data tree every package ships.
source "$(dirname "${BASH_SOURCE[0]}")/../../packaging/common.sh"

# stage <build-dir>: a copy of the program beside its modules and the data
# tree, in a fresh folder (printed), so that runs do not share result files.
stage() {
  local build=$1 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/nightjar-perf-XXXXXX")
  cp "$build/nightjar" "$dir/"
  cp -r "$build/Modules" "$dir/"
  local data
  for data in "${DATA_FOLDERS[@]}"; do ln -s "$(cd "$build/$data" && pwd)" "$dir/$data"; done
  echo "$dir"
}

# run_stretch <stage-dir> <start-ms> <length-ms> [command prefix...]: one
# capture run of the program in the stage, under its own virtual display,
# leaving benchmarkframes.csv there.
run_stretch() {
  local dir=$1 start=$2 length=$3
  shift 3
  rm -f "$dir/benchmarkframes.csv"
  (cd "$dir" && env CI=1 NIGHTJAR_BATCH=1 NIGHTJAR_NOSOUND=1 NIGHTJAR_VSYNC=0 \
      NIGHTJAR_CAPTURE_DIR="$dir/capture" NIGHTJAR_CAPTURE_FPS="$STRETCH_FPS" \
      NIGHTJAR_CAPTURE_EVERY=1000000 NIGHTJAR_CAPTURE_CATCHUP=0 NIGHTJAR_CAPTURE_START=$((start - WARMUP_MS)) \
      NIGHTJAR_CAPTURE_END=$((start + length)) \
      xvfb-run -a -s "-screen 0 $((NIGHTJAR_WIDTH + 64))x$((NIGHTJAR_HEIGHT + 64))x24" \
      "$@" ./nightjar -bmark >/dev/null 2>&1)
}

# stretch_frame_times <stage-dir> <start-ms>: the frame times (ms, one a line)
# of the measured frames of the last run.
stretch_frame_times() {
  awk -F, -v from="$2" 'NR > 1 && $2 >= from { print $3 }' "$1/benchmarkframes.csv"
}

mean() { awk '{ s += $1; n++ } END { if (n) printf "%.3f\n", s / n; else print "nan" }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
