// Interfaces: reading the text files, the interpolation modes, drawing the
// layers (placement, blending, upright images) and release; bad files end the
// program naming file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "3dloom/txman.h"
#include "ife/ife_main.h"
#include "ife/ife_parse.h"
#include "kivutils/backtrace.h"
#include "kivutils/sys.h"
#include "render_fixture.h"
#include "test_support.h"

using namespace render_test;
using namespace ife_main;

namespace {

// One layer of a file: the five value lines and the key lines.
std::string layer(const std::string& texture, int blend, const std::vector<std::string>& keys) {
  std::string text = texture + "\nsome/path\nlayer of " + texture + "\n" + std::to_string(keys.size()) + "\n" +
                     std::to_string(blend) + "\n";
  for (const std::string& k : keys) text += k + "\n";
  return text;
}

std::string interface_text(const std::vector<std::string>& layers) {
  std::string text = std::to_string(layers.size()) + "\n0\n";
  for (const std::string& l : layers) text += l;
  return text;
}

std::string key(int time, float x, float y, int mode, float angle, float w, float h, int r, int g, int b,
                int a) {
  std::ostringstream out;
  out << time << ' ' << x << ' ' << y << ' ' << mode << ' ' << angle << ' ' << w << ' ' << h << ' ' << r << ' '
      << g << ' ' << b << ' ' << a;
  return out.str();
}

void clear_screen() {
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TEST(IfeInterpolation, ModesAtTheMiddleAndTheEnds) {
  EXPECT_FLOAT_EQ(INTERPOLATELINEAR(0, 100, 0.5f, 0), 50.0f);
  EXPECT_NEAR(INTERPOLATELINEAR(0, 100, 0.5f, 1), 70.7107f, 1e-3);
  EXPECT_NEAR(INTERPOLATELINEAR(0, 100, 0.5f, 2), 29.2893f, 1e-3);
  for (uint8_t mode : {0, 1, 2}) {
    EXPECT_NEAR(INTERPOLATELINEAR(10, -30, 0.0f, mode), 10.0f, 1e-5);
    EXPECT_NEAR(INTERPOLATELINEAR(10, -30, 1.0f, mode), -30.0f, 1e-5);
  }
  EXPECT_FLOAT_EQ(INTERPOLATELINEAR(0, 100, 0.25f, 9), 25.0f);  // unknown modes move linearly
}

TEST(IfeParse, CommentsTrimmingAndKeyFields) {
  const std::string text =
      "# an interface\r\n"
      "  1 \t\r\n"
      "7\r\n"
      "#the layer\r\n"
      "\t logo.png  \r\n"
      "\r\n"
      "  Logo layer\r\n"
      "2\r\n"
      "2\r\n"
      "2.5 512 384.25 0.5 -90 1.024e3 768 255 128 0 255\r\n"
      "# between keys\r\n"
      " 3.5 +1 .5 1.5 0 10 10 1 2 3 4 \r\n"
      "anything after the last key is not read\n";
  const ParsedInterface p = parse_interface(text, "test.ife");
  EXPECT_EQ(p.keys, 7);
  ASSERT_EQ(p.layers.size(), 1u);
  const ParsedLayer& l = p.layers[0];
  EXPECT_EQ(l.texture_name, "logo.png");
  EXPECT_EQ(l.texture_path, "");
  EXPECT_EQ(l.layer_name, "Logo layer");
  EXPECT_EQ(l.blend, 2);
  ASSERT_EQ(l.keys.size(), 2u);
  // Whole numbers round to the nearest, halves to the even neighbour.
  EXPECT_EQ(l.keys[0].TIME, 2);
  EXPECT_EQ(l.keys[0].INTERPOLATION, 0);
  EXPECT_EQ(l.keys[1].TIME, 4);
  EXPECT_EQ(l.keys[1].INTERPOLATION, 2);
  EXPECT_FLOAT_EQ(l.keys[0].Y, 384.25f);
  EXPECT_FLOAT_EQ(l.keys[0].ANGLE, -90.0f);
  EXPECT_FLOAT_EQ(l.keys[0].WIDTH, 1024.0f);
  EXPECT_FLOAT_EQ(l.keys[0].G, 128.0f);
  EXPECT_FLOAT_EQ(l.keys[1].X, 1.0f);
  EXPECT_FLOAT_EQ(l.keys[1].Y, 0.5f);
  EXPECT_FLOAT_EQ(l.keys[1].A, 4.0f);
}

TEST(IfeParse, FieldsAreSplitAtSingleBlanksAndLinesCutAt255) {
  std::string_view f;
  ASSERT_TRUE(key_field("1 2  4", 2, 4, f));
  EXPECT_EQ(f, "");
  ASSERT_TRUE(key_field("1 2  4", 3, 4, f));
  EXPECT_EQ(f, "4");
  EXPECT_FALSE(key_field("1 2", 2, 3, f));
  ASSERT_TRUE(key_field("1 2 3 4", 2, 3, f));  // the last field runs to the end
  EXPECT_EQ(f, "3 4");
  ASSERT_TRUE(key_field("1\t2 3", 0, 2, f));  // a tab separates nothing
  EXPECT_EQ(f, "1\t2");
  EXPECT_EQ(trim_value("\x01 a b \x7f"), "a b \x7f");
  const std::string name(300, 'n');
  const ParsedInterface p =
      parse_interface(interface_text({layer(name, 0, {key(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0)})}), "long.ife");
  EXPECT_EQ(p.layers[0].texture_name, std::string(255, 'n'));
}

class IfeDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    txman::TXMAN_RELEASE_ALL();
    solid_image("white.png", 255, 255, 255);
    // A 64 x 64 picture: red top left, green top right, blue bottom left,
    // white bottom right (rows stored bottom row first).
    std::vector<uint8_t> quarters;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool top = y >= 32, right = x >= 32;
        const uint8_t r = (top && !right) || (!top && right) ? 255 : 0;
        const uint8_t g = (top && right) || (!top && right) ? 255 : 0;
        const uint8_t b = !top ? 255 : 0;
        quarters.insert(quarters.end(), {r, g, b});
      }
    }
    write_image("quarters.png", 64, 64, 24, quarters);
  }

  IFE_INTERFACE load(const std::string& name, const std::string& text) {
    const std::string path = work_dir() + "/" + name;
    nj::test::write_file(path, text);
    IFE_INTERFACE i{};
    IFE_LOAD(i, path, work_dir());
    return i;
  }

  // Centre of what is lit along the window's middle row, in virtual units.
  static float lit_centre_x() {
    const int y = window_height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < window_width(); ++x) {
      if (pixel(x, y).r > 0.5f) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) return -1;
    return (first + last + 1) / 2.0f * 1024.0f / window_width();
  }
};

