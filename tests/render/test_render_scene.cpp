// Scene rendering: pass order, the per-material blend, depth and alpha-test
// tables, lights, picking, object control by name and the camera set-ups.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include "3dloom/_3dloom.h"
#include "kivutils/kivmem.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

const Rgb BLACK{0, 0, 0}, WHITE{1, 1, 1}, RED{1, 0, 0}, GREEN{0, 1, 0}, BLUE{0, 0, 1};

void draw(_3DL_SCENE& s, float frame = 0.0f) {
  loom::_3DL_CLEAR();
  loom::_3DL_RENDERSCENEANIM(s, frame);
}

using SceneRendering = GlTest;

TEST_F(SceneRendering, PassesAreDrawnInOrderWhateverTheIndex) {
  // Concentric quads without depth testing: what is drawn last stays on top.
  _3DL_SCENE s = new_scene("passes", 3, 3);
  for (int i = 0; i < 3; ++i) s.MATERIAL[i].DEPTHTEST = 3;
  set_colour(s.MATERIAL[0], 1, 0, 0);
  set_colour(s.MATERIAL[1], 0, 1, 0);
  set_colour(s.MATERIAL[2], 0, 0, 1);
  make_quad(s, 0, 0, 0, 0, 1, 1, 0, 2);  // small, red, pass 2
  make_quad(s, 1, 0, 0, 0, 6, 6, 1, 0);  // large, green, pass 0
  make_quad(s, 2, 0, 0, 0, 3, 3, 2, 1);  // middle, blue, pass 1
  finish(s);
  EXPECT_EQ(s.MAXPASS, 2);
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), RED));
  EXPECT_TRUE(near_rgb(pixel_at_world(2, 0, 0), BLUE));
  EXPECT_TRUE(near_rgb(pixel_at_world(5, 0, 0), GREEN));

  // Passes beyond MAXPASS (or below 0) are never drawn.
  s.MAXPASS = 1;
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), BLUE));
  s.OBJ[2].PASSNO = -1;
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), GREEN));
  release(s);
}

TEST_F(SceneRendering, BlendModesFollowTheTableAndFiveOrMoreKeepsThePreviousOne) {
  // Background (0.2, 0.4, 0.6) in pass 0; in pass 1 a helper object sets
  // additive blending far off to the side; in pass 2 the probe object
  // (0.6, 0.5, 0.2), alpha 0.25, with the blend mode under test.
  const Rgb bg{0.2f, 0.4f, 0.6f}, fg{0.6f, 0.5f, 0.2f};
  const float a = 0.25f;
  auto mix = [&](auto f) { return Rgb{f(fg.r, bg.r), f(fg.g, bg.g), f(fg.b, bg.b)}; };
  struct Case {
    uint8_t blend;
    Rgb want;
  };
  const Case cases[] = {
      {0, fg},
      {1, mix([](float f, float b) { return std::min(1.0f, f + b); })},
      {2, mix([&](float f, float b) { return f * a + b * (1 - a); })},
      {3, mix([&](float f, float b) { return f * (1 - a) + b * a; })},
      {4, mix([](float f, float b) { return f * f + b * (1 - f); })},
      {5, mix([](float f, float b) { return std::min(1.0f, f + b); })},
      {200, mix([](float f, float b) { return std::min(1.0f, f + b); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.blend));
    _3DL_SCENE s = new_scene("blend", 3, 3);
    set_colour(s.MATERIAL[0], bg.r, bg.g, bg.b);
    set_colour(s.MATERIAL[1], 0.1f, 0.1f, 0.1f);
    s.MATERIAL[1].BLEND = 1;
    set_colour(s.MATERIAL[2], fg.r, fg.g, fg.b);
    s.MATERIAL[2].CONSTANTALPHA = a;
    s.MATERIAL[2].BLEND = c.blend;
    make_quad(s, 0, 0, 1, 0, 8, 8, 0, 0);
    make_quad(s, 1, -12, 0, 8, 1, 1, 1, 1);
    make_quad(s, 2, 0, 0, 0, 2, 2, 2, 2);
    finish(s);
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), c.want));
    release(s);
  }
}

