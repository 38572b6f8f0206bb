// The preview tool draws a saved scene with its textures, particles and an
// interface into a picture file.
#include <gtest/gtest.h>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivutils.h"
#include "render_fixture.h"
#include "test_support.h"

#include <filesystem>

using namespace render_test;

namespace {

class Preview : public GlTest {};

TEST_F(Preview, DrawsSceneParticlesAndInterfaceIntoAPicture) {
  const std::string dir = nj::test::make_temp_dir("preview");
  std::filesystem::create_directories(dir + "/tex");
  const std::string red = solid_image("red.png", 255, 0, 0);
  const std::string green = solid_image("green.png", 0, 255, 0);
  std::filesystem::copy_file(red, dir + "/tex/red.png");
  std::filesystem::copy_file(green, dir + "/tex/green.png");
  std::filesystem::copy_file(green, dir + "/tex/spark.png");

  _3DL_SCENE s = new_scene("preview", 1, 2);
  s.CAMPOSITION[0] = {0, 0, -10, 2};  // a little above, so sprites have a basis
  s.MATERIAL[0].TEXTURED = 1;
  s.MATERIAL[0].TEXTNAME = kivutils::make_pstring("red.png");
  make_quad(s, 0, 0, 0, 0, 4, 4, 0);
  make_quad(s, 1, 0, 0, -20, 1, 1, 0);  // out of sight; emits
  _3DL_PARTICLEDATA& e = s.OBJ[1].PARTICLE;
  e.ENABLED = 1;
  e.TEXTURENAME = kivutils::make_pstring("spark.png");
  e.NEWPARTICLE = 2;
  e.POWER = 10;
  e.DELTAPOWER = 1;
  e.SIZE = 0.1f;
  finish(s);
  loom_io::_3DL_SAVE(s, dir + "/scene.3dl");
  release(s);
  nj::test::write_file(dir + "/corner.ife",
                       "1\n0\ngreen.png\n\ncorner\n1\n0\n0 100 100 0 0 100 100 255 255 255 255\n");

  nj::test::RunOptions options;
  options.args = {"--scene", dir + "/scene.3dl", "--textures", dir + "/tex", "--interface", dir + "/corner.ife",
                  "--interface-textures", dir + "/tex", "--frame", "3", "--particles", "--width", "320",
                  "--height", "240", "--out", dir + "/shot.png"};
  options.env = {{"CI", "1"}};
  const nj::test::RunResult r = nj::test::run(nj::test::build_dir() + "/nightjar-preview", options);
  EXPECT_EQ(r.status, 0) << r.err;
  // Four particle steps (frames 0, 1, 2 and the picture's 3): 2 + 4 + 6 + 8 sprites.
  EXPECT_EQ(r.out, dir + "/shot.png: 320x240, 2 objects and 4 triangles drawn, 20 particles\n");

  kivutils::TXBITMAP* shot = kivutils::TXLOAD(dir + "/shot.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->WIDTH, 320);
  EXPECT_EQ(shot->HEIGHT, 240);
  auto at = [&](int x, int y) {  // rows bottom row first
    const uint8_t* p = shot->IMAGE + (static_cast<std::size_t>(y) * 320 + x) * (shot->BPP / 8);
    return Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  };
  EXPECT_TRUE(near_rgb(at(160, 120), {1, 0, 0}));
  EXPECT_TRUE(near_rgb(at(100 * 320 / 1024, 100 * 240 / 768), {0, 1, 0}));
  EXPECT_TRUE(near_rgb(at(310, 230), {0, 0, 0}));
  kivutils::TXFREE(shot);
  nj::test::remove_tree(dir);
}

TEST(PreviewUsage, BadSwitchesEndWithStatusTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--out", "x.png"}, {"--scene", "a.3dl"}, {"--frame", "soon", "--out", "x.png"},
        {"--bogus", "1", "--out", "x.png"}}) {
    nj::test::RunOptions options;
    options.args = args;
    const nj::test::RunResult r = nj::test::run(nj::test::build_dir() + "/nightjar-preview", options);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: nightjar-preview"), std::string::npos);
  }
}

}  // namespace
