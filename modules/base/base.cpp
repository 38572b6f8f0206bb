// Base module entry points: see base.h for the module's description.
// The work is done by the units loader, debuglog and clock.
#include "base.h"

#include "clock.h"
#include "debuglog.h"
#include "loader.h"

void* dlOpen(const char* name) { return base_loader::open_library(name); }

void* dlGetProc(void* handle, const char* name) {
  base_log::trace_lookup(name);
  return base_loader::find_proc(handle, name);
}

int32_t dlClose(void* handle) { return base_loader::close_library(handle); }

void dbgInit(const char* file, int32_t console) { base_log::open_log(file, console != 0); }

void dbgLog(const char* text) { base_log::write_line(text); }

int32_t GetTime(void) { return base_clock::reading_ms(); }

void ResetTimer(void) { base_clock::reset(); }

void SetAdjust(int32_t step_us) { base_clock::set_adjust(step_us); }

void PauseTimer(void) { base_clock::toggle_pause(); }

void StepTimer(void) { base_clock::step(); }

void SetStepRate(int32_t steps_per_second) { base_clock::set_step_rate(steps_per_second); }

void SetResetTime(int32_t ms) { base_clock::set_reset_time(ms); }

int32_t GetResetCount(void) { return base_clock::reset_count(); }

void SetLoop(int32_t start_ms, int32_t end_ms) { base_clock::set_loop(start_ms, end_ms); }

void ShiftTimer(int32_t us) { base_clock::shift(us); }
