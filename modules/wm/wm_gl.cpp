#include "wm_gl.h"

#include <SDL2/SDL.h>

namespace wm_gl {
namespace {

Procs g_procs;
bool g_complete = false;

}  // namespace

bool load() {
  bool complete = true;
#define WM_GL_LOAD(name)                                                                 \
  g_procs.name = reinterpret_cast<decltype(g_procs.name)>(SDL_GL_GetProcAddress(#name)); \
  complete = complete && g_procs.name != nullptr;
  NIGHTJAR_WM_GL_ENTRY_POINTS(WM_GL_LOAD)
#undef WM_GL_LOAD
  g_complete = complete;
  return complete;
}

void clear() {
  g_procs = Procs{};
  g_complete = false;
}

const Procs& procs() { return g_procs; }

bool complete() { return g_complete; }

void read_from_drawn_buffer() {
  GLint drawn = GL_BACK;
  g_procs.glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  g_procs.glReadBuffer(static_cast<GLenum>(drawn));
}

}  // namespace wm_gl
