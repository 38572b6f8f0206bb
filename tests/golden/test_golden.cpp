// Golden frames: a few frames of every part (fades, overlays, particles, the
// image sequence, the figure's trails) compared with reference pictures kept
// in the repo. They are frames of the timeline checks' capture run of the
// whole timeline (tests/demo/test_demo_timeline.cpp: 2 frames a second,
// 800 x 600), which writes every frame; this file is built into test_demo so
// that both share that one run.
//
// The references are the captured frames halved by 2 x 2 box averaging. A
// frame matches when few pixels differ by more than a few levels and the
// average difference stays far below one level: Mesa's software rasteriser
// may round a texel or an edge pixel differently on another CPU, while a
// visible change moves many pixels or shifts a whole area's colour.
//
// With NIGHTJAR_GOLDEN_REFRESH=1 the run writes the references instead
// (tests/golden/refresh.sh). Frames that fail are written to golden-out/ in
// the build tree, as captured (halved) and as a difference picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "demo_run.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_ZLIB_COMPRESS golden_zlib_compress
static unsigned char* golden_zlib_compress(unsigned char* data, int length, int* out_length, int);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// stb_image_write's own deflate makes files half again as big as zlib's.
static unsigned char* golden_zlib_compress(unsigned char* data, int length, int* out_length, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(STBIW_MALLOC(size));
  if (out == nullptr || compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    STBIW_FREE(out);
    return nullptr;
  }
  *out_length = static_cast<int>(size);
  return out;
}

namespace nj::test {
const DemoRun& timeline_run();  // test_demo_timeline.cpp
}

namespace {

namespace fs = std::filesystem;
using nj::test::Picture;

constexpr int CAPTURE_FPS = 2;  // the timeline run's
constexpr int WIDTH = 800, HEIGHT = 600;

// Demo times (ms, on the run's 500 ms frame grid) and what each frame shows.
struct GoldenFrame {
  int ms;
  const char* name;
};
const GoldenFrame FRAMES[] = {
    {2000, "part1_fade_in"},        {14000, "part1_title"},          {28000, "part1_end"},
    {30000, "part2_fade_in"},       {42000, "part2_sparks"},         {54000, "part2_caption"},
    {60000, "part3_tunnel"},        {80000, "part3_city"},           {100000, "part3_fade_out"},
    {104000, "part4_blending"},     {110000, "part4_pulse"},         {116000, "part4_end"},
    {124000, "part5_studio"},       {140000, "part5_keys"},          {156000, "part5_credits"},
    {170000, "part6_image_sequence"}, {184000, "part6_crystals"},    {202000, "part6_fade_out"},
    {206000, "part7_figure"},       {234000, "part7_greetings"},     {260000, "part7_fade_out"},
    {266000, "part8_dawn"},         {274000, "part8_the_end"},       {280000, "part8_last"},
};

void PrintTo(const GoldenFrame& frame, std::ostream* out) { *out << frame.name << " (" << frame.ms << " ms)"; }

// Per-channel difference (of 255) above which a pixel of the halved picture
// counts as different, the share of such pixels a frame may have, and the
// largest mean difference over all channels. Measured on llvmpipe: the same
// machine gives the same bytes every run; forced down to SSE2 code it differs
// in at most 2 pixels beyond 10 levels and by a mean of 1.3 levels. Moving
// every overlay by one virtual unit, or dimming the particles by a tenth,
// fails.
constexpr int PIXEL_TOLERANCE = 10;
constexpr double DIFFERING_BUDGET = 0.0002;
constexpr double MEAN_TOLERANCE = 2.0;

Picture halve(const Picture& full) {
  Picture half;
  half.width = full.width / 2;
  half.height = full.height / 2;
  half.rgb.resize(static_cast<std::size_t>(half.width) * half.height * 3);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum = full.at(2 * x, 2 * y)[c] + full.at(2 * x + 1, 2 * y)[c] + full.at(2 * x, 2 * y + 1)[c] +
                        full.at(2 * x + 1, 2 * y + 1)[c];
        half.rgb[(static_cast<std::size_t>(y) * half.width + x) * 3 + c] = static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return half;
}

bool write_png(const std::string& path, const Picture& picture) {
  return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

struct Difference {
  long differing = 0;  // pixels with a channel beyond the tolerance
  double mean = 0.0;   // mean absolute difference per channel
  int largest = 0;
  Picture picture;     // the difference, amplified
};

Difference compare(const Picture& actual, const Picture& expected) {
  Difference d;
  d.picture = actual;
  long total = 0;
  const std::size_t pixels = actual.rgb.size() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(actual.rgb[i * 3 + c] - expected.rgb[i * 3 + c]);
      total += delta;
      worst = std::max(worst, delta);
      d.picture.rgb[i * 3 + c] = static_cast<unsigned char>(std::min(255, delta * 8));
    }
    d.largest = std::max(d.largest, worst);
    d.differing += worst > PIXEL_TOLERANCE;
  }
  d.mean = pixels ? static_cast<double>(total) / (pixels * 3) : 0.0;
  return d;
}

