// Golden frames: a few frames of every part (fades, overlays, particles, the
// image sequence, the figure's trails) compared with reference pictures kept
// in the repo. They are frames of the timeline checks' capture run of the
// whole timeline (tests/demo/test_demo_timeline.cpp: 2 frames a second,
// 800 x 600), which writes every frame; this file is built into test_demo so
// that both share that one run.
//
// With NIGHTJAR_GOLDEN_REFRESH=1 the run writes the references instead
// (tests/golden/refresh.sh). Frames that fail are written to golden-out/ in
// the build tree, as captured (halved) and as a difference picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "golden_compare.h"

namespace nj::test {
const DemoRun& timeline_run();  // test_demo_timeline.cpp
}

namespace {

using nj::golden::GoldenFrame;

bool refreshing() {
  const char* value = std::getenv("NIGHTJAR_GOLDEN_REFRESH");
  return value != nullptr && std::string(value) == "1";
}

class Golden : public ::testing::TestWithParam<GoldenFrame> {
 protected:
  static const nj::test::DemoRun* run;
  static void SetUpTestSuite() { run = &nj::test::timeline_run(); }
  void SetUp() override { nj::test::require_finished_run(*run); }
};
const nj::test::DemoRun* Golden::run = nullptr;

TEST_P(Golden, FrameMatchesItsReference) {
  const GoldenFrame& frame = GetParam();
  const nj::test::Picture full = nj::test::load_png(run->capture + "/" + nj::golden::capture_name(frame));
  if (refreshing()) {
    ASSERT_EQ(full.width, nj::golden::WIDTH) << frame.name << ": frame not captured";
    const std::string path = nj::golden::reference_path(frame);
    ASSERT_TRUE(nj::golden::write_png(path, nj::golden::halve(full))) << path;
    return;
  }
  nj::golden::expect_matches_reference(full, frame, nj::golden::NATIVE_TOLERANCE,
                                       (std::filesystem::path(nj::test::build_dir()) / "golden-out").string());
}

INSTANTIATE_TEST_SUITE_P(Timeline, Golden, ::testing::ValuesIn(nj::golden::frames()),
                         [](const ::testing::TestParamInfo<GoldenFrame>& info) {
                           return nj::golden::test_name(info.param);
                         });

}  // namespace
