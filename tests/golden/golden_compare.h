// golden_compare — the golden frames (demo times and names), and how a
// captured 800 x 600 frame is measured against its reference: both the
// native timeline run (test_golden.cpp) and the page's capture run
// (tests/web) are judged by it.
//
// The references are the captured frames halved by 2 x 2 box averaging. A
// frame matches when few pixels differ by more than a few levels and the
// average difference stays far below one level: a software rasteriser may
// round a texel or an edge pixel differently on another CPU, while a visible
// change moves many pixels or shifts a whole area's colour.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "demo_run.h"

namespace nj::golden {

// Demo times (ms, on the capture run's 500 ms frame grid) and what each
// frame shows.
struct GoldenFrame {
  int ms;
  const char* name;
};
std::span<const GoldenFrame> frames();
void PrintTo(const GoldenFrame& frame, std::ostream* out);
std::string test_name(const GoldenFrame& frame);

// The capture runs' grid and size.
constexpr int CAPTURE_FPS = 2;
constexpr int WIDTH = 800, HEIGHT = 600;

// "frame_NNNNNN.png": the capture file of a golden frame on that grid.
std::string capture_name(const GoldenFrame& frame);

// What may differ: per-channel difference (of 255) above which a pixel of
// the halved picture counts as different, the share of such pixels a frame
// may have, and the largest mean difference over all channels.
struct Tolerance {
  int pixel = 10;
  double differing_share = 0.0002;
  double mean = 2.0;
};

// Measured on llvmpipe: the same machine gives the same bytes every run;
// forced down to SSE2 code it differs in at most 2 pixels beyond 10 levels
// and by a mean of 1.3 levels. Moving every overlay by one virtual unit, or
// dimming the particles by a tenth, fails.
constexpr Tolerance NATIVE_TOLERANCE{};

std::string reference_path(const GoldenFrame& frame);
bool write_png(const std::string& path, const nj::test::Picture& picture);
nj::test::Picture halve(const nj::test::Picture& full);

struct Difference {
  long differing = 0;  // pixels with a channel beyond the tolerance
  double mean = 0.0;   // mean absolute difference per channel
  int largest = 0;
  nj::test::Picture picture;  // the difference, amplified
};
Difference compare(const nj::test::Picture& actual, const nj::test::Picture& expected, int pixel_tolerance);

// Checks a captured full-size frame against its reference with gtest
// assertions, prints its figures, and on a mismatch writes the halved frame
// and the difference picture to OUT_DIR.
void expect_matches_reference(const nj::test::Picture& full, const GoldenFrame& frame, const Tolerance& tolerance,
                              const std::string& out_dir);

}  // namespace nj::golden
