// The page's golden frames: capture runs in headless Chromium (the
// web.capture.* fixtures, page_test.py) against the native references,
// judged as the native golden test judges them. Skipped unless
// NIGHTJAR_WEB_PACKAGE names a web package (.ci/web.sh sets it).
//
// Two runs of the same page. Drawn by Mesa (llvmpipe, the native build's
// rasteriser, which the browser reaches through ANGLE's GL back end) the
// page is held to the native budget: whatever the page's own GL layer gets
// wrong shows there. Drawn by SwiftShader, Chromium's own software
// renderer, edges land a pixel earlier or later wherever they cross a pixel
// centre within 1/16 of a pixel: SwiftShader keeps 4 bits of a vertex's
// position below the pixel where llvmpipe keeps 8. The layer's vertices
// snapped to 1/16 of a pixel and drawn by llvmpipe differ from the
// references as the SwiftShader frames do (up to 190 pixels of 120 000 in
// the busiest frames) and from the SwiftShader frames in at most 28. No GL
// call gives that precision back, so that run has a budget of its own: 240
// pixels, with the native threshold and mean. A fault of the layer (a quad
// cut along the wrong diagonal, a missing mipmap level, a lighting term)
// moves thousands of pixels or the mean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "golden_compare.h"

namespace {

using nj::golden::GoldenFrame;
using nj::golden::Tolerance;

struct Renderer {
  const char* name;  // page_test.py --renderer, and the capture folder's suffix
  Tolerance tolerance;
};
void PrintTo(const Renderer& renderer, std::ostream* out) { *out << renderer.name; }

constexpr Tolerance SWIFTSHADER_TOLERANCE{10, 0.002, 2.0};
const Renderer RENDERERS[] = {{"mesa", nj::golden::NATIVE_TOLERANCE}, {"swiftshader", SWIFTSHADER_TOLERANCE}};

class WebGolden : public ::testing::TestWithParam<std::tuple<Renderer, GoldenFrame>> {
 protected:
  void SetUp() override {
    const char* package = std::getenv("NIGHTJAR_WEB_PACKAGE");
    if (package == nullptr || *package == '\0') GTEST_SKIP() << "NIGHTJAR_WEB_PACKAGE names no web package";
  }
  static std::filesystem::path build_path(const std::string& folder) {
    return std::filesystem::path(nj::test::build_dir()) / folder;
  }
};

TEST_P(WebGolden, FrameMatchesTheNativeReference) {
  const auto& [renderer, frame] = GetParam();
  const std::filesystem::path captured =
      build_path(std::string("web-capture-") + renderer.name) / nj::golden::capture_name(frame);
  nj::golden::expect_matches_reference(nj::test::load_png(captured.string()), frame, renderer.tolerance,
                                       build_path(std::string("web-golden-out-") + renderer.name).string());
}

INSTANTIATE_TEST_SUITE_P(Page, WebGolden,
                         ::testing::Combine(::testing::ValuesIn(RENDERERS), ::testing::ValuesIn(nj::golden::frames())),
                         [](const ::testing::TestParamInfo<WebGolden::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  nj::golden::test_name(std::get<1>(info.param));
                         });

}  // namespace
