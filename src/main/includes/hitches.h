// hitches — where a run's frame times stutter: per part, the median and
// 99th-percentile frame time, the frames that took more than three times the
// median, whether those come at a regular period of demo time (something
// that runs every so often and holds a frame up), and the first second of
// the part against the rest (the driver compiles its code for a new state on
// first use).
//
// Shared by the "-bmark" summary and tools/perf/hitches, which reads a
// "benchmarkframes.csv" from any run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/includes/parts.h"

namespace demo {

struct TimedFrame {
  int32_t demo_ms;  // demo time at the frame's start
  float frame_ms;   // how long the frame took
};

// A frame is a hitch when it takes more than this many times the median.
inline constexpr double HITCH_FACTOR = 3.0;

struct HitchStats {
  int64_t frames = 0;
  double median_ms = 0;
  double p99_ms = 0;
  double worst_ms = 0;
  int64_t hitches = 0;
};

struct Period {
  double ms = 0;        // 0: the hitches come at no regular period
  double strength = 0;  // 0 (spread evenly) .. 1 (exactly periodic)
  double phase_ms = 0;  // where in the period they come, from demo time 0
};

// Median, 99th percentile (nearest rank), worst and hitch count of FRAMES,
// measured against MEDIAN_MS (the median of the frames themselves when
// negative): the first second of a part is judged by the whole part's median.
HitchStats hitch_stats(const std::vector<TimedFrame>& frames, double median_ms = -1);

// The period between MIN_MS and MAX_MS (1 ms steps) at which the demo times
// in TIMES line up best (the length of the mean of their phase vectors).
// Below MIN_EVENTS times, or when no period reaches MIN_STRENGTH, none.
inline constexpr int MIN_PERIOD_EVENTS = 5;
inline constexpr double MIN_PERIOD_STRENGTH = 0.5;
Period strongest_period(const std::vector<int32_t>& times_ms, int32_t min_ms = 100, int32_t max_ms = 2000);

// The hitch report of frames tagged with their part (1 to PART_COUNT; others are
// skipped): a heading, then a row per part that drew, with its whole run,
// its hitches' period and its first second against the rest.
struct PartFrame {
  uint8_t part;
  TimedFrame frame;
};
std::vector<std::string> hitch_report_lines(const std::vector<PartFrame>& frames,
                                            const char* const (&part_names)[PART_COUNT]);

}  // namespace demo