TEST_F(SceneRendering, DepthTestValuesSetWritesAndTesting) {
  struct Case {
    uint8_t value;
    bool mask, test;
  };
  for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.value));
    _3DL_SCENE s = new_scene("depth", 1, 1);
    make_quad(s, 0, 0, 0, 0, 2, 2, 0);
    s.MATERIAL[0].DEPTHTEST = c.value;
    finish(s);
    // Start from the opposite state so that every value visibly sets it.
    gl::GLDEPTHMASK(c.mask ? GL_FALSE : GL_TRUE);
    draw(s);
    // The render ends with depth writes on whatever the object had; its
    // writes show in the next test.
    EXPECT_EQ(gl::GLISENABLED(GL_DEPTH_TEST) == GL_TRUE, c.test);
    GLboolean mask = GL_FALSE;
    gl::GLGETBOOLEANV(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    release(s);
  }
  // 4 and above leave the depth state as the previous object set it: here
  // "no writes, no test" from the first object carries to the second.
  _3DL_SCENE s = new_scene("depth keep", 3, 3);
  set_colour(s.MATERIAL[0], 1, 0, 0);
  s.MATERIAL[1].DEPTHTEST = 3;
  set_colour(s.MATERIAL[1], 0, 1, 0);
  s.MATERIAL[2].DEPTHTEST = 9;
  set_colour(s.MATERIAL[2], 0, 0, 1);
  make_quad(s, 0, 0, -5, 0, 2, 2, 0, 0);  // near, red, writes depth
  make_quad(s, 1, 0, 0, 5, 1, 1, 1, 1);   // elsewhere, sets "neither"
  make_quad(s, 2, 0, 5, 0, 4, 4, 2, 2);   // far, blue, inherits: drawn over the red
  finish(s);
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 5, 0), BLUE));
  EXPECT_FALSE(gl::GLISENABLED(GL_DEPTH_TEST));
  release(s);
}

TEST_F(SceneRendering, DepthWritesOffLetALaterFartherObjectThrough) {
  struct Case {
    uint8_t value;
    Rgb want;
  };
  // Near red quad in pass 0 with the value under test; far blue quad in pass 1.
  // GL updates no depth while its test is off, so 2 ("write only") leaves no
  // depth behind either.
  for (const Case& c : {Case{0, RED}, Case{1, BLUE}, Case{2, BLUE}, Case{3, BLUE}}) {
    SCOPED_TRACE(static_cast<int>(c.value));
    _3DL_SCENE s = new_scene("writes", 2, 2);
    set_colour(s.MATERIAL[0], 1, 0, 0);
    s.MATERIAL[0].DEPTHTEST = c.value;
    set_colour(s.MATERIAL[1], 0, 0, 1);
    make_quad(s, 0, 0, -5, 0, 1, 1, 0, 0);
    make_quad(s, 1, 0, 5, 0, 4, 4, 1, 1);
    finish(s);
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(0, -5, 0), c.want));
    release(s);
  }
}

// Fragments that pass the depth test while F runs (an occlusion query; GL
// 1.5, looked up in the context's library).
template <typename F>
GLuint fragments_passing(F&& f) {
  const auto gen = reinterpret_cast<PFNGLGENQUERIESPROC>(dlsym(gl::GLLIB, "glGenQueries"));
  const auto begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(dlsym(gl::GLLIB, "glBeginQuery"));
  const auto end = reinterpret_cast<PFNGLENDQUERYPROC>(dlsym(gl::GLLIB, "glEndQuery"));
  const auto result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(dlsym(gl::GLLIB, "glGetQueryObjectuiv"));
  if (!gen || !begin || !end || !result) return 0;
  GLuint query = 0, samples = 0;
  gen(1, &query);
  begin(GL_SAMPLES_PASSED, query);
  f();
  end(GL_SAMPLES_PASSED);
  result(query, GL_QUERY_RESULT, &samples);
  return samples;
}

