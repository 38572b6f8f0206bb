#!/usr/bin/env bash
# Which GL and GLU entry points the program uses (the "used" flags of
# src/gl/gl_names.h and glu_names.h) emscripten's legacy GL emulation serves:
#   - by a direct link (the names the link leaves undefined), and
#   - through emscripten_GetProcAddress, the way the program binds them.
# Usage: tools/web/gl_probe.sh [work-dir]   (default build-web/gl-probe)
# Prints both lists of missing names and the counts.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tools/web/env.sh"
WORK=$(realpath -m "${1:-$ROOT/build-web/gl-probe}")
mkdir -p "$WORK"
cd "$WORK"
FLAGS=(-O1 -sLEGACY_GL_EMULATION=1)

# The used names, one a line, from the lists themselves.
printf '#include "gl/gl_names.h"\n#include "gl/glu_names.h"\n#define U(n, V, u) USED_##u n\nNIGHTJAR_GL_ENTRY_POINTS(U)\nNIGHTJAR_GLU_ENTRY_POINTS(U)\n' |
  cpp -P -I"$ROOT/src" - | tr ' ' '\n' | awk 'flag { print; flag = 0 } $0 == "USED_1" { flag = 1 }' > used.txt

# Each name referenced directly (declared without its prototype: only the
# link's verdict matters).
{
  echo '#include <stdio.h>'
  sed 's/.*/extern void &(void);/' used.txt
  echo 'int main(void) {'
  sed 's/.*/  printf("%p\\n", (void*)\&&);/' used.txt
  echo '}'
} > link.c
emcc "${FLAGS[@]}" link.c -o link.js > link.log 2>&1 || true
grep -o 'undefined symbol: [A-Za-z0-9_]*' link.log | awk '{ print $3 }' | sort -u > link_missing.txt

# Each name looked up at run time, as the program's binding does.
{
  echo '#include <stdio.h>'
  echo 'extern void* emscripten_GetProcAddress(const char* name);'
  echo 'static const char* const names[] = {'
  sed 's/.*/  "&",/' used.txt
  echo '};'
  echo 'int main(void) {'
  echo '  for (unsigned i = 0; i < sizeof names / sizeof *names; ++i)'
  echo '    if (!emscripten_GetProcAddress(names[i])) printf("%s\n", names[i]);'
  echo '}'
} > lookup.c
emcc "${FLAGS[@]}" lookup.c -o lookup.js > lookup.log 2>&1
web_node lookup.js 2> lookup.err | sort > lookup_missing.txt

total=$(wc -l < used.txt)
echo "used names: $total"
echo "not linked ($(wc -l < link_missing.txt) of $total): $(tr '\n' ' ' < link_missing.txt)"
echo "not found by emscripten_GetProcAddress ($(wc -l < lookup_missing.txt) of $total): $(tr '\n' ' ' < lookup_missing.txt)"
