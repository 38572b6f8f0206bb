// gui_start — the program as a desktop program: on Windows it is built for
// the GUI subsystem, so that a double-click opens no console window; started
// from a console (cmd, PowerShell, a script) it writes to that one.
//
// The failures before the window-manager module, which owns the message
// boxes, is there: a program started with a double-click on Windows has no
// console to read a line on, so the text also goes into a box from user32,
// which the program opens itself at run time. In batch mode from the
// environment (CI set, or NIGHTJAR_BATCH=1: nobody has read the settings
// file yet) no box waits for a person and the text goes to standard error
// instead. Elsewhere the caller's line on standard output is the whole
// message. gui_start_win32.cpp, gui_start_posix.cpp.
#pragma once

#include <string>

namespace kivutils {

// Windows: the console of the process that started the program, for
// standard output and error, where these are not already redirected (a
// file, a pipe: those stay); nothing without a parent console or elsewhere.
void attach_parent_console();

// Shows TEXT in a box with the stop icon, titled CAPTION, and returns once
// it is dismissed (Windows); nothing elsewhere.
void start_failure_box(const std::string& text, const char* caption);

// Why the module FILE of Modules\ ("WM.dll") does not load when a file is
// missing: "Modules\SDL2.dll is missing." for the first missing one among
// it and the libraries it needs in turn; "" when none is missing (or
// outside Windows).
std::string missing_library_note(const std::string& file);

// TEXT with missing_library_note(FILE) in a paragraph of its own after it,
// when a file is missing.
std::string naming_missing_library(const std::string& text, const std::string& file);

}  // namespace kivutils
