// gl — the OpenGL entry points, bound by name at start-up from the library the
// window-manager module opened for its context. All drawing code calls GL only
// through these variables (GLCLEAR for "glClear"); the program does not link GL.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1  // the EXT prototypes give the variables their types
#endif
#include <GL/gl.h>
#ifdef _WIN32
// Windows' gl.h comes with <windows.h>, whose MEM_FREE macro would replace
// the memory manager's MEM_FREE, and claims two EXT extensions as its own,
// which hides their prototypes in glext.h.
#undef MEM_FREE
#undef GL_EXT_vertex_array
#undef GL_EXT_paletted_texture
#endif
#include <GL/glext.h>

#include <string>
#include <vector>

#include "gl/gl_names.h"

namespace gl {

#define NIGHTJAR_GL_DECLARE(name, VARIABLE, used) extern decltype(&::name) VARIABLE;
NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_GL_DECLARE)
#undef NIGHTJAR_GL_DECLARE

// The GL library handle (from the window-manager module, or opened by name).
extern void* GLLIB;

// The entry point NAME of LIBRARY; a build with NIGHTJAR_HOST_FFGL takes
// every GL and GLU name from the page's fixed-function layer instead, drawn
// on the desktop library, so that its frames can be compared on one
// rasteriser with the library's own fixed function.
void* gl_proc(void* library, const char* name);

// Binds every GL entry point from the library NAME (opened through the Base
// module), or from the window-manager module's library when NAME is null.
bool INITGLFROMLIBRARY(const char* name);
// Start slot 3: binds GL from the window-manager module's library and ends
// the program, naming them, when entry points the program calls are missing.
void SYSGLINIT();

// Names of entry points the program calls that are not bound.
std::vector<std::string> missing_used_entry_points();
// Ends the program through MSGBOX, naming them, when any of those is missing.
void check_used_entry_points();
// "a, b, c": names for a message.
std::string join_names(const std::vector<std::string>& names);
// Number of GL entry points bound by INITGLFROMLIBRARY (platform ones included).
int entry_point_count();

// Start-up hook of gl: registers "GL unit ..." in start slot 3.
void startup();

}  // namespace gl
