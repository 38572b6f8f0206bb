// The frame-time summary of "-bmark": average, 1 % low, 99th percentile and
// worst frame, as frame-rate tools report them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/includes/frametimes.h"
#include "main/includes/hitches.h"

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

// ---- the hitch report ----------------------------------------------------------

namespace {

// A part of FRAMES frames of ORDINARY ms from START, with the frames at the
// given indices taking SLOW ms.
std::vector<demo::TimedFrame> part_frames(int32_t start, int frames, float ordinary, const std::vector<int>& slow_at,
                                          float slow) {
  std::vector<demo::TimedFrame> out;
  double t = start;
  for (int i = 0; i < frames; ++i) {
    const bool is_slow = std::find(slow_at.begin(), slow_at.end(), i) != slow_at.end();
    out.push_back({static_cast<int32_t>(t), is_slow ? slow : ordinary});
    t += is_slow ? slow : ordinary;
  }
  return out;
}

TEST(Hitches, StatsCountFramesOverThreeTimesTheMedian) {
  const std::vector<demo::TimedFrame> frames = part_frames(0, 200, 8.0f, {10, 50, 120}, 40.0f);
  const demo::HitchStats s = demo::hitch_stats(frames);
  EXPECT_EQ(s.frames, 200);
  EXPECT_DOUBLE_EQ(s.median_ms, 8.0);
  EXPECT_DOUBLE_EQ(s.worst_ms, 40.0);
  EXPECT_EQ(s.hitches, 3);
  // Judged by another median (a part's whole run), the same frames: none
  // over 3 x 20 ms, but the stats still give their own median.
  const demo::HitchStats judged = demo::hitch_stats(frames, 20.0);
  EXPECT_EQ(judged.hitches, 0);
  EXPECT_DOUBLE_EQ(judged.median_ms, 8.0);
}

TEST(Hitches, PeriodOfRegularHitchesIsFoundAndOfScatteredOnesNot) {
  struct Case {
    const char* what;
    std::vector<int32_t> times;
    double period, phase;  // period 0: none
  };
  std::vector<int32_t> every_half_second, jittered, scattered;
  uint32_t seed = 12345;
  const auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int k = 0; k < 40; ++k) {
    every_half_second.push_back(30000 + k * 500 + 320);
    // Within 20 ms of the beat, and a beat now and then without a hitch.
    if (k % 3 != 0) jittered.push_back(30000 + k * 500 + 320 + next(41) - 20);
    scattered.push_back(30000 + next(20000));
  }
  const Case cases[] = {
      {"exact", every_half_second, 500, 320},
      // Jitter lines the times up worse at 250 (the beat's half) than at 500.
      {"jittered", jittered, 500, 320},
      {"scattered", scattered, 0, 0},
      {"too few", {1000, 1500, 2000, 2500}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const demo::Period p = demo::strongest_period(c.times);
    EXPECT_NEAR(p.ms, c.period, 2);
    if (c.period > 0) {
      EXPECT_NEAR(p.phase_ms, c.phase, 15);
    }
  }
}

TEST(Hitches, ReportSetsEachPartsFirstSecondAgainstTheRest) {
  // Part 2: a slow first frame (a state the driver had not seen), then even
  // frames; part 5: even frames with a hitch every half second.
  const char* const names[8] = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
  std::vector<demo::PartFrame> frames;
  for (const demo::TimedFrame& f : part_frames(29200, 600, 8.0f, {0}, 120.0f)) frames.push_back({2, f});
  std::vector<int> beats;
  for (int i = 40; i < 1000; i += 60) beats.push_back(i);
  for (const demo::TimedFrame& f : part_frames(118200, 1000, 8.0f, beats, 40.0f)) frames.push_back({5, f});
  const std::vector<std::string> lines = demo::hitch_report_lines(frames, names);
  ASSERT_EQ(lines.size(), 4u);  // two heading lines, two parts
  EXPECT_EQ(lines[2].substr(0, 2), "p2");
  EXPECT_NE(lines[2].find("none"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("120.00    1      8.00    0"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].substr(0, 2), "p5");
  // 60 frames of 8 ms and one of 40: a hitch every 512 ms.
  EXPECT_NE(lines[3].find("512 ("), std::string::npos) << lines[3];
}

}  // namespace