TEST_F(IfeDrawing, KeysPlaceTheLayerWithTheirModesAndHoldOutsideTheirRange) {
  struct Case {
    int mode;
    float t, x;
  };
  const Case cases[] = {
      {0, 50, 500}, {1, 50, 100 + 800 * 0.70711f}, {2, 50, 100 + 800 * 0.29289f}, {0, -20, 100},
      {0, 0, 100},  {0, 100, 900},                 {0, 1e6f, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " t " << c.t);
    IFE_INTERFACE i = load("move.ife", interface_text({layer("white.png", 0,
                                                             {key(0, 100, 384, c.mode, 0, 40, 40, 255, 255, 255, 255),
                                                              key(100, 900, 384, 0, 0, 40, 40, 255, 255, 255, 255)})}));
    clear_screen();
    IFE_RENDER(i, c.t);
    EXPECT_NEAR(lit_centre_x(), c.x, 3.0f);
    IFE_FREE(i);
  }
}

TEST_F(IfeDrawing, AFullScreenLayerShowsThePictureUpright) {
  IFE_INTERFACE i = load("full.ife", interface_text({layer("quarters.png", 0,
                                                           {key(0, 512, 384, 0, 0, 1024, 768, 255, 255, 255, 255)})}));
  gl::GLENABLE(GL_LIGHTING);
  gl::GLENABLE(GL_CULL_FACE);
  IFE_RENDER(i, 0);
  const int w = window_width(), h = window_height();
  EXPECT_TRUE(near_rgb(pixel(w / 4, h * 3 / 4), {1, 0, 0}));
  EXPECT_TRUE(near_rgb(pixel(w * 3 / 4, h * 3 / 4), {0, 1, 0}));
  EXPECT_TRUE(near_rgb(pixel(w / 4, h / 4), {0, 0, 1}));
  EXPECT_TRUE(near_rgb(pixel(w * 3 / 4, h / 4), {1, 1, 1}));
  EXPECT_TRUE(near_rgb(pixel(10, 10), {0, 0, 1}));
  EXPECT_TRUE(near_rgb(pixel(w - 11, h - 11), {0, 1, 0}));
  IFE_FREE(i);
}

