#!/usr/bin/env bash
# The sanitizer pass: the program and its modules built with AddressSanitizer
# and UndefinedBehaviorSanitizer (gcc; libasan is a shared library, so the
# modules the program opens at run time share the one runtime). It plays the
# whole timeline in capture mode at 2 frames a second with -v -d, captures a
# stretch offscreen without a display (EGL), then the damaged-data and
# bad-switch runs of the demo tests. It passes only when
# every run ends as it should, no sanitizer wrote a report and the timeline
# run left no memdebug.txt behind (the demo tests run their cases in staged
# folders of their own, without -d).
#
#   .ci/sanitize.sh            the whole pass
#   SANITIZE_END=30000 ...     the timeline run stops at 30 s (a quick look)
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/common.sh
./setup.sh

# The data tree comes from the host build that ./test.sh made (made here when
# this pass runs alone).
host_data_tree

BUILD=$(preset_dir sanitize)
cmake --preset sanitize
# Only what the runs below start: the program, its modules, the data tree and
# the demo test program.
cmake --build --preset sanitize -j"$(nproc)" --target nightjar Base WM TL Vorbis content_data test_demo

REPORTS=$(realpath "$BUILD")/sanitizer-reports
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
# Reports go to files (one per process, children included), so that a report
# from a child process of the tests is seen even when its test passes.
export ASAN_OPTIONS="log_path=$REPORTS/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$REPORTS/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(realpath .ci/lsan.supp):print_suppressions=0"
# Message boxes never wait for a person.
export CI=${CI:-1}
# Mesa's DRI driver keeps caches in its globals, and libGL unloads it at the
# end of the run: the unmapped globals no longer point at those blocks, so
# LeakSanitizer would report them with frames it cannot name. Loading the
# driver up front keeps it mapped to the end, where its blocks are still
# reachable. libasan comes first, as a preloaded runtime must.
PRELOAD="$(gcc -print-file-name=libasan.so):/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"

failed=0
fail() { echo "sanitize: $*" >&2; failed=1; }

# A run leaves its memory-tracking report in the program's folder when
# something it allocated was never freed.
rm -f "$BUILD/memdebug.txt"

# The whole timeline, captured at 2 frames a second.
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
echo "sanitize: the whole timeline in capture mode (2 fps, -v -d)"
settings=(NIGHTJAR_CAPTURE_DIR="$frames" NIGHTJAR_CAPTURE_FPS=2 NIGHTJAR_OFFSCREEN=0)
[[ -n "${SANITIZE_END:-}" ]] && settings+=(NIGHTJAR_CAPTURE_END="$SANITIZE_END")
set +e
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x1024x24" env LD_PRELOAD="$PRELOAD" "${settings[@]}" \
  ./nightjar -v -d > sanitize-timeline.log 2>&1)
status=$?
set -e
((status == 0)) || fail "the timeline run ended with status $status (log: $BUILD/sanitize-timeline.log)"
count=$(find "$frames" -name 'frame_*.png' | wc -l)
expected=$(( ${SANITIZE_END:-282000} / 500 ))
((count >= expected)) || fail "the timeline run wrote $count frames, fewer than $expected"
[[ -f "$BUILD/memdebug.txt" ]] && fail "the timeline run left memdebug.txt" && cat "$BUILD/memdebug.txt" >&2

# A capture without a display, as capture.sh runs its ranges: SDL's
# offscreen driver draws through EGL. glvnd's libEGL opens Mesa's EGL vendor
# library and closes it at exit, which orphans the blocks Mesa keeps in that
# library's globals (LeakSanitizer reported 1608 bytes with frames it could
# not name, and the run ended with status 1). Preloaded like the DRI driver,
# the library stays mapped to the end, where its blocks are still reachable.
# 28 to 32 s at 2 frames a second: the catch-up from 0 and part 2's sparks
# (about 2 s more for the pass).
echo "sanitize: an offscreen capture without a display (28 to 32 s, 2 fps)"
offscreen_frames=$(mktemp -d)
trap 'rm -rf "$frames" "$offscreen_frames"' EXIT
OFFSCREEN_PRELOAD="$PRELOAD:/usr/lib/$(gcc -print-multiarch)/libEGL_mesa.so.0"
set +e
(cd "$BUILD" && env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD="$OFFSCREEN_PRELOAD" \
  NIGHTJAR_CAPTURE_DIR="$offscreen_frames" NIGHTJAR_CAPTURE_FPS=2 NIGHTJAR_CAPTURE_START=28000 \
  NIGHTJAR_CAPTURE_END=32000 NIGHTJAR_OFFSCREEN=1 ./nightjar -v > sanitize-offscreen.log 2>&1)
status=$?
set -e
((status == 0)) || fail "the offscreen capture ended with status $status (log: $BUILD/sanitize-offscreen.log)"
count=$(find "$offscreen_frames" -name 'frame_*.png' | wc -l)
((count == 8)) || fail "the offscreen capture wrote $count frames, not 8"

# Damaged data trees and bad switches, each case in a child process.
echo "sanitize: damaged data and bad switches"
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x1024x24" env LD_PRELOAD="$PRELOAD" \
  ./test_demo --gtest_filter='DemoData.*:DemoSwitches.*') || fail "the demo tests failed"

if compgen -G "$REPORTS/*" > /dev/null; then
  fail "sanitizer reports:"
  for report in "$REPORTS"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
fi
((failed == 0)) && echo "sanitize: no sanitizer report, every run ended as it should"
exit "$failed"
