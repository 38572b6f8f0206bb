// The demo's own frames in windows that are not 4:3 and at a render scale,
// captured whole and compared with a 4:3 capture of the same moments: the
// picture keeps its shape inside black bars, and a picture drawn at half
// size and scaled up shows what a half-size window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "demo_run.h"

namespace {

using nj::test::DemoRun;
using nj::test::Picture;

// Two moments, 25 s apart: part 1's title over the valley, part 2's columns
// with their caption. Every frame between is drawn, only these two written.
constexpr int kFirstMs = 15000, kEvery = 25;
const char* const kFrames[] = {"frame_000000.png", "frame_000025.png"};

void capture(DemoRun& run, int width, int height, const std::map<std::string, std::string>& extra = {}) {
  nj::test::DemoOptions options;
  options.capture_fps = 1;
  options.env = extra;
  options.env["NIGHTJAR_WIDTH"] = std::to_string(width);
  options.env["NIGHTJAR_HEIGHT"] = std::to_string(height);
  options.env["NIGHTJAR_CAPTURE_START"] = std::to_string(kFirstMs);
  options.env["NIGHTJAR_CAPTURE_END"] = std::to_string(kFirstMs + kEvery * 1000 + 1);
  options.env["NIGHTJAR_CAPTURE_EVERY"] = std::to_string(kEvery);
  nj::test::run_demo(run, options);
}

struct Rect {
  int x, y, width, height;  // from the top left
};

// Mean colour of each of columns x rows blocks of the rectangle.
std::vector<double> block_means(const Picture& p, const Rect& r, int columns, int rows) {
  std::vector<double> means;
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      const int x0 = r.x + bx * r.width / columns, x1 = r.x + (bx + 1) * r.width / columns;
      const int y0 = r.y + by * r.height / rows, y1 = r.y + (by + 1) * r.height / rows;
      double sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int c = 0; c < 3; ++c) sum[c] += p.at(x, y)[c];
      for (double s : sum) means.push_back(s / ((x1 - x0) * (y1 - y0)));
    }
  }
  return means;
}

// The rectangle of `shown` holds the whole of `reference`, scaled: block
// means agree within `tolerance` levels. Blocks are about 20 pixels of the
// smaller picture, so edges drawn at another resolution even out.
::testing::AssertionResult same_picture(const Picture& shown, const Rect& area, const Picture& reference,
                                        double tolerance) {
  const int columns = reference.width / 20, rows = reference.height / 20;
  const auto got = block_means(shown, area, columns, rows);
  const auto want = block_means(reference, {0, 0, reference.width, reference.height}, columns, rows);
  double worst = 0, brightness = 0;
  size_t worst_at = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    brightness += want[i] / got.size();
    if (std::fabs(got[i] - want[i]) > worst) {
      worst = std::fabs(got[i] - want[i]);
      worst_at = i / 3;
    }
  }
  if (brightness < 20) return ::testing::AssertionFailure() << "the reference is too dark to tell anything";
  if (worst <= tolerance) return ::testing::AssertionSuccess() << "worst block " << worst;
  return ::testing::AssertionFailure() << "block " << worst_at % columns << "," << worst_at / columns << " of "
                                       << columns << "x" << rows << " differs by " << worst;
}

// `shown` is `reference` scaled up twice with linear filtering: each 2 x 2
// box of it averages to the reference pixel blurred by [1 6 1] / 8 along
// each axis (edge pixels repeated), exactly up to rounding. A handful of
// pixels may differ between two runs of the demo anyway.
::testing::AssertionResult twice_as_large(const Picture& shown, const Picture& reference) {
  auto ref = [&](int x, int y, int c) {
    return reference.at(std::clamp(x, 0, reference.width - 1), std::clamp(y, 0, reference.height - 1))[c];
  };
  const double weight[3] = {1 / 8.0, 6 / 8.0, 1 / 8.0};
  int off = 0, first_x = 0, first_y = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double want = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) want += weight[dx + 1] * weight[dy + 1] * ref(x + dx, y + dy, c);
        const double got = (shown.at(2 * x, 2 * y)[c] + shown.at(2 * x + 1, 2 * y)[c] + shown.at(2 * x, 2 * y + 1)[c] +
                            shown.at(2 * x + 1, 2 * y + 1)[c]) /
                           4.0;
        if (std::fabs(got - want) > 4 && off++ == 0) {
          first_x = x;
          first_y = y;
        }
      }
    }
  }
  if (off <= reference.width * reference.height / 1000) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << off << " values differ, the first at " << first_x << "," << first_y;
}

::testing::AssertionResult black(const Picture& p, const Rect& r) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (p.at(x, y)[0] != 0 || p.at(x, y)[1] != 0 || p.at(x, y)[2] != 0)
        return ::testing::AssertionFailure() << "not black at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nj::test::have_display()) GTEST_SKIP() << "no display";
    if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  }

  // Runs the demo and loads its two frames, which must have this size.
  std::vector<Picture> frames(DemoRun& run, int width, int height,
                              const std::map<std::string, std::string>& extra = {}) {
    capture(run, width, height, extra);
    std::vector<Picture> pictures;
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    for (const char* name : kFrames) {
      pictures.push_back(nj::test::load_png(run.capture + "/" + name));
      EXPECT_EQ(pictures.back().width, width) << name;
      EXPECT_EQ(pictures.back().height, height) << name;
    }
    return pictures;
  }
};

TEST_F(Screens, A16By9WindowShowsThe4By3PictureBetweenBlackBars) {
  DemoRun reference_run, wide_run;
  const auto reference = frames(reference_run, 800, 600);
  const auto wide = frames(wide_run, 1280, 720);
  ASSERT_FALSE(HasFailure());
  for (size_t i = 0; i < reference.size(); ++i) {
    SCOPED_TRACE(kFrames[i]);
    EXPECT_TRUE(black(wide[i], {0, 0, 160, 720}));
    EXPECT_TRUE(black(wide[i], {1120, 0, 160, 720}));
    EXPECT_TRUE(same_picture(wide[i], {160, 0, 960, 720}, reference[i], 8));
  }
}

TEST_F(Screens, HalfRenderScaleShowsTheHalfSizePictureScaledUp) {
  DemoRun reference_run, scaled_run;
  const auto reference = frames(reference_run, 640, 480);
  const auto scaled = frames(scaled_run, 1280, 960, {{"NIGHTJAR_RENDER_SCALE", "0.5"}});
  ASSERT_FALSE(HasFailure());
  for (size_t i = 0; i < reference.size(); ++i) {
    SCOPED_TRACE(kFrames[i]);
    EXPECT_TRUE(twice_as_large(scaled[i], reference[i]));
  }
}

}  // namespace
