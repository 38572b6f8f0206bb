#include "clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <limits>

namespace base_clock {
namespace {

// A step of step_num / step_den microseconds; step_num 0 = wall-clock mode.
struct ClockState {
  int64_t step_num = 0;
  int64_t step_den = 1;
  int64_t origin_us = 0;    // wall-clock mode: monotonic time of reading 0
  int64_t stepped_base_us = 0;  // stepped mode: the reading before the first counted step
  int64_t steps = 0;            // stepped mode: steps since stepped_base_us
  bool paused = false;
  int64_t paused_us = 0;    // the frozen reading while paused
  int64_t reset_us = 0;     // what ResetTimer sets the reading to
  int32_t resets = 0;
  int64_t loop_start_us = 0;  // loop_end_us > loop_start_us: readings loop between them
  int64_t loop_end_us = 0;
};

ClockState g_clock;

#ifdef _WIN32
int64_t monotonic_us() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const int64_t ticks = count.QuadPart;
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}
#else
int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
#endif

bool stepped() { return g_clock.step_num > 0; }

int64_t running_reading_us() {
  if (stepped()) return g_clock.stepped_base_us + g_clock.steps * g_clock.step_num / g_clock.step_den;
  return monotonic_us() - g_clock.origin_us;
}

// A reading at or past the loop's end falls back into the loop, so the
// clock runs through it again and again, exactly periodic.
int64_t looped(int64_t us) {
  const int64_t length = g_clock.loop_end_us - g_clock.loop_start_us;
  if (length <= 0 || us < g_clock.loop_end_us) return us;
  return g_clock.loop_start_us + (us - g_clock.loop_start_us) % length;
}

int64_t reading_us() { return looped(g_clock.paused ? g_clock.paused_us : running_reading_us()); }

// Makes the running clock read `value_us` from now on.
void set_running_reading(int64_t value_us) {
  g_clock.stepped_base_us = value_us;
  g_clock.steps = 0;
  g_clock.origin_us = monotonic_us() - value_us;
}

void set_step(int64_t num, int64_t den) {
  int64_t now = running_reading_us();
  g_clock.step_num = num;
  g_clock.step_den = den;
  set_running_reading(now);
}

bool g_started = [] {
  set_running_reading(0);
  return true;
}();

}  // namespace

int32_t reading_ms() {
  int64_t ms = reading_us() / 1000;
  if (ms < 0) return 0;
  if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms);
}

void reset() {
  g_clock.paused_us = g_clock.reset_us;
  set_running_reading(g_clock.reset_us);
  if (g_clock.resets < std::numeric_limits<int32_t>::max()) ++g_clock.resets;
}

void set_adjust(int32_t step_us) {
  if (step_us < 0) return;
  set_step(step_us, 1);
}

void set_step_rate(int32_t steps_per_second) {
  if (steps_per_second < 0) return;
  if (steps_per_second == 0) {
    set_step(0, 1);
    return;
  }
  set_step(1000000, steps_per_second);
}

void set_reset_time(int32_t ms) {
  if (ms < 0) return;
  g_clock.reset_us = static_cast<int64_t>(ms) * 1000;
}

int32_t reset_count() { return g_clock.resets; }

void set_loop(int32_t start_ms, int32_t end_ms) {
  const bool valid = start_ms >= 0 && end_ms > start_ms;
  g_clock.loop_start_us = valid ? static_cast<int64_t>(start_ms) * 1000 : 0;
  g_clock.loop_end_us = valid ? static_cast<int64_t>(end_ms) * 1000 : 0;
}

// Moves what the reading is counted from rather than reading the clock and
// setting it again: the time between two readings would be lost at every
// shift, and a stepped clock would drop the fraction of a microsecond its
// counted steps carry.
void shift(int32_t us) {
  if (g_clock.paused)
    g_clock.paused_us += us;
  else if (stepped())
    g_clock.stepped_base_us += us;
  else
    g_clock.origin_us -= us;
}

void toggle_pause() {
  if (g_clock.paused) {
    g_clock.paused = false;
    set_running_reading(g_clock.paused_us);
  } else {
    g_clock.paused_us = running_reading_us();
    g_clock.paused = true;
  }
}

void step() {
  if (!stepped() || g_clock.paused) return;
  ++g_clock.steps;
}

}  // namespace base_clock