bool refreshing() {
  const char* value = std::getenv("NIGHTJAR_GOLDEN_REFRESH");
  return value != nullptr && std::string(value) == "1";
}

std::string reference_path(const GoldenFrame& frame) {
  return std::string(NIGHTJAR_GOLDEN_DIR) + "/" + frame.name + ".png";
}

class Golden : public ::testing::TestWithParam<GoldenFrame> {
 protected:
  static const nj::test::DemoRun* run;
  static void SetUpTestSuite() { run = &nj::test::timeline_run(); }
  void SetUp() override { nj::test::require_finished_run(*run); }
  static Picture captured(const GoldenFrame& frame) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06d.png", frame.ms * CAPTURE_FPS / 1000);
    return nj::test::load_png(run->capture + name);
  }
};
const nj::test::DemoRun* Golden::run = nullptr;

TEST_P(Golden, FrameMatchesItsReference) {
  const GoldenFrame& frame = GetParam();
  const Picture full = captured(frame);
  ASSERT_EQ(full.width, WIDTH) << frame.name << ": frame not captured";
  ASSERT_EQ(full.height, HEIGHT) << frame.name;
  const Picture actual = halve(full);
  if (refreshing()) {
    ASSERT_TRUE(write_png(reference_path(frame), actual)) << reference_path(frame);
    return;
  }
  const Picture expected = nj::test::load_png(reference_path(frame));
  ASSERT_EQ(expected.width, actual.width) << reference_path(frame) << " missing or of another size";
  ASSERT_EQ(expected.height, actual.height) << reference_path(frame);
  const Difference d = compare(actual, expected);
  const long budget = static_cast<long>(DIFFERING_BUDGET * actual.width * actual.height);
  const bool matches = d.differing <= budget && d.mean <= MEAN_TOLERANCE;
  std::printf("%-22s %6ld pixels beyond %d, mean %.3f, largest %d\n", frame.name, d.differing, PIXEL_TOLERANCE,
              d.mean, d.largest);
  if (!matches) {
    const fs::path out = fs::path(nj::test::build_dir()) / "golden-out";
    fs::create_directories(out);
    write_png((out / (std::string(frame.name) + ".png")).string(), actual);
    write_png((out / (std::string(frame.name) + "_diff.png")).string(), d.picture);
  }
  EXPECT_TRUE(matches) << frame.name << " at " << frame.ms << " ms: " << d.differing << " pixels differ by more than "
                       << PIXEL_TOLERANCE << " (budget " << budget << "), mean difference " << d.mean
                       << ", largest " << d.largest << "; see golden-out/ in the build tree";
}

INSTANTIATE_TEST_SUITE_P(Timeline, Golden, ::testing::ValuesIn(FRAMES),
                         [](const ::testing::TestParamInfo<GoldenFrame>& info) { return std::string(info.param.name); });

}  // namespace
