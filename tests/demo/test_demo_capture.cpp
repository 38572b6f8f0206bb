// Capture runs without a display server, and captures that start late:
// offscreen frames equal the Xvfb frames, a capture from T writes the
// frames a capture from 0 writes from T on, and a real-time run without a
// display ends with a message.
#include <gtest/gtest.h>

#include <cstdio>

#include "demo_run.h"
#include "kivutils/sys.h"

namespace {

using nj::test::DemoOptions;
using nj::test::DemoRun;

const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY"};

std::string frame_name(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.png", index);
  return name;
}

// A 320 x 240 capture at 10 frames a second from `start_ms` to `end_ms`.
DemoOptions small_capture(int start_ms, int end_ms) {
  DemoOptions options;
  options.capture_fps = 10;
  options.env = {{"NIGHTJAR_WIDTH", "320"},
                 {"NIGHTJAR_HEIGHT", "240"},
                 {"NIGHTJAR_CAPTURE_START", std::to_string(start_ms)},
                 {"NIGHTJAR_CAPTURE_END", std::to_string(end_ms)}};
  return options;
}

void expect_ran(const DemoRun& run) {
  ASSERT_FALSE(run.result.timed_out);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
}

// Frames `first` .. `first + count - 1` of `a` are frames 0 .. count - 1 of
// `b`, byte for byte (the encoder is deterministic, so equal pictures give
// equal files). Returns the number of frames that differ.
int frames_differing(const DemoRun& a, int first, const DemoRun& b, int count) {
  int differing = 0;
  for (int i = 0; i < count; ++i) {
    const std::string of_a = nj::test::read_file(a.capture + frame_name(first + i));
    const std::string of_b = nj::test::read_file(b.capture + frame_name(i));
    EXPECT_FALSE(of_a.empty() || of_b.empty()) << "frame " << i << " is missing";
    differing += of_a != of_b;
  }
  return differing;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  }
};

TEST_F(Capture, WithoutADisplayTheFramesEqualThoseUnderXvfbAndNothingIsSaid) {
  if (!nj::test::have_display()) GTEST_SKIP() << "no X display to compare with";
  DemoRun offscreen, xvfb;
  DemoOptions options = small_capture(30000, 31000);
  nj::test::run_demo(xvfb, options);
  options.unset_env = NO_DISPLAY;
  nj::test::run_demo(offscreen, options);
  expect_ran(xvfb);
  expect_ran(offscreen);
  EXPECT_EQ(offscreen.result.err, "");
  EXPECT_EQ(frames_differing(xvfb, 0, offscreen, 10), 0);
}

TEST_F(Capture, PlayingInRealTimeWithoutADisplayEndsWithAMessage) {
  DemoRun run;
  DemoOptions options;
  options.unset_env = NO_DISPLAY;
  options.timeout_seconds = 60;
  nj::test::run_demo(run, options);
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_NE(run.result.status, 0);
  EXPECT_NE(run.result.err.find("No display to play on"), std::string::npos) << run.result.err;
}

// Part 2's sparks: particles born before 31 s are still alive, and every
// spark's colour and velocity come from one random sequence that runs
// through the whole timeline.
TEST_F(Capture, ACaptureFromLateWritesTheFramesOfACaptureFromTheStart) {
  DemoRun from_start, caught_up, not_caught_up;
  DemoOptions options = small_capture(0, 33000);
  options.unset_env = NO_DISPLAY;
  nj::test::run_demo(from_start, options);
  options.env["NIGHTJAR_CAPTURE_START"] = "31000";
  nj::test::run_demo(caught_up, options);
  options.env["NIGHTJAR_CAPTURE_CATCHUP"] = "0";
  nj::test::run_demo(not_caught_up, options);
  expect_ran(from_start);
  expect_ran(caught_up);
  expect_ran(not_caught_up);
  EXPECT_NE(caught_up.file("capture/capture.txt").find("frames = 20\n"), std::string::npos);
  EXPECT_EQ(frames_differing(from_start, 310, caught_up, 20), 0);
  EXPECT_GT(frames_differing(from_start, 310, not_caught_up, 20), 0) << "the stretch shows no particles";
}

// Asked for nothing, the program says why before the user waits for the
// loading, with the status of an unusable setting.
TEST_F(Capture, ACaptureThatWouldWriteNoFrameIsRefusedBeforeTheLoading) {
  struct Case {
    int start_ms, end_ms;  // end -1: none
    const char* says;
  };
  const Case cases[] = {
      {300000, -1, "capture_start (300000 ms) lies at or past the end of the timeline"},
      {282000, -1, "capture_start (282000 ms) lies at or past the end of the timeline"},
      {2000, 1000, "capture_end (1000 ms) is not after capture_start (2000 ms)"},
      {1000, 1000, "capture_end (1000 ms) is not after capture_start (1000 ms)"},
      {1010, 1050, "no frame of the 10 fps grid lies from capture_start (1010 ms)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    DemoRun run;
    DemoOptions options = small_capture(c.start_ms, c.end_ms);
    if (c.end_ms < 0) options.env.erase("NIGHTJAR_CAPTURE_END");
    options.unset_env = NO_DISPLAY;
    options.args = {"-v"};
    options.timeout_seconds = 60;
    nj::test::run_demo(run, options);
    ASSERT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_BAD_SWITCH) << run.result.err;
    EXPECT_EQ(run.result.err.rfind(c.says, 0), 0u) << run.result.err;
    EXPECT_EQ(run.file("debug.log").find("Load: "), std::string::npos) << "it loaded first";
  }
}

// A folder where the first frame's file should go fails its write as a full
// disk does: the run stops there with the run-time error report.
TEST_F(Capture, AFrameThatCannotBeWrittenEndsWithTheRunTimeErrorReport) {
  const std::string scratch = nj::test::make_temp_dir("blocker");
  nj::test::write_file(scratch + "/blocker", "x");
  DemoRun run;
  DemoOptions options = small_capture(0, 1000);
  options.unset_env = NO_DISPLAY;
  options.extra_files = {{"capture/frame_000000.png/blocker", scratch + "/blocker"}};
  nj::test::run_demo(run, options);
  nj::test::remove_tree(scratch);
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_RUNTIME_ERROR) << run.result.err;
  EXPECT_NE(run.result.err.find("Capture stopped: "), std::string::npos) << run.result.err;
  EXPECT_NE(run.result.err.find("frame_000000.png"), std::string::npos) << run.result.err;
  EXPECT_NE(run.result.err.find("Runtime error found"), std::string::npos) << run.result.err;
}

// SIGTERM raised by the program itself right after its first instruction:
// the earliest a signal from outside can arrive, without a race.
TEST_F(Capture, ASignalRightAfterTheStartEndsTheRunNormally) {
  DemoRun run;
  DemoOptions options = small_capture(0, 1000);
  options.unset_env = NO_DISPLAY;
  options.env["NIGHTJAR_TEST_FAULT"] = "sigterm-at-start";
  options.args = {"-v"};
  nj::test::run_demo(run, options);
  ASSERT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_NORMAL) << run.result.err;
  EXPECT_FALSE(nj::test::exists(run.capture + frame_name(0))) << "the timeline ran";
}

}  // namespace
