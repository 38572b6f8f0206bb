// Particles, flares and the frame-buffer texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

// A scene seen from (-10, 0, 0) towards the origin (sprites need a camera
// that does not look along the Y axis): screen right is -y, screen up +z, and
// one world unit at the origin is 24 pixels.
_3DL_SCENE side_scene(const char* name, int32_t objects) {
  _3DL_SCENE s = new_scene(name, 2, objects);
  s.CAMPOSITION[0] = {0, -10, 0, 0};
  for (int i = 0; i < objects; ++i) s.OBJ[i].NAME = kivutils::make_pstring("emitter " + std::to_string(i));
  finish(s);
  return s;
}

// Sets the camera (nothing visible is drawn) and clears. Sprites keep the
// lighting state they find; the timeline parts draw them unlit.
void set_camera(_3DL_SCENE& s) {
  loom::_3DL_RENDERSCENEANIM(s, 0.0f);
  loom::_3DL_CLEAR();
  gl::GLDISABLE(GL_LIGHTING);
}

int32_t white_sprite() { return txman::TXMAN_LOAD(solid_image("sprite.png", 255, 255, 255), txman::MIPMAP_LINEAR); }

void emitter(_3DL_OBJECT& o, int32_t texture, int32_t count, float power, float delta) {
  _3DL_PARTICLEDATA& e = o.PARTICLE;
  e.ENABLED = 1;
  e.TEXTURE = texture;
  e.NEWPARTICLE = count;
  e.POWER = power;
  e.DELTAPOWER = delta;
  e.SIZE = 2.0f;
  e.COLOR = {0.8f, 0.8f, 0.8f};
}

int32_t live(const _3DL_SCENE& s) {
  int32_t n = 0;
  for (int32_t i = 0; i < s.PARTICLES; ++i) n += s.PARTICLE[i].DELETED ? 0 : 1;
  return n;
}

// Half-width in pixels of what is lit along the centre row.
int lit_half_width() {
  const int cx = window_width() / 2, cy = window_height() / 2;
  int x = cx;
  while (x < window_width() && pixel(x, cy).r > 0.02f) ++x;
  return x - cx;
}

using Particles = GlTest;

