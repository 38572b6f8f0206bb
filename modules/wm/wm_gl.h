// The GL entry points the WM module calls itself: presenting a scaled
// picture (screen.h), reading frames back and drawing catch-up frames
// cheaply (capture.h). All GL 1.1, typed from SDL_opengl.h, looked up once
// per context through SDL_GL_GetProcAddress, which finds core entry points
// too (on Windows it falls back to opengl32.dll's own exports).
//
// The list has the shape of the program's GL list (gl_names.h) cut down to
// what differs: X(name) alone, because every entry is called (load() fails
// without any one of them, so there is no `used` flag) and the module keeps
// them in a struct under their own names (no upper-case variable).
#pragma once

#include <SDL2/SDL_opengl.h>

namespace wm_gl {

// clang-format off
#define NIGHTJAR_WM_GL_ENTRY_POINTS(X) \
  X(glGetIntegerv)       \
  X(glGetFloatv)         \
  X(glIsEnabled)         \
  X(glPushAttrib)        \
  X(glPopAttrib)         \
  X(glMatrixMode)        \
  X(glLoadIdentity)      \
  X(glLoadMatrixf)       \
  X(glGenTextures)       \
  X(glDeleteTextures)    \
  X(glBindTexture)       \
  X(glTexImage2D)        \
  X(glTexParameteri)     \
  X(glTexEnvi)           \
  X(glCopyTexSubImage2D) \
  X(glReadBuffer)        \
  X(glReadPixels)        \
  X(glPixelStorei)       \
  X(glViewport)          \
  X(glScissor)           \
  X(glEnable)            \
  X(glDisable)           \
  X(glClearColor)        \
  X(glClear)             \
  X(glColorMask)         \
  X(glPolygonMode)       \
  X(glColor4f)           \
  X(glBegin)             \
  X(glEnd)               \
  X(glTexCoord2f)        \
  X(glVertex2f)
// clang-format on

struct Procs {
#define WM_GL_FIELD(name) decltype(&::name) name = nullptr;
  NIGHTJAR_WM_GL_ENTRY_POINTS(WM_GL_FIELD)
#undef WM_GL_FIELD
};

// Looks every entry point up in the context that was just made current;
// false when one is missing.
bool load();

// Forgets the entry points; call once the context is gone.
void clear();

// The current context's entry points (all NULL before load).
const Procs& procs();

// True when load found every entry point.
bool complete();

// Points glReadBuffer at the colour buffer the program draws into: the back
// buffer of a double-buffered window, the front one of a single-buffered
// offscreen surface (which has no back buffer to read from).
void read_from_drawn_buffer();

}  // namespace wm_gl