TEST_F(IfeDrawing, BlendModesOverABackground) {
  // A grey (0.4) full-screen layer, then the layer under test in white with
  // alpha A; mode 5 keeps the additive blending a previous layer set.
  struct Case {
    std::vector<int> blends;
    int alpha;
    float want;
  };
  const Case cases[] = {
      {{0}, 255, 1.0f},       {{1}, 0, 1.0f},          {{2}, 0, 0.4f},  {{2}, 128, 0.4f + 0.6f * 128 / 255},
      {{3}, 255, 0.4f},       {{4}, 255, 1.0f},        {{1, 5}, 0, 1.0f}, {{0, 5}, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.blends.back() << " alpha " << c.alpha);
    std::vector<std::string> layers = {layer("white.png", 0, {key(0, 512, 384, 0, 0, 1024, 768, 102, 102, 102, 255)})};
    for (std::size_t k = 0; k < c.blends.size(); ++k) {
      const bool probe = k + 1 == c.blends.size();
      // The helper layer before the probe sits in a corner.
      layers.push_back(layer("white.png", c.blends[k],
                             {probe ? key(0, 512, 384, 0, 0, 200, 200, 255, 255, 255, c.alpha)
                                    : key(0, 20, 20, 0, 0, 10, 10, 0, 0, 0, 255)}));
    }
    IFE_INTERFACE i = load("blend.ife", interface_text(layers));
    clear_screen();
    IFE_RENDER(i, 0);
    EXPECT_NEAR(pixel(window_width() / 2, window_height() / 2).r, c.want, 0.02f);
    IFE_FREE(i);
  }
}

// Layers that cannot change a pixel (transparent, black added, no area, or
// under a layer that covers the screen) are not drawn, yet leave their state
// for what comes next, as drawn layers do.
TEST_F(IfeDrawing, LayersThatChangeNothingStillLeaveTheirState) {
  struct Case {
    int blend;
    std::string probe;  // the last layer's key
    GLenum source, destination;
  };
  const Case cases[] = {
      {2, key(0, 512, 384, 0, 0, 1024, 768, 255, 255, 255, 0), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {1, key(0, 512, 384, 0, 0, 1024, 768, 0, 0, 0, 200), GL_ONE, GL_ONE},
      {4, key(0, 512, 384, 0, 0, 1024, 768, 0, 0, 0, 200), GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
      {2, key(0, 512, 384, 0, 0, 0, 768, 255, 255, 255, 255), GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    // Under the quarters, which cover the screen, a white layer never shows.
    IFE_INTERFACE i = load("still.ife",
                           interface_text({layer("white.png", 0, {key(0, 512, 384, 0, 0, 1024, 768, 255, 255, 255, 255)}),
                                           layer("quarters.png", 0, {key(0, 512, 384, 0, 0, 1100, 800, 255, 255, 255, 255)}),
                                           layer("white.png", c.blend, {c.probe})}));
    clear_screen();
    IFE_RENDER(i, 0);
    const int w = window_width(), h = window_height();
    EXPECT_TRUE(near_rgb(pixel(w / 4, h * 3 / 4), {1, 0, 0}));
    EXPECT_TRUE(near_rgb(pixel(w * 3 / 4, h / 4), {1, 1, 1}));
    GLint texture = 0, source = 0, destination = 0;
    gl::GLGETINTEGERV(GL_TEXTURE_BINDING_2D, &texture);
    gl::GLGETINTEGERV(GL_BLEND_SRC, &source);
    gl::GLGETINTEGERV(GL_BLEND_DST, &destination);
    EXPECT_EQ(texture, i.LAYERS[2].TEXTURE);
    EXPECT_TRUE(gl::GLISENABLED(GL_BLEND));
    EXPECT_EQ(static_cast<GLenum>(source), c.source);
    EXPECT_EQ(static_cast<GLenum>(destination), c.destination);
    GLfloat colour[4] = {};
    gl::GLGETFLOATV(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], i.LAYERS[2].KEY[0].R / 255.0f);
    EXPECT_FLOAT_EQ(colour[3], i.LAYERS[2].KEY[0].A / 255.0f);
    IFE_FREE(i);
  }
}

TEST_F(IfeDrawing, NoLayersStillTurnsTheSceneStateOffAndFreeingTwiceIsHarmless) {
  IFE_INTERFACE empty = load("empty.ife", "0\n0\n");
  EXPECT_EQ(empty.NUMOFLAYERS, 0);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE}) gl::GLENABLE(cap);
  IFE_RENDER(empty, 0);
  for (GLenum cap : {GL_LIGHTING, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE}) EXPECT_FALSE(gl::GLISENABLED(cap));
  IFE_FREE(empty);

  // Two layers of one picture share its texture; freeing gives both references back.
  IFE_INTERFACE two = load("two.ife", interface_text({layer("white.png", 0, {key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0)}),
                                                      layer("white.png", 0, {key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0)})}));
  EXPECT_EQ(two.LAYERS[0].TEXTURE, two.LAYERS[1].TEXTURE);
  EXPECT_EQ(txman::TEXTURES[0].REQS, 2);
  EXPECT_EQ(txman::TEXTURES[0].TEXTTYPE, txman::LINEAR);
  EXPECT_EQ(two.LAYERS[1].LAYERNAME.view(), "layer of white.png");
  const int32_t texture = two.LAYERS[0].TEXTURE;
  IFE_FREE(two);
  EXPECT_EQ(two.NUMOFLAYERS, 0);
  EXPECT_EQ(two.LAYERS, nullptr);
  EXPECT_FALSE(gl::GLISTEXTURE(texture));
  IFE_FREE(two);
}

