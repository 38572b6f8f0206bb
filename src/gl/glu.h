// glu — the GLU entry points, bound by name from the first GLU library found.
#pragma once

#include "gl/gl.h"

#include <GL/glu.h>

#include <string>
#include <vector>

#include "gl/glu_names.h"

namespace glu {

#define NIGHTJAR_GLU_DECLARE(name, VARIABLE, used) extern decltype(&::name) VARIABLE;
NIGHTJAR_GLU_ENTRY_POINTS(NIGHTJAR_GLU_DECLARE)
#undef NIGHTJAR_GLU_DECLARE

extern void* GLULIB;  // null while no GLU library is open

// Opens the GLU library NAME and binds every entry point; false when it
// cannot be opened (nothing is logged then).
bool INITGLUFROMLIBRARY(const char* name);
// Start slot 4: tries the GLU file names in turn; none is fatal.
void SYSGLUINIT();
// Exit slot 4.
void SYSGLUDONE();

std::vector<std::string> missing_used_entry_points();

// Start-up hook of glu: registers "GLU unit ..." in start and exit slot 4.
void startup();

}  // namespace glu
