// Progress lines of a long capture on stderr: frames done, of how many, and
// the time left, every few seconds of wall time.
//
//   capture: catching up, 450 of 900 frames before the start, 0:15 to go
//   capture: 120 of 300 frames, 1:05 left
//   capture: 120 frames, demo time 45.2 s          (no end time set)
//   capture: done, 300 frames written in 2:10       (only after a progress line)
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace wm_progress {

// Where a capture stands after a presented frame.
struct Counts {
  int64_t catchup_done = 0;   // frames drawn cheaply before capture_start
  int64_t catchup_total = 0;  // of these
  int64_t drawn = 0;          // frames from capture_start on
  int64_t to_draw = -1;       // of these; -1 without an end time
  int64_t written = 0;
  int32_t demo_ms = 0;        // clock reading
};

using Clock = std::chrono::steady_clock;

struct Progress {
  int32_t interval_s = 0;  // 0: silent
  Clock::time_point begun{};
  Clock::time_point drawing_begun{};
  Clock::time_point last_line{};
  bool counting = false;
  bool drawing = false;
  bool printed = false;

  Progress() = default;
  explicit Progress(int32_t interval) : interval_s(interval) {}
};

// The interval for the capture_progress setting: the setting itself, or for
// -1, 10 s when stderr is a terminal (a person is watching) and 0 otherwise.
int32_t interval_for(int32_t setting);

// Notes the counts after a frame; writes a line when one is due.
void tick(Progress& progress, const Counts& counts);

// A closing line, when any progress line was written.
void finish(Progress& progress, int64_t written);

// The text of a progress line (without "capture: "), from the counts and
// the wall time spent catching up and drawing so far.
std::string line(const Counts& counts, double catchup_seconds, double drawing_seconds);

// "0:05", "12:34", "1:02:03".
std::string duration_text(double seconds);

}  // namespace wm_progress