TEST_F(Particles, SpawnDrawAndFreeOnePowerStepPerCall) {
  _3DL_SCENE s = side_scene("sparks", 1);
  emitter(s.OBJ[0], white_sprite(), 3, 1.0f, 0.25f);
  loom::_3DL_GENPARTICLES(s, 100);
  EXPECT_EQ(s.PARTICLES, 100);
  EXPECT_EQ(live(s), 0);
  set_camera(s);
  const int drawn_per_call[] = {3, 6, 9, 12, 12, 12};
  const int live_after[] = {3, 6, 9, 9, 9, 9};
  for (int call = 0; call < 6; ++call) {
    SCOPED_TRACE(call + 1);
    const int32_t before = loom::_3DL_RENDERED_PARTICLE;
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    EXPECT_EQ(loom::_3DL_RENDERED_PARTICLE - before, drawn_per_call[call]);
    EXPECT_EQ(live(s), live_after[call]);
  }
  // The state every sprite pass leaves.
  GLboolean mask = GL_FALSE;
  gl::GLGETBOOLEANV(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  EXPECT_TRUE(gl::GLISENABLED(GL_BLEND));
  EXPECT_TRUE(gl::GLISENABLED(GL_TEXTURE_2D));
  EXPECT_FALSE(gl::GLISENABLED(GL_CULL_FACE));
  release(s);
}

// Sprites of emitters with different textures, interleaved in the pool, all
// show; afterwards the texture, colour and arrays are as the last sprite in
// the pool left them.
TEST_F(Particles, InterleavedTexturesAllShowAndTheLastSpriteLeavesItsState) {
  _3DL_SCENE s = side_scene("two", 2);
  const int32_t red = txman::TXMAN_LOAD(solid_image("red.png", 255, 0, 0), txman::MIPMAP_LINEAR);
  const int32_t blue = txman::TXMAN_LOAD(solid_image("blue.png", 0, 0, 255), txman::MIPMAP_LINEAR);
  emitter(s.OBJ[0], red, 1, 1.0f, 0.25f);
  emitter(s.OBJ[1], blue, 1, 1.0f, 0.25f);
  s.OBJ[0].POS = {0, 0, 3};  // red above the centre, blue below
  s.OBJ[1].POS = {0, 0, -3};
  s.OBJ[1].PARTICLE.COLOR = {0.5f, 0.5f, 0.5f};
  loom::_3DL_GENPARTICLES(s, 10);
  set_camera(s);
  for (int call = 0; call < 3; ++call) loom::_3DL_RENDERPARTICLES(s, 0.0f);  // red, blue, red, blue, ...
  const int cx = window_width() / 2, cy = window_height() / 2;
  EXPECT_GT(pixel(cx, cy + 72).r, 0.5f);  // rows count from the bottom
  EXPECT_LT(pixel(cx, cy + 72).b, 0.05f);
  EXPECT_GT(pixel(cx, cy - 72).b, 0.3f);
  EXPECT_LT(pixel(cx, cy - 72).r, 0.05f);
  GLint texture = 0;
  gl::GLGETINTEGERV(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(texture, blue);
  GLfloat colour[4] = {};
  gl::GLGETFLOATV(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  for (GLenum array : {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) EXPECT_FALSE(gl::GLISENABLED(array));
  release(s);
}

// Many emitters, each with its own texture except two that share one: every
// sprite is drawn once, a shared texture shows in both places, and the state
// left is the last sprite's.
TEST_F(Particles, ManyTexturesAndASharedOneAllShow) {
  constexpr int kEmitters = 40;
  _3DL_SCENE s = side_scene("many", kEmitters);
  const int32_t red = txman::TXMAN_LOAD(solid_image("red.png", 255, 0, 0), txman::MIPMAP_LINEAR);
  const int32_t blue = txman::TXMAN_LOAD(solid_image("blue.png", 0, 0, 255), txman::MIPMAP_LINEAR);
  for (int i = 0; i < kEmitters; ++i) {
    const int32_t black =
        txman::TXMAN_LOAD(solid_image("black" + std::to_string(i) + ".png", 0, 0, 0), txman::MIPMAP_LINEAR);
    emitter(s.OBJ[i], black, 1, 1.0f, 0.25f);
  }
  s.OBJ[5].PARTICLE.TEXTURE = red;  // above the centre
  s.OBJ[5].POS = {0, 0, 3};
  s.OBJ[38].PARTICLE.TEXTURE = red;  // below
  s.OBJ[38].POS = {0, 0, -3};
  s.OBJ[kEmitters - 1].PARTICLE.TEXTURE = blue;  // at the centre, last in the pool
  loom::_3DL_GENPARTICLES(s, kEmitters);
  set_camera(s);
  const int32_t before = loom::_3DL_RENDERED_PARTICLE;
  loom::_3DL_RENDERPARTICLES(s, 0.0f);
  EXPECT_EQ(loom::_3DL_RENDERED_PARTICLE - before, kEmitters);
  const int cx = window_width() / 2, cy = window_height() / 2;
  EXPECT_GT(pixel(cx, cy + 72).r, 0.5f);
  EXPECT_GT(pixel(cx, cy - 72).r, 0.5f);
  EXPECT_GT(pixel(cx, cy).b, 0.5f);
  EXPECT_LT(pixel(cx, cy).r, 0.05f);
  GLint texture = 0;
  gl::GLGETINTEGERV(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(texture, blue);
  release(s);
}

TEST_F(Particles, FadeFlagsScaleColourAndSizeInTheirOrder) {
  // Drawn at power 0.25 of 1 (its fourth draw): f = 0.25, g = 0.75.
  struct Case {
    uint8_t flags;
    float colour, size;
  };
  const int32_t sprite = white_sprite();
  for (const Case& c : {Case{0, 1, 1}, Case{1, 0.25f, 1}, Case{2, 1, 0.25f}, Case{4, 0.75f, 1},
                        Case{5, 0.75f, 1}, Case{8, 1, 0.75f}, Case{10, 1, 0.75f}, Case{15, 0.75f, 0.75f},
                        Case{16, 1, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    _3DL_SCENE s = side_scene("fade", 1);
    emitter(s.OBJ[0], sprite, 1, 1.0f, 0.25f);
    s.OBJ[0].PARTICLE.COLORATTRIB = c.flags;
    loom::_3DL_GENPARTICLES(s, 10);
    set_camera(s);
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    s.OBJ[0].PARTICLE.ENABLED = 0;  // the one particle goes on alone
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    loom::_3DL_CLEAR();
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    EXPECT_EQ(live(s), 0);  // freed after its fourth draw
    EXPECT_NEAR(pixel(window_width() / 2, window_height() / 2).r, 0.8f * c.colour, 0.02f);
    EXPECT_NEAR(lit_half_width(), 48 * c.size, 2.5);
    release(s);
  }
}

TEST_F(Particles, AFullPoolOverwritesItsLastSlot) {
  _3DL_SCENE s = side_scene("full", 2);
  const int32_t sprite = white_sprite();
  emitter(s.OBJ[0], sprite, 3, 10.0f, 1.0f);
  emitter(s.OBJ[1], sprite, 2, 10.0f, 1.0f);
  s.OBJ[1].POS = {0, 1, 0};
  loom::_3DL_GENPARTICLES(s, 4);
  set_camera(s);
  const int32_t before = loom::_3DL_RENDERED_PARTICLE;
  loom::_3DL_RENDERPARTICLES(s, 0.0f);
  EXPECT_EQ(loom::_3DL_RENDERED_PARTICLE - before, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.PARTICLE[i].SOURCE, 0);
  EXPECT_EQ(s.PARTICLE[3].SOURCE, 1);
  EXPECT_FLOAT_EQ(s.PARTICLE[3].POS.Y, 1.0f);
  loom::_3DL_RENDERPARTICLES(s, 0.0f);
  EXPECT_FLOAT_EQ(s.PARTICLE[0].POWER, 8.0f);
  EXPECT_FLOAT_EQ(s.PARTICLE[3].POWER, 9.0f);  // refilled in the second call
  release(s);
}

// A count far beyond the pool spawns what the pool takes plus one recycled
// last slot, just like the smallest count that overflows it: the same
// particles and the same random numbers drawn. Walking a count of 2^31 - 1
// took about half a minute a frame.
TEST_F(Particles, AHugeSpawnCountCostsNoMoreThanAFullPool) {
  struct Outcome {
    std::vector<_3DL_PARTICLE> pool;
    uint32_t seed = 0;
  };
  auto run = [](int32_t count) {
    _3DL_SCENE s = side_scene("huge", 1);
    emitter(s.OBJ[0], white_sprite(), count, 5.0f, 1.0f);
    s.OBJ[0].PARTICLE.COLORSPREAD = {0.4f, 0.4f, 0.4f};
    loom::_3DL_GENPARTICLES(s, 8);
    set_camera(s);
    loom::RANDSEED = 0;
    // The first call fills the pool, the second finds it full.
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    Outcome outcome{{s.PARTICLE, s.PARTICLE + s.PARTICLES}, loom::RANDSEED};
    release(s);
    return outcome;
  };
  const Outcome huge = run(std::numeric_limits<int32_t>::max());
  const Outcome just_over = run(9);
  EXPECT_EQ(huge.seed, just_over.seed);
  ASSERT_EQ(huge.pool.size(), just_over.pool.size());
  EXPECT_EQ(std::memcmp(huge.pool.data(), just_over.pool.data(), huge.pool.size() * sizeof(_3DL_PARTICLE)), 0);
}

TEST_F(Particles, SpreadsAreReproducibleAndStayWithinHalfTheSpread) {
  auto run = [](std::vector<_3DL_PARTICLE>& out) {
    _3DL_SCENE s = side_scene("spread", 2);
    const int32_t sprite = white_sprite();
    emitter(s.OBJ[0], sprite, 20, 5.0f, 1.0f);
    s.OBJ[0].PARTICLE.COLORSPREAD = {0.4f, 0.2f, 0.0f};
    s.OBJ[0].PARTICLE.DELTAVECTOR = {0.0f, 0.5f, 1.0f};
    s.OBJ[0].PARTICLE.DELTAVECTORSPREAD = {1.0f, 0.0f, 2.0f};
    emitter(s.OBJ[1], sprite, 1, 5.0f, 1.0f);  // no spread at all
    s.OBJ[1].PARTICLE.DELTAVECTOR = {0.25f, 0, 0};
    loom::_3DL_GENPARTICLES(s, 100);
    set_camera(s);
    loom::RANDSEED = 0;
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    loom::_3DL_RENDERPARTICLES(s, 0.0f);
    out.assign(s.PARTICLE, s.PARTICLE + s.PARTICLES);
    release(s);
  };
  std::vector<_3DL_PARTICLE> first, second;
  run(first);
  run(second);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(_3DL_PARTICLE)), 0);
  bool varied = false;
  for (const _3DL_PARTICLE& p : first) {
    if (p.DELETED) continue;
    if (p.SOURCE == 1) {
      EXPECT_EQ(p.COLOR.R, 0.8f);
      EXPECT_EQ(p.DELTAVECTOR.X, 0.25f);
      continue;
    }
    EXPECT_GE(p.COLOR.R, 0.8f - 0.2f - 1e-6f);
    EXPECT_LT(p.COLOR.R, 0.8f + 0.2f);
    EXPECT_EQ(p.COLOR.B, 0.8f);
    EXPECT_GE(p.DELTAVECTOR.Z, 1.0f - 1.0f - 1e-6f);
    EXPECT_LT(p.DELTAVECTOR.Z, 1.0f + 1.0f);
    EXPECT_EQ(p.DELTAVECTOR.Y, 0.5f);
    varied |= p.COLOR.R != first[0].COLOR.R;
  }
  EXPECT_TRUE(varied);
}

TEST_F(Particles, NothingHappensWithoutASpriteBasisOrWithoutAPool) {
  _3DL_SCENE s = side_scene("none", 1);
  emitter(s.OBJ[0], white_sprite(), 3, 1.0f, 0.25f);
  set_camera(s);
  const int32_t before = loom::_3DL_RENDERED_PARTICLE;
  loom::_3DL_RENDERPARTICLES(s, 0.0f);  // no pool
  loom::_3DL_GENPARTICLES(s, 10);
  loom::_3DL_FREEPARTICLES(s);
  loom::_3DL_RENDERPARTICLES(s, 0.0f);  // pool released, count kept
  EXPECT_EQ(s.PARTICLES, 10);
  loom::_3DL_GENPARTICLES(s, 10);
  loom::CAMPOSITION = {0, -10, 0};  // looking along the Y axis
  loom::CAMTARGET = {0, 0, 0};
  loom::_3DL_RENDERPARTICLES(s, 0.0f);
  EXPECT_EQ(live(s), 0);
  EXPECT_EQ(loom::_3DL_RENDERED_PARTICLE, before);
  GLboolean mask = GL_FALSE;
  gl::GLGETBOOLEANV(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  release(s);
}

using Flares = GlTest;

TEST_F(Flares, AnOccludedFlareMeasuresBlackAndAddsNothing) {
  const int32_t sprite = white_sprite();
  for (bool occluded : {false, true}) {
    SCOPED_TRACE(occluded);
    _3DL_SCENE s = side_scene("flares", 2);
    _3DL_MATERIAL& flare = s.MATERIAL[0];
    flare.FLARESIZE = 1.0f;
    flare.TEXTURE = sprite;
    flare.AMBIENT = {1, 1, 1};
    s.OBJ[0].VISIBLE = 1;
    s.OBJ[0].POS = {0, 0, 0};
    // A wall between the camera and the flare, facing the camera.
    make_quad(s, 1, 0, 0, 0, 2, 2, 1);
    _3DL_OBJECT& wall = s.OBJ[1];
    const float ys[4] = {-2, 2, 2, -2}, zs[4] = {-2, -2, 2, 2};
    for (int v = 0; v < 4; ++v) wall.VERTEX[v] = {-5, ys[v], zs[v]};
    wall.VISIBLE = occluded;
    finish(s);
    loom::_3DL_CLEAR();
    loom::_3DL_FLAREMAP(s, 0.0f);
    EXPECT_EQ(s.OBJ[0].VISIBLE, 0);
    const _3DL_RGB c = s.OBJ[0].TEMPCOLOR;
    if (occluded) {
      EXPECT_EQ(c.R + c.G + c.B, 0.0f);
    } else {
      EXPECT_GT(std::min({c.R, c.G, c.B}), 0.9f);
    }
    loom::_3DL_CLEAR();
    loom::_3DL_RENDERFLARES(s, 0.0f);
    const Rgb centre = pixel(window_width() / 2, window_height() / 2);
    EXPECT_TRUE(near_rgb(centre, occluded ? Rgb{0, 0, 0} : Rgb{1, 1, 1}, 0.1f));
    GLboolean mask = GL_FALSE;
    gl::GLGETBOOLEANV(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    release(s);
  }
}

using FrameBuffer = GlTest;

TEST_F(FrameBuffer, TextureIs256SquareLinearAndTakesTheLowerLeftCorner) {
  loom::_3DL_INITFRAMEBUFFER();
  EXPECT_EQ(loom::_3DL_FBSIZE, 256);
  const GLuint name = static_cast<GLuint>(loom::_3DL_FRAME_BUFFER_TEXTURE);
  ASSERT_NE(name, 0u);
  EXPECT_TRUE(gl::GLISTEXTURE(name));
  GLint v = 0;
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, name);
  gl::GLGETTEXLEVELPARAMETERIV(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &v);
  EXPECT_EQ(v, 256);
  gl::GLGETTEXLEVELPARAMETERIV(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &v);
  EXPECT_EQ(v, 256);
  gl::GLGETTEXPARAMETERIV(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
  EXPECT_EQ(v, GL_LINEAR);
  gl::GLGETTEXPARAMETERIV(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
  EXPECT_EQ(v, GL_LINEAR);

  // The lower-left 256 x 256 pixels: blue there, red outside.
  gl::GLCLEARCOLOR(1, 0, 0, 1);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT);
  gl::GLENABLE(GL_SCISSOR_TEST);
  gl::GLSCISSOR(0, 0, 256, 256);
  gl::GLCLEARCOLOR(0, 0, 1, 1);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT);
  gl::GLDISABLE(GL_SCISSOR_TEST);
  gl::GLDISABLE(GL_TEXTURE_2D);
  loom::_3DL_GETFRAMEBUFFER();
  EXPECT_TRUE(gl::GLISENABLED(GL_TEXTURE_2D));
  std::vector<uint8_t> texels(256 * 256 * 4);
  gl::GLGETTEXIMAGE(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  size_t blue = 0;
  for (size_t i = 0; i < texels.size(); i += 4) blue += texels[i] == 0 && texels[i + 2] == 255;
  EXPECT_EQ(blue, 256u * 256u);
}

}  // namespace
