#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz and runs them one after another.
#
#   tools/fuzz/fuzz.sh                 every loader target, fuzz_vorbis and fuzz_ife, 600 s each
#   tools/fuzz/fuzz.sh TARGET [SECS]   one target, e.g. tools/fuzz/fuzz.sh fuzz_scene 60
#
# Each run starts from the seed corpus in build-fuzz/corpus/TARGET and keeps
# what it finds in fuzz-out/TARGET/corpus; crashes land in fuzz-out/TARGET/.
# A run ends with status 0 when the time is up without a finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source cmake/presets.sh
build=$(preset_dir fuzz)
seconds=${2:-600}

if [ $# -ge 1 ] && [ "$1" != all ]; then
  targets=$1
else
  targets="fuzz_scene fuzz_config fuzz_mocap fuzz_sync fuzz_vorbis fuzz_ife"
fi

cmake --preset fuzz >/dev/null
# shellcheck disable=SC2086
cmake --build --preset fuzz -j2 --target $targets

for target in $targets; do
  out=$root/fuzz-out/$target
  mkdir -p "$out/corpus" "$build/corpus/$target"
  extra=()
  [ -f "$build/corpus/$target.dict" ] && extra+=("-dict=$build/corpus/$target.dict")
  echo "== $target: $seconds s"
  "$build/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "${extra[@]}" "$out/corpus" "$build/corpus/$target"
done