TEST_F(IfeDrawing, KeysSharingATimeMakeACut) {
  IFE_INTERFACE i = load("cut.ife", interface_text({layer("white.png", 0,
                                                          {key(0, 100, 384, 0, 0, 40, 40, 255, 255, 255, 255),
                                                           key(10, 300, 384, 0, 0, 40, 40, 255, 255, 255, 255),
                                                           key(10, 700, 384, 0, 0, 40, 40, 255, 255, 255, 255),
                                                           key(20, 900, 384, 0, 0, 40, 40, 255, 255, 255, 255)})}));
  const std::pair<float, float> cases[] = {{5, 200}, {10, 700}, {15, 800}};
  for (const auto& [t, x] : cases) {
    clear_screen();
    IFE_RENDER(i, t);
    EXPECT_NEAR(lit_centre_x(), x, 3.0f) << t;
  }
  IFE_FREE(i);
}

// ---- bad files ----------------------------------------------------------------

class IfeBadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!start_gl()) GTEST_SKIP() << "no display";
    picture = nj::test::read_file(solid_image("layer.png", 1, 2, 3));
  }
  ProbeResult load(const std::string& text) {
    return run_probe({"ife", "Interfaces/bad.ife", "-v"},
                     {{"Interfaces/bad.ife", text}, {"Textures/layer.png", picture}});
  }
  std::string picture;
};