TEST_F(SceneRendering, OpaqueObjectsAreDrawnNearestFirstForTheSamePicture) {
  // Three opaque quads of one size straight ahead, listed far to near, then
  // a speck off to the side (the last of a run keeps its place). Drawn
  // nearest first, the two behind lose every fragment to the depth test:
  // only the nearest quad's fragments pass, not all three. The picture is
  // the one index order gives.
  _3DL_SCENE s = new_scene("order", 3, 4);
  set_colour(s.MATERIAL[0], 0, 0, 1);
  set_colour(s.MATERIAL[1], 0, 1, 0);
  set_colour(s.MATERIAL[2], 1, 0, 0);
  for (int i = 0; i < 3; ++i) make_quad(s, i, 0, 4.0f - 3.0f * i, 0, 1, 1, i);
  make_quad(s, 3, 8, 0, 0, 0.1f, 0.1f, 0);
  finish(s);
  loom::_3DL_CLEAR();
  const GLuint fragments = fragments_passing([&] { loom::_3DL_RENDERSCENEANIM(s, 0); });
  if (fragments == 0) GTEST_SKIP() << "no occlusion queries";
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  world_to_window(-1, -2, -1, x0, y0);
  world_to_window(1, -2, 1, x1, y1);
  const double nearest = double(x1 - x0) * (y1 - y0);
  // In index order the two far quads would add 0.85 of the nearest's area.
  EXPECT_LT(fragments, 1.15 * nearest);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, -2, 0), RED));
  release(s);
}

TEST_F(SceneRendering, ObjectsOutsideTheViewAreNotDrawnAndTheRunsLastObjectIsDrawnLast) {
  // The view at y = 0 spans x from -13.3 to 13.3. Object 1 lies behind the
  // camera, object 2 far to the side; object 3 lies behind the camera too,
  // but a half turn about Z brings it in front (y -30 becomes y 30). Object
  // 4, the last, lies behind the camera as well, yet is drawn: the GL state
  // after a scene is its material's.
  _3DL_SCENE s = new_scene("view", 2, 5);
  set_colour(s.MATERIAL[0], 1, 0, 0);
  set_colour(s.MATERIAL[1], 0, 1, 0);
  make_quad(s, 0, 0, 0, 0, 1, 1, 0);
  make_quad(s, 1, 0, -20, 0, 1, 1, 0);
  make_quad(s, 2, 40, 0, 0, 1, 1, 0);
  make_quad(s, 3, 0, -30, 0, 10, 5, 1);
  s.OBJ[3].STATICROTATE.Z = 180;
  make_quad(s, 4, 0, -20, 0, 1, 1, 1);
  s.OBJ[4].BACKFACECULL = 1;
  finish(s);
  loom::_3DL_RENDERED_OBJ = 0;
  draw(s);
  EXPECT_EQ(loom::_3DL_RENDERED_OBJ, 3);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), RED));
  // Turned, object 3 stands at y = 30, behind object 0.
  EXPECT_TRUE(near_rgb(pixel_at_world(8, 30, 0), GREEN));
  EXPECT_EQ(gl::GLISENABLED(GL_CULL_FACE), GL_TRUE);
  release(s);
}

