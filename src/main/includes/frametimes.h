// frametimes — how long every frame of a "-bmark" run took, beyond the
// per-part averages of the result files: one row per frame in
// "benchmarkframes.csv" and a per-part summary (average frame rate, 1 % low,
// 99th-percentile frame time, worst frame) and hitch report (hitches.h) in
// the log and on the console.
//
// A frame's time runs from the start of its loop pass to the start of the
// next one (drawing, presenting, the title), measured with the steady clock
// to a microsecond, whatever the demo clock does (a capture run steps it).
// Unlike the result files, the frame times are written however the run
// ended (Escape, a closed window, the end of a capture), for the frames
// that ran.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// What drew a frame: 1 to 8 a timeline part, or one of these.
inline constexpr uint8_t FRAME_NO_PART = 0;  // the clock passed the end before the frame
inline constexpr uint8_t FRAME_SYNTH = 9;    // synthesiser mode

// Starts recording when ENABLED, with room for the frames of a long run
// made up front so that the loop allocates nothing.
void frame_times_start(bool enabled);
// Marks the start of a frame drawn by PART at demo time DEMO_MS; closes the
// previous frame.
void frame_times_mark(uint8_t part, int32_t demo_ms);
// Closes the last frame (after the loop).
void frame_times_stop();

struct FrameStats {
  int64_t frames = 0;
  double average_fps = 0;  // frames over the time they took
  double low_1_fps = 0;    // frame rate over the slowest 1 % of frames
  double p99_ms = 0;       // 99th-percentile frame time (nearest rank)
  double worst_ms = 0;
};
FrameStats summarize_frame_times(std::vector<float> times_ms);

// The summary lines (a heading, a row per part that drew, "Overall").
std::vector<std::string> frame_summary_lines();

// The hitch report of the frames recorded (hitches.h).
std::vector<std::string> frame_hitch_lines();

// Writes "benchmarkframes.csv" ("part,demo_ms,frame_ms" rows) and the
// summary to the log and standard output. Does nothing when not recording.
void write_frame_times();

}  // namespace demo
