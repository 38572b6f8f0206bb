#!/usr/bin/env bash
# Where each part's frame time goes: a sampling profile (perf, CPU time) of
# a busy stretch of every part, less a run that only loads, split into the
# program's own code, the GL driver's work on the main thread (state,
# vertices, set-up), the rasteriser threads (llvmpipe's fill), the copy
# into the X server and the rest; in CPU milliseconds per frame.
#
#   tools/perf/profile.sh [build-dir] [part...]      default: build, parts 1-8
#
# LENGTH_MS (4000) of demo time per stretch; see stretch.sh for the rest.
# Needs perf (./setup.sh perf).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stretch.sh"
parse_arguments "$@"
: "${LENGTH_MS:=4000}"
rate=997

dir=$(stage "$build")
trap 'rm -rf "$dir"' EXIT

# Samples per category, "name count" lines, for the last perf record.
categories() {
  perf report -i "$dir/perf.data" --stdio --no-children -g none --sort comm,dso,sym -F sample,comm,dso,sym 2>/dev/null |
    awk '!/^#/ && NF >= 3 {
      n = $1; comm = $2; dso = $3; sym = $0
      # Start-up timing of the CPU rating (a spin for a stretch of wall
      # time, so its CPU time follows the machine load) and the one picture
      # a capture writes are no part of a frame.
      if (sym ~ /GETTSC|GETPITVALUE|gettimeofday|wm_png|stbiw__/) next
      if (comm ~ /^llvmpipe/) c = "fill"
      else if (comm == "Xvfb") c = "xserver"
      else if (comm != "nightjar") c = "other"
      else if (dso ~ /swrast_dri|libglapi|libGL|libLLVM|JIT|libgallium/) c = "driver"
      else if (dso ~ /kernel|libX11|libxcb|libXext|vdso/) c = "system"
      else c = "program"
      s[c] += n
    } END { for (c in s) print c, s[c] }'
}

profile() {  # <start> <length> <warm-up>
  perf record -q -F $rate -o "$dir/perf.data" -- bash -c "$(declare -f run_stretch); STRETCH_FPS=$STRETCH_FPS WARMUP_MS=$3; $(declare -p NIGHTJAR_WIDTH NIGHTJAR_HEIGHT); run_stretch '$dir' $1 $2" >/dev/null 2>&1
  categories
}

# Loading alone (and one frame), to take away from every stretch; the
# stretches count their warm-up frames too.
base=$(profile 20000 0 0)
echo "CPU ms per frame at ${NIGHTJAR_WIDTH}x${NIGHTJAR_HEIGHT} (perf, $rate Hz; loading taken away)"
printf "%-6s %7s %9s %9s %9s %9s %9s %9s\n" part frames program driver fill xserver system total
for part in "${parts[@]}"; do
  start=$(printf '%s\n' "${BUSY_STRETCHES[@]}" | awk -v p="$part" '$1 == p { print $2 }')
  stretch=$(profile "$start" "$LENGTH_MS" "$WARMUP_MS")
  frames=$(($(wc -l < "$dir/benchmarkframes.csv") - 2))
  { echo "$base" | sed 's/^/base /'; echo "$stretch"; } | awk -v f="$frames" -v r=$rate -v p="$part" '
    $1 == "base" { b[$2] = $3; next } { s[$1] = $2 }
    END {
      split("program driver fill xserver system", order, " ")
      line = sprintf("%-6s %7d", p, f); total = 0
      for (i = 1; i <= 5; i++) { c = order[i]; v = (s[c] - b[c]) * 1000 / r / f; total += v; line = line sprintf(" %9.2f", v) }
      print line sprintf(" %9.2f", total)
    }'
done