TEST_F(SceneRendering, ABlendedObjectOutOfViewStillHandsItsBlendingOn) {
  // A red background; behind the camera an additive object; then a green
  // quad whose material keeps the blending before it (5). Left out, the
  // additive object still sets the blending: green is added to red.
  _3DL_SCENE s = new_scene("handed on", 3, 3);
  set_colour(s.MATERIAL[0], 1, 0, 0);
  set_colour(s.MATERIAL[1], 0, 0, 1);
  s.MATERIAL[1].BLEND = 1;
  s.MATERIAL[1].DEPTHTEST = 1;
  set_colour(s.MATERIAL[2], 0, 1, 0);
  s.MATERIAL[2].BLEND = 5;
  s.MATERIAL[2].DEPTHTEST = 3;
  make_quad(s, 0, 0, 5, 0, 20, 20, 0);
  make_quad(s, 1, 0, -20, 0, 1, 1, 1);
  make_quad(s, 2, 0, 0, 0, 1, 1, 2);
  finish(s);
  loom::_3DL_RENDERED_OBJ = 0;
  draw(s);
  EXPECT_EQ(loom::_3DL_RENDERED_OBJ, 2);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), Rgb{1, 1, 0}));
  release(s);
}

TEST_F(SceneRendering, DepthModesChooseTheComparison) {
  // A near red quad covers the left half; a far blue quad over everything is
  // drawn next with the mode under test.
  struct Case {
    uint8_t mode;
    GLint func;
    Rgb left, right;
  };
  for (const Case& c : {Case{0, GL_LESS, RED, BLUE}, Case{1, GL_LEQUAL, RED, BLUE}, Case{2, GL_EQUAL, RED, BLACK},
                        Case{3, GL_GREATER, BLUE, BLACK}, Case{4, GL_GEQUAL, BLUE, BLACK},
                        Case{5, GL_LESS, RED, BLUE}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    _3DL_SCENE s = new_scene("modes", 2, 2);
    set_colour(s.MATERIAL[0], 1, 0, 0);
    set_colour(s.MATERIAL[1], 0, 0, 1);
    s.MATERIAL[1].DEPTHMODE = c.mode;
    make_quad(s, 0, -3, -2, 0, 3, 3, 0, 0);
    make_quad(s, 1, 0, 2, 0, 6, 3, 1, 1);
    finish(s);
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(-3, 2, 0), c.left));
    EXPECT_TRUE(near_rgb(pixel_at_world(3, 2, 0), c.right));
    GLint func = 0;
    gl::GLGETINTEGERV(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, c.func);
    release(s);
  }
}

TEST_F(SceneRendering, AlphaTestPassesOnlyAlphaAboveTheReference) {
  struct Case {
    float test, alpha;
    bool drawn;
  };
  for (const Case& c : {Case{0.5f, 0.45f, false}, Case{0.5f, 0.55f, true}, Case{0.0f, 0.05f, true}}) {
    SCOPED_TRACE(::testing::Message() << c.test << " " << c.alpha);
    _3DL_SCENE s = new_scene("alpha", 1, 1);
    s.MATERIAL[0].ALPHATEST = c.test;
    s.MATERIAL[0].CONSTANTALPHA = c.alpha;
    make_quad(s, 0, 0, 0, 0, 2, 2, 0);
    finish(s);
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), c.drawn ? WHITE : BLACK));
    EXPECT_FALSE(gl::GLISENABLED(GL_ALPHA_TEST));  // off again after the render
    release(s);
  }
}