// The parser's faults, in this process through the fatal seam: the whole
// file is parsed before anything is allocated or drawn.
TEST(IfeParse, MalformedFilesEndNamingFileAndLine) {
  nj::test::init_runtime();
  const nj::test::TempDir dir("nightjar-ife");
  const std::string path = dir.file("bad.ife");
  const std::string good_key = key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0);
  const std::string head = "1\n0\nlayer.png\npath\nname\n";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"x1\n0\n", "line 1: 'x1' is not a valid integer value"},
      {"-1\n0\n", "line 1: negative layer count -1"},
      {"1\n-4\n", "line 2: negative key count -4"},
      {"5\n0\n" + layer("layer.png", 0, {good_key}), "line 2: 5 layers announced but only 6 lines follow"},
      {head + "0\n0\nspare line\n", "line 6: layer 'name' has no keys"},
      {head + "-2\n0\n" + good_key + "\n", "line 6: negative key count -2"},
      {head + "9\n0\n" + good_key + "\n", "line 7: 9 keys announced but only 1 lines follow"},
      {head + "1\n256\n" + good_key + "\n", "line 7: blend mode 256 is out of range 0-255"},
      {head + "1\n2.5\n" + good_key + "\n", "line 7: '2.5' is not a valid integer value"},
      {head + "2\n0\n" + key(10, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0) + "\n" + good_key + "\n",
       "line 9: key time 0 comes after time 10: keys must be in time order"},
      {head + "1\n0\n0 1 2 0 0 10 10 255 255 x 255\n", "line 8: field 10 of the key line, 'x', is not a number"},
      {head + "1\n0\n0  1 2 0 0 10 10 255 255 255\n", "line 8: field 2 of the key line, '', is not a number"},
      {head + "1\n0\n0 1 2 0 0 10 10 255 255\n",
       "line 8: key line has 9 fields, 11 expected (one blank between fields)"},
      {head + "1\n0\n0 1 2 0 0 10 10 255 255 255 255 255\n",
       "line 8: field 11 of the key line, '255 255', is not a number"},
      {head + "1\n0\n0 1 2 0 0 nan 10 255 255 255 255\n", "line 8: field 6 of the key line, 'nan', is not a number"},
      {head + "1\n0\n0 1 2 0 0 1e39 10 255 255 255 255\n",
       "line 8: field 6 of the key line, '1e39', is not a number"},
      {head + "1\n0\n0 1 2 256 0 1 10 255 255 255 255\n", "line 8: interpolation mode '256' is out of range 0-255"},
      {head + "1\n0\n3e9 1 2 0 0 1 10 255 255 255 255\n", "line 8: key time '3e9' is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    nj::test::write_file(path, c.text);
    IFE_INTERFACE loaded{};
    const auto fatal = nj::test::catch_fatal([&] { IFE_LOAD(loaded, path, dir.path); });
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->text, "Error occoured ! Interface file error. ( " + path + " " + c.reason + " )");
    EXPECT_EQ(fatal->exit_code, kivutils::EXIT_CODE_FATAL_MESSAGE);
    EXPECT_EQ(loaded.NUMOFLAYERS, 0);
  }
}

TEST_F(IfeBadFiles, AMalformedFileEndsTheProcessNamingFileAndLine) {
  const std::string good_key = key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0);
  const std::string head = "1\n0\nlayer.png\npath\nname\n";
  const ProbeResult r = load("x1\n0\n");
  const std::string message =
      "Error occoured ! Interface file error. ( Interfaces/bad.ife line 1: 'x1' is not a valid integer value )";
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_NE(r.log.find(message), std::string::npos);
  EXPECT_EQ(r.out, "");
  // A well-formed file loads (the malformed ones differ from it in one place),
  // also with every block tracked: load and free give back what they took.
  const ProbeResult good = run_probe({"ife", "Interfaces/bad.ife", "-d"},
                                     {{"Interfaces/bad.ife", head + "1\n0\n" + good_key + "\n"},
                                      {"Textures/layer.png", picture}});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "loaded 1\n");
  EXPECT_EQ(good.err, "");
}

TEST_F(IfeBadFiles, MissingOrShortFilesAreRunTimeErrorsAndMissingTexturesLoaderErrors) {
  const std::string message(kivutils::RUNTIME_ERROR_MESSAGE);
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string err, log;
  };
  const Case cases[] = {
      {{}, message, "runtime error 2 at"},
      {{{"Interfaces/bad.ife", ""}}, message, "runtime error 100 at"},
      // Enough lines for the counts, yet the second layer's blend line is missing.
      {{{"Interfaces/bad.ife", "2\n0\n" + layer("layer.png", 0, {key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0),
                                                                 key(1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0),
                                                                 key(2, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0)}) +
                                  "layer.png\npath\nname\n1\n"}},
       message, "runtime error 100 at"},
      {{{"Interfaces/bad.ife", "1\n0\n" + layer("gone.png", 0, {key(0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0)})}},
       "Error occoured ! Texture Loader Error. ( Textures/gone.png )", "Texture Loader Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    auto files = c.files;
    files.emplace_back("Textures/layer.png", picture);
    const ProbeResult r = run_probe({"ife", "Interfaces/bad.ife", "-v"}, files);
    EXPECT_EQ(r.status, nj::test::status_for_message(c.err));
    EXPECT_EQ(r.err, c.err + "\n");
    EXPECT_NE(r.log.find(c.log), std::string::npos) << r.log;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
