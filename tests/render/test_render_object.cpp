// Object rendering: strip and list paths, level of detail, wrap and tiling,
// the environment pass, static rotation, position tracks, the wireframe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "kivutils/kivmem.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

const Rgb BLACK{0, 0, 0}, WHITE{1, 1, 1}, RED{1, 0, 0}, GREEN{0, 1, 0}, BLUE{0, 0, 1};

void draw(_3DL_SCENE& s, float frame = 0.0f) {
  loom::_3DL_CLEAR();
  loom::_3DL_RENDERSCENEANIM(s, frame);
}

using ObjectRendering = GlTest;

TEST_F(ObjectRendering, StripAndListPathsDrawTheSameSurfaceAndCountFaces) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(mode));
    _3DL_SCENE s = new_scene("paths", 1, 1);
    make_quad(s, 0, 0, 0, 0, 4, 3, 0);
    s.OBJ[0].RENDERMODE = mode;
    // Vertex colours show on an unlit object.
    s.OBJ[0].COLOR = 1;
    kivmem::MEM_GET(s.OBJ[0].CVERTEX, 4 * sizeof(_3DL_RGB), "paths object 0 vertex color list");
    for (int v = 0; v < 4; ++v) s.OBJ[0].CVERTEX[v] = {0, 1, 0};
    finish(s);
    const int32_t faces = loom::_3DL_RENDERED_FACE;
    const int32_t objects = loom::_3DL_RENDERED_OBJ;
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(-3.5f, 0, -2.5f), GREEN));
    EXPECT_TRUE(near_rgb(pixel_at_world(3.5f, 0, 2.5f), GREEN));
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), GREEN));
    EXPECT_TRUE(near_rgb(pixel_at_world(4.5f, 0, 0), BLACK));
    EXPECT_EQ(loom::_3DL_RENDERED_FACE - faces, 2);  // FACES, also for the strip
    EXPECT_EQ(loom::_3DL_RENDERED_OBJ - objects, 1);
    release(s);
  }
}

TEST_F(ObjectRendering, LevelOfDetailDrawsWithinTheDrawDistanceOnly) {
  struct Case {
    uint8_t lod;
    float distance;
    bool drawn;
  };
  // The camera stands 10 units from the object's reference point.
  for (const Case& c : {Case{0, 0.5f, true}, Case{1, 10.0f, true}, Case{1, 9.99f, false},
                        Case{2, 1000.0f, false}, Case{7, 1000.0f, false}}) {
    SCOPED_TRACE(::testing::Message() << "LOD " << int(c.lod) << " distance " << c.distance);
    _3DL_SCENE s = new_scene("lod", 1, 1);
    make_quad(s, 0, 0, 0, 0, 2, 2, 0);
    s.OBJ[0].LOD = c.lod;
    s.DRAWDISTANCE = c.distance;
    finish(s);
    const int32_t objects = loom::_3DL_RENDERED_OBJ;
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), c.drawn ? WHITE : BLACK));
    EXPECT_EQ(loom::_3DL_RENDERED_OBJ - objects, c.drawn ? 1 : 0);
    release(s);
  }
}

TEST_F(ObjectRendering, WrapClampsOnlyForOneAndTilingScalesTheCoordinates) {
  // One row: a red texel, then a green one.
  const std::string file = write_image("redgreen.png", 2, 1, 24, {255, 0, 0, 0, 255, 0});
  const int32_t texture = txman::TXMAN_LOAD(file, txman::NEAREST);
  struct Case {
    uint8_t wrap;
    Rgb third_quarter;
  };
  for (const Case& c : {Case{0, RED}, Case{1, GREEN}, Case{2, RED}}) {
    SCOPED_TRACE(static_cast<int>(c.wrap));
    _3DL_SCENE s = new_scene("wrap", 1, 1);
    make_quad(s, 0, 0, 0, 0, 8, 4, 0);
    s.MATERIAL[0].TEXTURED = 1;
    s.MATERIAL[0].TEXTURE = texture;
    s.MATERIAL[0].TEXTUREWRAP = c.wrap;
    s.MATERIAL[0].UTILE = 2.0f;  // u runs 0..2 across the quad
    finish(s);
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(-6, 0, 0), RED));    // u 0.25
    EXPECT_TRUE(near_rgb(pixel_at_world(-2, 0, 0), GREEN));  // u 0.75
    EXPECT_TRUE(near_rgb(pixel_at_world(2, 0, 0), c.third_quarter));  // u 1.25
    EXPECT_TRUE(near_rgb(pixel_at_world(6, 0, 0), GREEN));   // u 1.75
    // The texture matrix keeps the last object's tiling.
    GLfloat m[16];
    gl::GLGETFLOATV(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    release(s);
  }
  txman::TXMAN_UNLOAD(texture);
}

TEST_F(ObjectRendering, TextureFlagWithoutATexturedMaterialGivesNoTexture) {
  _3DL_SCENE s = new_scene("untextured", 1, 1);
  make_quad(s, 0, 0, 0, 0, 2, 2, 0);
  set_colour(s.MATERIAL[0], 0, 0, 1);
  finish(s);
  gl::GLENABLE(GL_TEXTURE_2D);
  draw(s);
  EXPECT_FALSE(gl::GLISENABLED(GL_TEXTURE_2D));
  EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), BLUE));
  release(s);
}