TEST_F(SceneRendering, LightsAreSetOnFixedOrTrackedPositionsAndSwitchedOff) {
  auto lit_scene = [](const char* name) {
    _3DL_SCENE s = new_scene(name, 1, 1);
    _3DL_MATERIAL& m = s.MATERIAL[0];
    m.RECEIVELIGHT = 1;
    m.AMBIENT = {0, 0, 0};
    m.DIFFUSE = {1, 1, 1};
    m.SPECULAR = {0, 0, 0};
    make_quad(s, 0, 0, 0, 0, 3, 3, 0);
    s.LIGHT[3].ENABLED = 1;
    s.LIGHT[3].DIFFUSE = {0, 1, 0};
    s.LIGHT[3].POS = {0, -5, 0};  // in front of the quad
    finish(s);
    return s;
  };
  // Lit from the front, the quad takes the light's colour, scaled by the
  // angle at its corners (lighting is per vertex): 5 / sqrt(43).
  const Rgb lit{0, 0.7625f, 0};
  _3DL_SCENE a = lit_scene("lit");
  draw(a);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), lit, 0.03f));
  EXPECT_TRUE(gl::GLISENABLED(GL_LIGHT3));
  GLfloat cutoff = 0;
  gl::GLGETLIGHTFV(GL_LIGHT3, GL_SPOT_CUTOFF, &cutoff);
  EXPECT_EQ(cutoff, 180.0f);

  // Behind the quad it lights nothing we see.
  a.LIGHT[3].POS = {0, 5, 0};
  draw(a);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), BLACK, 0.05f));

  // A position track overrides POS: from behind (frame 0) to the front (frame 10).
  _3DL_LIGHT& l = a.LIGHT[3];
  l.POSKEYS = 2;
  kivmem::MEM_GET(l.POSITION, 2 * sizeof(_3DL_KEYVECTOR), "lit light 3 light positions");
  l.POSITION[0] = {0, 0, 5, 0};
  l.POSITION[1] = {10, 0, -5, 0};
  draw(a, 10.0f);
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), lit, 0.03f));

  // A later scene whose light 3 is off switches it off.
  _3DL_SCENE b = lit_scene("dark");
  b.LIGHT[3].ENABLED = 0;
  draw(b);
  EXPECT_FALSE(gl::GLISENABLED(GL_LIGHT3));
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), BLACK, 0.05f));
  release(a);
  release(b);
}

// Lit objects whose materials alternate (red, green, red) each show their
// own colour, and the render ends with the last object's material colours
// and tiling, however much of it the objects had in common.
TEST_F(SceneRendering, AlternatingMaterialsEachShowAndTheLastOneStays) {
  _3DL_SCENE s = new_scene("alternating", 2, 3);
  for (int i = 0; i < 2; ++i) {
    _3DL_MATERIAL& m = s.MATERIAL[i];
    m.RECEIVELIGHT = 1;
    m.AMBIENT = {1.0f * (i == 0), 1.0f * (i == 1), 0};
    m.DIFFUSE = {0, 0, 0};
    m.SPECULAR = {0, 0, 0};
    m.SHINE = 10 + i;
    m.UTILE = 1.0f + i;
  }
  make_quad(s, 0, -6, 0, 0, 1.5f, 1.5f, 0);
  make_quad(s, 1, 0, 0, 0, 1.5f, 1.5f, 1);
  make_quad(s, 2, 6, 0, 0, 1.5f, 1.5f, 0);
  s.LIGHT[0].ENABLED = 1;
  s.LIGHT[0].AMBIENT = {1, 1, 1};
  finish(s);
  for (int round = 0; round < 2; ++round) {
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(-6, 0, 0), RED, 0.05f));
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), round == 0 ? GREEN : RED, 0.05f));
    EXPECT_TRUE(near_rgb(pixel_at_world(6, 0, 0), RED, 0.05f));
    GLfloat ambient[4] = {}, shine = 0, texture_matrix[16] = {};
    gl::GLGETMATERIALFV(GL_FRONT, GL_AMBIENT, ambient);
    gl::GLGETMATERIALFV(GL_BACK, GL_SHININESS, &shine);
    gl::GLGETFLOATV(GL_TEXTURE_MATRIX, texture_matrix);
    EXPECT_EQ(ambient[0], 1.0f);
    EXPECT_EQ(ambient[1], 0.0f);
    EXPECT_EQ(shine, 10.0f);
    EXPECT_EQ(texture_matrix[0], 1.0f);
    GLint mode = 0;
    gl::GLGETINTEGERV(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    s.MATERIAL[1].AMBIENT = {1, 0, 0};  // now all three share one colour
    s.MATERIAL[1].UTILE = 1.0f;
  }
  release(s);
}

