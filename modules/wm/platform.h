// What the WM module needs from the operating system beside SDL: the GL
// library and whether a person can see a message box. platform_posix.cpp: dlopen and X11/Wayland; platform_win32.cpp:
// LoadLibrary and the Windows desktop.
#pragma once

#include <string>

namespace wm_platform {

// The file name of the GL library, for messages.
const char* gl_library_name();
// Opens the GL library so that SDL's context and the program (through
// wmGetGLHandler) use the very same one; NULL on failure, with the reason
// in `error`.
void* open_gl_library(std::string& error);
void close_gl_library(void* library);
// True when a message box can reach a person: an X11 or Wayland display,
// or the Windows desktop.
bool has_display();
// SDL's video driver for the display that has_display() found ("x11" when
// DISPLAY is set, else "wayland"), or NULL where SDL has only one choice.
const char* display_video_driver();

}  // namespace wm_platform
