// exit_signals — the program's own SIGINT and SIGTERM handling (on Windows:
// Ctrl+C, Ctrl+Break and closing the console) from its first instruction
// until the window-manager module takes the signals over in its
// pre-initialisation, and again after the module gives them back. Without
// it a signal during the CPU detection or the module's loading killed the
// process (status 130 or 143) instead of ending the run normally.
//
// The first signal only records the request, which the program reads with
// exit_requested (wm.h) between loading steps and frames; a second one ends
// the process the default way, so a start-up stuck before it polls can still
// be stopped. exit_signals_posix.cpp, exit_signals_win32.cpp.
#pragma once

namespace kivutils {

void install_exit_signal_handlers();
// True once a signal arrived while these handlers were installed.
bool exit_signal_received();

}  // namespace kivutils