TEST_F(SceneRendering, PickingReturnsTheNearestObjectUnderTheCursor) {
  ASSERT_EQ(window_height(), 480);  // the pick row assumes 480 rows
  for (bool near_first : {true, false}) {
    SCOPED_TRACE(near_first);
    _3DL_SCENE s = new_scene("pick", 1, 3);
    const int near_index = near_first ? 0 : 1;
    const int far_index = near_first ? 1 : 0;
    make_quad(s, near_index, 0, -3, 0, 1, 1, 0);
    make_quad(s, far_index, 0, 3, 0, 4, 4, 0);
    make_quad(s, 2, -10, 0, 7, 1, 1, 0);
    finish(s);
    int wx = 0, wy = 0;
    world_to_window(0, 0, 0, wx, wy);
    loom::MOUSEX = wx;
    loom::MOUSEY = 479 - wy;
    EXPECT_EQ(loom::_3DL_RENDERSCENEANIMPICK(s, 0.0f), near_index + 1);
    world_to_window(3, 3, 3, wx, wy);  // only the far quad there
    loom::MOUSEX = wx;
    loom::MOUSEY = 479 - wy;
    EXPECT_EQ(loom::_3DL_RENDERSCENEANIMPICK(s, 0.0f), far_index + 1);
    world_to_window(10, 0, -8, wx, wy);  // nothing
    loom::MOUSEX = wx;
    loom::MOUSEY = 479 - wy;
    EXPECT_EQ(loom::_3DL_RENDERSCENEANIMPICK(s, 0.0f), 0);
    GLint mode = 0;
    gl::GLGETINTEGERV(GL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, GL_RENDER);
    release(s);
  }
  loom::MOUSEX = loom::MOUSEY = 0;
}

TEST_F(SceneRendering, ObjectsAreSwitchedAndFoundByTheirExactName) {
  _3DL_SCENE s = new_scene("names", 1, 3);
  for (int i = 0; i < 3; ++i) make_quad(s, i, -6.0f + 6 * i, 0, 0, 1, 1, 0);
  s.OBJ[0].NAME = kivutils::make_pstring("Lamp");
  s.OBJ[1].NAME = kivutils::make_pstring("lamp");
  s.OBJ[2].NAME = kivutils::make_pstring("Lamp");
  finish(s);
  EXPECT_EQ(loom::_3DL_INDEXBYNAME(s, "Lamp"), 2);
  EXPECT_EQ(loom::_3DL_INDEXBYNAME(s, "lamp"), 1);
  EXPECT_EQ(loom::_3DL_INDEXBYNAME(s, "LAMP"), 65535);
  loom::_3DL_DISABLE(s, "Lamp");
  EXPECT_EQ(s.OBJ[0].VISIBLE, 0);
  EXPECT_NE(s.OBJ[1].VISIBLE, 0);
  EXPECT_EQ(s.OBJ[2].VISIBLE, 0);
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(-6, 0, 0), BLACK));
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), WHITE));
  loom::_3DL_ENABLE(s, "LAMP");
  EXPECT_EQ(s.OBJ[0].VISIBLE, 0);
  loom::_3DL_ENABLE(s, "Lamp");
  draw(s);
  EXPECT_TRUE(near_rgb(pixel_at_world(6, 0, 0), WHITE));
  release(s);
}

