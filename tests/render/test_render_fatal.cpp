// Fatal roads of the texture manager and the scene renderer: in a child
// process the message on stderr, the fatal-message exit status, the message in
// the log; the camera checks, which come before any drawing, in this process.
#include <gtest/gtest.h>

#include "kivutils/backtrace.h"
#include "kivutils/sys.h"
#include "3dloom/_3dloom.h"
#include "render_fixture.h"
#include "scene_fixture.h"
#include "test_support.h"

using namespace render_test;

namespace {

class RenderFatal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!start_gl()) GTEST_SKIP() << "no display";
    picture = nj::test::read_file(solid_image("probe.png", 10, 20, 30));
  }
  std::string picture;
};

void expect_message(const ProbeResult& r, const std::string& message) {
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_NE(r.log.find(message), std::string::npos) << r.log;
}

TEST_F(RenderFatal, TextureFailuresEndWithTheLoaderMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string not_printed;
  };
  const Case cases[] = {
      {{"texture", "Textures/none.png", "-v"}, "Error occoured ! Texture Loader Error. ( Textures/none.png )",
       "loaded"},
      {{"reload", "Textures/a.png", "-v"}, "Error occoured ! Texture Loader Error. (NIL RETURN VALUE)",
       "reloaded"},
      {{"table-full", "Textures/a.png", "-v"},
       "Error occoured ! Texture Manager Error. All 1001 textures are in use. ( Textures/a.png )",
       "loaded past the table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProbeResult r = run_probe(c.args, {{"Textures/a.png", picture}});
    expect_message(r, c.message);
    EXPECT_EQ(r.out.find(c.not_printed), std::string::npos);
  }
}

TEST_F(RenderFatal, TheTableFillsUpToItsLastNode) {
  const ProbeResult r = run_probe({"table-full", "Textures/a.png"}, {{"Textures/a.png", picture}});
  EXPECT_EQ(r.out, "table filled\n");
}

const std::string kNoCameraUpper =
    "3DLOOM: Scene not renderable without camera animation target and position track";
const std::string kNoCameraMixed =
    "3DLoom: Scene not renderable without camera animation target and position track";

TEST(RenderCamera, ScenesWithoutBothCameraTracksAreNotRendered) {
  nj::test::init_runtime();
  using Render = void (*)(loom_format::_3DL_SCENE&);
  struct Case {
    const char* what;
    bool with_position;
    Render render;
    std::string message;
  };
  const Case cases[] = {
      {"render", false, [](loom_format::_3DL_SCENE& s) { loom::_3DL_RENDERSCENEANIM(s, 0.0f); }, kNoCameraUpper},
      {"render-position-only", true, [](loom_format::_3DL_SCENE& s) { loom::_3DL_RENDERSCENEANIM(s, 0.0f); },
       kNoCameraUpper},
      {"flaremap", false, [](loom_format::_3DL_SCENE& s) { loom::_3DL_FLAREMAP(s, 0.0f); }, kNoCameraUpper},
      {"setcam", false, [](loom_format::_3DL_SCENE& s) { loom::_3DL_SCENESETCAM(s, {0, -1, 0}, {0, 0, 0}); },
       kNoCameraMixed},
      {"setcamanim", false, [](loom_format::_3DL_SCENE& s) { loom::_3DL_SCENESETCAMANIM(s, 0.0f); },
       kNoCameraMixed},
      {"mirror", false,
       [](loom_format::_3DL_SCENE& s) { loom::_3DL_RENDERSCENEANIM_MIRROR(s, 0.0f, 1, 1, -1, 1, 0); },
       kNoCameraMixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loom_format::_3DL_SCENE scene = scene_test::scene_without_camera(c.with_position);
    const auto fatal = nj::test::catch_fatal([&] { c.render(scene); });
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->text, c.message);
    EXPECT_EQ(fatal->exit_code, kivutils::EXIT_CODE_FATAL_MESSAGE);
  }
}

TEST_F(RenderFatal, ASceneWithoutCameraEndsTheProcessWithItsMessage) {
  const ProbeResult r = run_probe({"no-camera", "render", "-v"});
  expect_message(r, kNoCameraUpper);
  EXPECT_EQ(r.out, "");
}

TEST(RenderStart, EngineVariablesStartWithTheirValues) {
  const ProbeResult r = run_probe({"start-values"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ambient 1 1 1 move 0 0 0 gscale 1 camera 0 0 0 0 0 0 flare 5 mouse 0 0 rendered 0 0 0 "
            "framebuffer 0 0\n");
}

}  // namespace
