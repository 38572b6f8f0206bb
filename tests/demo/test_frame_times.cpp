// The frame-time summary of "-bmark": average, 1 % low, 99th percentile and
// worst frame, as frame-rate tools report them.
#include <gtest/gtest.h>

#include "main/includes/frametimes.h"

namespace {

std::vector<float> times(std::initializer_list<std::pair<int, float>> runs) {
  std::vector<float> out;
  for (auto [count, ms] : runs) out.insert(out.end(), count, ms);
  return out;
}

TEST(FrameTimes, SummaryOfEvenAndStutteringRuns) {
  struct Case {
    std::vector<float> frames;
    double average_fps, low_1_fps, p99_ms, worst_ms;
  };
  const Case cases[] = {
      // Even frames: every figure says the same.
      {times({{200, 10.0f}}), 100.0, 100.0, 10.0, 10.0},
      // One hitch in 100 frames: the average hardly moves, the 1 % low is
      // the hitch, the 99th percentile still the ordinary frame.
      {times({{99, 10.0f}, {1, 50.0f}}), 100 * 1000.0 / 1040.0, 20.0, 10.0, 50.0},
      // Two hitches in 101 frames: the slowest 1 % is two frames (rounded up).
      {times({{99, 10.0f}, {1, 40.0f}, {1, 60.0f}}), 101 * 1000.0 / 1090.0, 20.0, 40.0, 60.0},
      // A single frame is its own slowest 1 %.
      {times({{1, 8.0f}}), 125.0, 125.0, 8.0, 8.0},
  };
  for (const Case& c : cases) {
    const demo::FrameStats s = demo::summarize_frame_times(c.frames);
    EXPECT_EQ(s.frames, static_cast<int64_t>(c.frames.size()));
    EXPECT_NEAR(s.average_fps, c.average_fps, 1e-3) << c.frames.size();
    EXPECT_NEAR(s.low_1_fps, c.low_1_fps, 1e-3) << c.frames.size();
    EXPECT_NEAR(s.p99_ms, c.p99_ms, 1e-6) << c.frames.size();
    EXPECT_NEAR(s.worst_ms, c.worst_ms, 1e-6) << c.frames.size();
  }
}

TEST(FrameTimes, NoFramesGiveZeros) {
  const demo::FrameStats s = demo::summarize_frame_times({});
  EXPECT_EQ(s.frames, 0);
  EXPECT_EQ(s.average_fps, 0.0);
  EXPECT_EQ(s.worst_ms, 0.0);
}

}  // namespace
