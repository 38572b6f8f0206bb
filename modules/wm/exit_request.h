// Exit request of the WM module: set by a window close and by SIGINT or
// SIGTERM. The module installs its own signal handlers (and tells SDL not
// to) so that both signals work with or without a window.
#pragma once

namespace wm_exit {

void install_signal_handlers();
void restore_signal_handlers();
void request();
bool requested();
void clear();

}  // namespace wm_exit
