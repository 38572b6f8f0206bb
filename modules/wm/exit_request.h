// Exit request of the WM module: set by a window close and by SIGINT or
// SIGTERM (on Windows: Ctrl+C, Ctrl+Break, or closing the console, after
// which Windows ends the process within about 5 seconds: the handler waits up
// to 4 of them for the program to finish its frame and shut down). The module
// installs its own handlers (and tells SDL not to) so that these work with or
// without a window.
// exit_request_posix.cpp, exit_request_win32.cpp.
#pragma once

namespace wm_exit {

void install_signal_handlers();
void restore_signal_handlers();
void request();
bool requested();
void clear();

}  // namespace wm_exit
