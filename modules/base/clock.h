// Clock of the Base module.
//
// Wall-clock mode (SetAdjust(0), the default): the reading follows
// CLOCK_MONOTONIC from the last reset. Stepped mode: the reading stands
// still and advances by a fixed step at each StepTimer(), so a capture run
// renders the same frames at the same times on any machine. The step is
// either n whole microseconds (SetAdjust(n), n > 0) or exactly 1/n second
// (SetStepRate(n), n > 0). Steps are counted, not summed as rounded
// microseconds: after k steps of 1/30 s the reading is floor(k * 1000 / 30)
// ms, with no drift however long the run. Readings are floor(total_us /
// 1000) ms, clamped to 0..INT32_MAX. Switching modes keeps the current
// reading. A negative SetAdjust or SetStepRate is ignored (mode and step
// unchanged); SetStepRate(0) is the wall clock, like SetAdjust(0).
//
// ResetTimer sets the reading to the reset time (0 unless SetResetTime
// chose another, in whole ms) in both modes, keeps the pause state and
// counts itself: reset_count() is the number of resets since the module was
// loaded, which tells a capture which frames come after the program's
// start-up reset and which after the reset at the music start.
// SetLoop(start, end) (ms, end > start; anything else: no loop) makes every
// reading at or past end fall back by whole loop lengths into start ..
// end - 1: the clock plays the stretch again and again. ShiftTimer(us) moves
// the reading by us microseconds (negative: back), as from then on; it is how
// the music player keeps the clock on what is heard.
// PauseTimer toggles: the first call freezes the reading, the next resumes
// from there; paused time does not count, and StepTimer does not advance a
// paused clock. StepTimer does nothing in wall-clock mode.
#pragma once

#include <cstdint>

namespace base_clock {

int32_t reading_ms();
void reset();
void set_adjust(int32_t step_us);
void set_step_rate(int32_t steps_per_second);
void set_reset_time(int32_t ms);
int32_t reset_count();
void set_loop(int32_t start_ms, int32_t end_ms);
void shift(int32_t us);
void toggle_pause();
void step();

}  // namespace base_clock
