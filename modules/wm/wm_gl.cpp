#include "wm_gl.h"

#if defined(__EMSCRIPTEN__) || defined(NIGHTJAR_HOST_FFGL)
// A page's GL is its fixed-function layer (modules/web/ffgl.cpp); a host
// build made to compare frames with it draws through the same layer.
#define WM_GL_FFGL 1
extern "C" void* ffgl_proc_address(const char* name);
extern "C" int ffgl_bind_backend(void* (*lookup)(const char* name));
#endif
#ifndef __EMSCRIPTEN__
#include <SDL2/SDL.h>
#endif

namespace wm_gl {
namespace {

Procs g_procs;
bool g_complete = false;

void* gl_proc(const char* name) {
#ifdef WM_GL_FFGL
  return ffgl_proc_address(name);
#else
  return SDL_GL_GetProcAddress(name);
#endif
}

}  // namespace

bool load() {
#if defined(WM_GL_FFGL) && !defined(__EMSCRIPTEN__)
  // On the desktop the layer draws on this context's own GLES 2 names; the
  // module may draw before the program binds GL.
  ffgl_bind_backend([](const char* name) { return SDL_GL_GetProcAddress(name); });
#endif
  bool complete = true;
#define WM_GL_LOAD(name)                                                   \
  g_procs.name = reinterpret_cast<decltype(g_procs.name)>(gl_proc(#name)); \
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
