// The page's golden frames: the capture run in headless Chromium (the
// web.capture fixture, page_test.py) against the native references, judged
// as the native golden test judges them. Skipped unless NIGHTJAR_WEB_PACKAGE
// names a web package (.ci/web.sh sets it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "golden_compare.h"

namespace {

using nj::golden::GoldenFrame;

class WebGolden : public ::testing::TestWithParam<GoldenFrame> {
 protected:
  void SetUp() override {
    const char* package = std::getenv("NIGHTJAR_WEB_PACKAGE");
    if (package == nullptr || *package == '\0') GTEST_SKIP() << "NIGHTJAR_WEB_PACKAGE names no web package";
  }
  static std::string capture_dir() { return (std::filesystem::path(nj::test::build_dir()) / "web-capture").string(); }
};

TEST_P(WebGolden, FrameMatchesTheNativeReference) {
  const GoldenFrame& frame = GetParam();
  const nj::test::Picture full = nj::test::load_png(capture_dir() + "/" + nj::golden::capture_name(frame));
  nj::golden::expect_matches_reference(full, frame, nj::golden::NATIVE_TOLERANCE,
                                       (std::filesystem::path(nj::test::build_dir()) / "web-golden-out").string());
}

INSTANTIATE_TEST_SUITE_P(Page, WebGolden, ::testing::ValuesIn(nj::golden::frames()),
                         [](const ::testing::TestParamInfo<GoldenFrame>& info) {
                           return nj::golden::test_name(info.param);
                         });

}  // namespace
