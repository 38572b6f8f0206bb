// What every window-manager module keeps the same way, whatever shows its
// picture (an SDL window, a page's canvas): the settings, the playback they
// resolve to, the GL library's handle and the Base module's entry points.
// The entry points that only read these are defined once, in wm_state.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "playback.h"
#include "settings.h"

namespace wm_state {

// The message box's title.
inline constexpr const char* kMessageTitle = "nightjar";

struct Shared {
  wm_settings::Settings settings;
  bool settings_loaded = false;
  void* gl_library = nullptr;
  wm_playback::Playback playback;
  std::string settings_error;  // a capture that would write no frame
};

Shared& shared();

// Reads the settings file and the environment again.
void load_settings();
// The settings, read on first use.
const wm_settings::Settings& settings();

// wmPreInit's part after the GL library: a capture that would write no
// frame is kept as the settings error (the program refuses the run before
// it loads); otherwise capture mode starts when asked and the playback is
// applied to the Base clock. 1 when capture mode cannot start (the reason
// on stderr), else 0.
int32_t start_playback();
// Ends capture mode, gives the Base clock back to the wall clock and forgets
// the playback and the settings error (wmUnLoad).
void stop_playback();

// A line in the program's log (Base's dbgLog, when the program handed it
// over; dropped while the log is off).
void log_line(const std::string& text);
// Base's StepTimer, once per presented frame, when it was handed over.
void step_base_clock();

}  // namespace wm_state
