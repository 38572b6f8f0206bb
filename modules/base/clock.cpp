#include "clock.h"

#include <time.h>

#include <limits>

namespace base_clock {
namespace {

struct ClockState {
  int64_t step_us = 0;      // 0 = wall-clock mode
  int64_t origin_us = 0;    // wall-clock mode: monotonic time of reading 0
  int64_t stepped_us = 0;   // stepped mode: the reading
  bool paused = false;
  int64_t paused_us = 0;    // the frozen reading while paused
};

ClockState g_clock;

int64_t monotonic_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool stepped() { return g_clock.step_us > 0; }

int64_t running_reading_us() {
  if (stepped()) return g_clock.stepped_us;
  return monotonic_us() - g_clock.origin_us;
}

int64_t reading_us() { return g_clock.paused ? g_clock.paused_us : running_reading_us(); }

// Makes the running clock read `value_us` from now on.
void set_running_reading(int64_t value_us) {
  g_clock.stepped_us = value_us;
  g_clock.origin_us = monotonic_us() - value_us;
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
  g_clock.paused_us = 0;
  set_running_reading(0);
}

void set_adjust(int32_t step_us) {
  if (step_us < 0) return;
  int64_t now = running_reading_us();
  g_clock.step_us = step_us;
  set_running_reading(now);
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
  g_clock.stepped_us += g_clock.step_us;
}

}  // namespace base_clock
