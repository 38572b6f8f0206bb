// What the page's library tables need beside the modules' own lists
// (modules/*/*_api.h) and the OpenAL and GLU binding lists: X(name).
#pragma once

// The two zlib functions the program binds.
#define NIGHTJAR_WEB_Z_ENTRY_POINTS(X) X(compress2) X(uncompress)

// Used GLU names emscripten has no code for (tools/web/gl_probe.sh).
#define NIGHTJAR_WEB_GLU_ABSENT(X) X(gluPickMatrix) X(gluBuild2DMipmaps)