TEST_F(SceneRendering, CameraSetUpsProjectAtFourThirdsAndFollowTheTracks) {
  _3DL_SCENE s = new_scene("camera", 1, 1);
  make_quad(s, 0, 0, 0, 0, 1, 1, 0);
  finish(s);
  draw(s);
  EXPECT_FLOAT_EQ(loom::CAMPOSITION.Y, -10.0f);
  EXPECT_FLOAT_EQ(loom::CAMTARGET.Y, 0.0f);
  // 90 degrees vertically: at distance 10 the view spans z -10..10; the
  // 4:3 aspect spans x -13.3..13.3.
  GLfloat p[16];
  gl::GLGETFLOATV(GL_PROJECTION_MATRIX, p);
  EXPECT_NEAR(p[5], 1.0f, 1e-5);
  EXPECT_NEAR(p[0], 0.75f, 1e-5);
  GLint mode = 0;
  gl::GLGETINTEGERV(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // The set-ups put the whole camera into the projection matrix.
  loom::CAMPOSITION = {1, 2, 3};
  loom::_3DL_SCENESETCAM(s, {0, -20, 0}, {0, 0, 0});
  gl::GLGETINTEGERV(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_PROJECTION);
  GLfloat mv[16];
  gl::GLGETFLOATV(GL_MODELVIEW_MATRIX, mv);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mv[i], (i % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_FLOAT_EQ(loom::CAMPOSITION.X, 1.0f);  // the engine's camera is not touched
  release(s);
}

// Position and target each follow their own track of several keys: at every
// key frame the camera stands on its position key and looks at its target
// key, and a quad placed at the target shows in the middle of the window.
TEST_F(SceneRendering, CameraPositionAndTargetFollowTheirOwnKeyedTracks) {
  _3DL_SCENE s = new_scene("tracks", 1, 3);
  const _3DL_KEYVECTOR positions[] = {{0, 0, -10, 0}, {10, 5, -12, 1}, {20, -4, -9, 2}};
  const _3DL_KEYVECTOR targets[] = {{0, 0, 0, 0}, {10, 1, 2, 3}, {20, -2, 1, -1}};
  void* old_position = s.CAMPOSITION;
  void* old_target = s.CAMTARGET;
  void* old_position_ease = s.CAMPOSEASE;
  void* old_target_ease = s.CAMTARGETEASE;
  for (void** old : {&old_position, &old_target, &old_position_ease, &old_target_ease}) kivmem::MEM_FREE(*old);
  kivmem::MEM_GET(s.CAMPOSITION, sizeof positions, "tracks camera positions");
  kivmem::MEM_GET(s.CAMTARGET, sizeof targets, "tracks camera target positions");
  kivmem::MEM_GET(s.CAMPOSEASE, 3 * sizeof(_3DL_VECTOR), "tracks camera position ease");
  kivmem::MEM_GET(s.CAMTARGETEASE, 3 * sizeof(_3DL_VECTOR), "tracks camera target ease");
  std::memcpy(s.CAMPOSITION, positions, sizeof positions);
  std::memcpy(s.CAMTARGET, targets, sizeof targets);
  std::memset(s.CAMPOSEASE, 0, 3 * sizeof(_3DL_VECTOR));
  std::memset(s.CAMTARGETEASE, 0, 3 * sizeof(_3DL_VECTOR));
  s.CAMPOSKEYS = s.CAMTARGETKEYS = 3;
  for (int i = 0; i < 3; ++i) {
    make_quad(s, i, targets[i].X, targets[i].Y, targets[i].Z, 0.2f, 0.2f, 0);
    s.OBJ[i].VISIBLE = 0;
  }
  finish(s);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(positions[i].KEY);
    for (int j = 0; j < 3; ++j) s.OBJ[j].VISIBLE = j == i;
    draw(s, static_cast<float>(positions[i].KEY));
    EXPECT_NEAR(loom::CAMPOSITION.X, positions[i].X, 1e-4);
    EXPECT_NEAR(loom::CAMPOSITION.Y, positions[i].Y, 1e-4);
    EXPECT_NEAR(loom::CAMPOSITION.Z, positions[i].Z, 1e-4);
    EXPECT_NEAR(loom::CAMTARGET.X, targets[i].X, 1e-4);
    EXPECT_NEAR(loom::CAMTARGET.Y, targets[i].Y, 1e-4);
    EXPECT_NEAR(loom::CAMTARGET.Z, targets[i].Z, 1e-4);
    EXPECT_FALSE(near_rgb(pixel(window_width() / 2, window_height() / 2), {0, 0, 0}));
  }
  // Between keys the camera is on its way: neither key, and still apart.
  draw(s, 5.0f);
  EXPECT_NE(loom::CAMPOSITION.X, positions[0].X);
  EXPECT_NE(loom::CAMTARGET.Z, targets[0].Z);
  release(s);
}

// Lit materials: the light's ambient adds light ambient x material ambient;
// its specular adds light specular x material specular where the highlight
// falls, which a high shininess narrows to nothing at the quad's far corners
// (lighting is per vertex).
TEST_F(SceneRendering, LitMaterialsTakeTheLightsAmbientAndSpecularAndTheirShininess) {
  auto lit = [&](Rgb light_ambient, Rgb light_specular, int32_t shine) {
    _3DL_SCENE s = new_scene("lit materials", 1, 1);
    _3DL_MATERIAL& m = s.MATERIAL[0];
    m.RECEIVELIGHT = 1;
    m.AMBIENT = {0.3f, 0, 0};
    m.DIFFUSE = {0, 0, 0};
    m.SPECULAR = {0, 0, 1};
    m.SHINE = shine;
    make_quad(s, 0, 0, 0, 0, 9, 9, 0);
    s.LIGHT[0].ENABLED = 1;
    s.LIGHT[0].POS = {0, -5, 0};
    s.LIGHT[0].AMBIENT = {light_ambient.r, light_ambient.g, light_ambient.b};
    s.LIGHT[0].SPECULAR = {light_specular.r, light_specular.g, light_specular.b};
    finish(s);
    draw(s);
    const Rgb seen = pixel(window_width() / 2, window_height() / 2);
    release(s);
    return seen;
  };
  const Rgb dark = lit({0, 0, 0}, {0, 0, 0}, 0);
  const Rgb ambient = lit({0.4f, 0, 0}, {0, 0, 0}, 0);
  EXPECT_NEAR(ambient.r - dark.r, 0.4f * 0.3f, 0.02f);
  EXPECT_NEAR(dark.b, 0.0f, 0.02f);
  const Rgb broad = lit({0, 0, 0}, {0, 0, 0.6f}, 0);
  EXPECT_NEAR(broad.b, 0.6f, 0.02f);
  const Rgb narrow = lit({0, 0, 0}, {0, 0, 0.6f}, 128);
  EXPECT_NEAR(narrow.b, 0.0f, 0.02f);
}

TEST_F(SceneRendering, MirrorDrawsTheReflectionTheMirrorAndTheScene) {
  // A red quad above z = 0 and a grey wall behind it as the mirror surface;
  // the reflection through z = 0 shows the red quad below.
  _3DL_SCENE s = new_scene("mirror", 2, 2);
  // The set-up scales eye space by 0.00001: these give clipping at 1..100.
  s.CAMNEAR = 0.00001f;
  s.CAMFAR = 0.001f;
  set_colour(s.MATERIAL[0], 1, 0, 0);
  set_colour(s.MATERIAL[1], 0.2f, 0.2f, 0.2f);
  make_quad(s, 0, 0, 0, 3, 1, 1, 0);   // upright red quad at z 2..4
  make_quad(s, 1, 0, 5, 0, 8, 8, 1);   // a wall behind acts as the mirror surface
  finish(s);
  loom::_3DL_CLEAR();
  loom::_3DL_RENDERSCENEANIM_MIRROR(s, 0.0f, 1, 1, -1, 0.5f, 1);
  EXPECT_FALSE(gl::GLISENABLED(GL_BLEND));
  EXPECT_FLOAT_EQ(loom::_3DL_AMBIENT_R, 1.0f);
  // Somewhere the red object shows; the mirror surface adds its grey.
  bool red_seen = false, grey_seen = false;
  for (int x = 0; x < window_width(); x += 8) {
    for (int y = 0; y < window_height(); y += 8) {
      const Rgb p = pixel(x, y);
      red_seen |= p.r > 0.9f && p.g < 0.1f;
      grey_seen |= std::fabs(p.r - 0.2f) < 0.03f && std::fabs(p.g - 0.2f) < 0.03f;
    }
  }
  EXPECT_TRUE(red_seen);
  EXPECT_TRUE(grey_seen);
  release(s);
}

}  // namespace
