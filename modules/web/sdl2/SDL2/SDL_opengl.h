// The web build has no SDL2 (emscripten's is a port it may not download):
// what the window-manager units take from SDL_opengl.h is GL's own header.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