TEST_F(ObjectRendering, EnvironmentPassAddsOnlyWhereTheDepthIsEqual) {
  const int32_t base = txman::TXMAN_LOAD(solid_image("base.png", 255, 0, 0), txman::LINEAR);
  const int32_t env = txman::TXMAN_LOAD(solid_image("env.png", 0, 0, 255), txman::MIPMAP_LINEAR);
  struct Case {
    uint8_t depthtest;
    Rgb want;
  };
  // Without depth writes the surface leaves no depth for the reflection to match.
  for (const Case& c : {Case{0, {1, 0, 1}}, Case{1, RED}}) {
    SCOPED_TRACE(static_cast<int>(c.depthtest));
    _3DL_SCENE s = new_scene("env", 1, 1);
    make_quad(s, 0, 0, 0, 0, 3, 3, 0);
    _3DL_MATERIAL& m = s.MATERIAL[0];
    m.TEXTURED = 1;
    m.TEXTURE = base;
    m.ENVMAP = 1;
    m.ENVTEXTURE = env;
    m.DEPTHTEST = c.depthtest;
    finish(s);
    const int32_t objects = loom::_3DL_RENDERED_OBJ;
    draw(s);
    EXPECT_TRUE(near_rgb(pixel_at_world(0, 0, 0), c.want));
    EXPECT_TRUE(near_rgb(pixel_at_world(5, 0, 0), BLACK));
    EXPECT_EQ(loom::_3DL_RENDERED_OBJ - objects, 1);
    GLint func = 0;
    gl::GLGETINTEGERV(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_FALSE(gl::GLISENABLED(GL_BLEND));
    EXPECT_FALSE(gl::GLISENABLED(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(gl::GLISENABLED(GL_TEXTURE_GEN_T));
    release(s);
  }
  txman::TXMAN_UNLOAD(base);
  txman::TXMAN_UNLOAD(env);
}

TEST_F(ObjectRendering, StaticRotationAndPositionTrackPlaceTheObjectTheWireframeIsUnrotated) {
  _3DL_SCENE s = new_scene("placed", 1, 1);
  make_quad(s, 0, 0, 0, 0, 6, 1, 0);  // wide and flat
  _3DL_OBJECT& o = s.OBJ[0];
  o.STATICROTATE.Y = 90.0f;  // about the view axis: now tall and narrow
  o.POSKEYS = 2;
  kivmem::MEM_GET(o.POSITION, 2 * sizeof(_3DL_KEYVECTOR), "placed object 0 position vectors");
  o.POSITION[0] = {0, 0, 0, 0};
  o.POSITION[1] = {10, 4, 0, 0};
  finish(s);
  draw(s, 5.0f);  // halfway: moved 2 along x
  EXPECT_TRUE(near_rgb(pixel_at_world(2, 0, 4.5f), WHITE));
  EXPECT_TRUE(near_rgb(pixel_at_world(2, 0, -4.5f), WHITE));
  EXPECT_TRUE(near_rgb(pixel_at_world(6, 0, 0), BLACK));
  EXPECT_TRUE(near_rgb(pixel_at_world(-2, 0, 0), BLACK));

  // The wireframe keeps the track but not the rotation: the wide outline.
  loom::_3DL_CLEAR();
  loom::_3DL_RENDEROBJECTWIREFRAME(s, 0, 5.0f, 0.5f);
  int wx = 0, wy = 0;
  world_to_window(2 + 6, 0, 0, wx, wy);  // right edge x = 8
  float brightest = 0;
  for (int dx = -2; dx <= 2; ++dx) brightest = std::max(brightest, pixel(wx + dx, wy).g);
  EXPECT_NEAR(brightest, 0.5f, 0.03f);
  EXPECT_TRUE(near_rgb(pixel_at_world(2, 0, 4.5f), BLACK));
  GLfloat width = 0;
  gl::GLGETFLOATV(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.0f);
  release(s);
}

// A quad turned half about the vertical axis shows its other side: with
// back-face culling exactly one of the two sides is drawn, without it both.
TEST_F(ObjectRendering, BackFaceCullingHidesOneSideOnlyWhenOn) {
  for (uint8_t cull : {0, 1}) {
    int shown = 0;
    for (float turn : {0.0f, 180.0f}) {
      SCOPED_TRACE(std::to_string(cull) + " turned " + std::to_string(turn));
      _3DL_SCENE s = new_scene("cull", 1, 1);
      make_quad(s, 0, 0, 0, 0, 2, 2, 0);
      s.OBJ[0].BACKFACECULL = cull;
      s.OBJ[0].STATICROTATE.Z = turn;
      s.OBJ[0].COLOR = 1;
      kivmem::MEM_GET(s.OBJ[0].CVERTEX, 4 * sizeof(_3DL_RGB), "cull object 0 vertex color list");
      for (int v = 0; v < 4; ++v) s.OBJ[0].CVERTEX[v] = {0, 1, 0};
      finish(s);
      draw(s);
      const bool green = near_rgb(pixel_at_world(0, 0, 0), GREEN);
      EXPECT_TRUE(green || near_rgb(pixel_at_world(0, 0, 0), BLACK));
      shown += green ? 1 : 0;
      release(s);
    }
    EXPECT_EQ(shown, cull ? 1 : 2) << "culling " << static_cast<int>(cull);
  }
}

TEST_F(ObjectRendering, AnIndexPastTheLastObjectDrawsNothing) {
  _3DL_SCENE s = new_scene("past", 1, 1);
  make_quad(s, 0, 0, 0, 0, 2, 2, 0);
  finish(s);
  const int32_t objects = loom::_3DL_RENDERED_OBJ;
  loom::_3DL_RENDEROBJECT(s, 1, 0.0f);
  EXPECT_EQ(loom::_3DL_RENDERED_OBJ, objects);
  GLint depth = 0;
  gl::GLGETINTEGERV(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  release(s);
}

}  // namespace
