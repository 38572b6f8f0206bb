// Clock of the Base module.
//
// Wall-clock mode (SetAdjust(0), the default): the reading follows
// CLOCK_MONOTONIC from the last reset. Stepped mode (SetAdjust(n), n > 0):
// the reading stands still and advances by exactly n microseconds at each
// StepTimer(), so a capture run renders the same frames at the same times
// on any machine. Readings are floor(total_us / 1000) ms, clamped to
// 0..INT32_MAX. Switching modes keeps the current reading. A negative
// SetAdjust is ignored (mode and step unchanged).
//
// ResetTimer sets the reading to 0 in both modes and keeps the pause state.
// PauseTimer toggles: the first call freezes the reading, the next resumes
// from there; paused time does not count, and StepTimer does not advance a
// paused clock. StepTimer does nothing in wall-clock mode.
#pragma once

#include <cstdint>

namespace base_clock {

int32_t reading_ms();
void reset();
void set_adjust(int32_t step_us);
void toggle_pause();
void step();

}  // namespace base_clock
