// Texture manager and scene textures: sharing by name and filter, reference
// counts (with the TXMAN_INFO listing as evidence), filters and formats, and
// the texture set of a scene.
#include <gtest/gtest.h>

#include "3dloom/_3dl_io_textures.h"
#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "render_fixture.h"
#include "test_support.h"

using namespace render_test;

namespace {

std::vector<std::string> info_lines() {
  const std::string file = work_dir() + "/txinfo.txt";
  txman::TXMAN_INFO(file);
  return nj::test::split_lines(nj::test::read_file(file));
}

std::string info_line(const std::string& name, int32_t texture, int type, int reqs) {
  return name + " OpenGL ref.:" + std::to_string(texture) + " uploaded:TRUE type:" + std::to_string(type) +
         " reqs.:" + std::to_string(reqs);
}

GLint tex_parameter(GLuint texture, GLenum what) {
  GLint value = 0;
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, texture);
  gl::GLGETTEXPARAMETERIV(GL_TEXTURE_2D, what, &value);
  return value;
}

GLint level_parameter(GLuint texture, GLenum what) {
  GLint value = 0;
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, texture);
  gl::GLGETTEXLEVELPARAMETERIV(GL_TEXTURE_2D, 0, what, &value);
  return value;
}

class TextureManager : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    txman::TXMAN_RELEASE_ALL();
    red = solid_image("red.png", 255, 0, 0);
    red_upper = solid_image("RED.png", 255, 0, 0);
  }
  std::string red, red_upper;
};

TEST_F(TextureManager, SharesByNameAndFilterAndCountsReferences) {
  const int32_t a = txman::TXMAN_LOAD(red, txman::MIPMAP_LINEAR);
  const int32_t b = txman::TXMAN_LOAD(red, txman::MIPMAP_LINEAR);
  const int32_t linear = txman::TXMAN_LOAD(red, txman::LINEAR);
  const int32_t upper = txman::TXMAN_LOAD(red_upper, txman::MIPMAP_LINEAR);
  EXPECT_NE(a, 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(linear, a);
  EXPECT_NE(upper, a);
  EXPECT_NE(upper, linear);
  EXPECT_EQ(info_lines(), (std::vector<std::string>{"velvet!orbitals texture management system", " ",
                                                   info_line(red, a, 3, 2), info_line(red, linear, 1, 1),
                                                   info_line(red_upper, upper, 3, 1)}));

  txman::TXMAN_UNLOAD(a);
  EXPECT_EQ(info_lines()[2], info_line(red, a, 3, 1));
  EXPECT_TRUE(gl::GLISTEXTURE(a));
  txman::TXMAN_UNLOAD(a);
  EXPECT_FALSE(gl::GLISTEXTURE(a));
  EXPECT_EQ(info_lines(), (std::vector<std::string>{"velvet!orbitals texture management system", " ",
                                                   info_line(red, linear, 1, 1),
                                                   info_line(red_upper, upper, 3, 1)}));
  // A name the table does not hold changes nothing.
  txman::TXMAN_UNLOAD(0);
  txman::TXMAN_UNLOAD(a);
  EXPECT_EQ(info_lines().size(), 4u);

  // The freed node (0) is taken by the next load, which makes a new texture.
  const int32_t again = txman::TXMAN_LOAD(red, txman::MIPMAP_LINEAR);
  EXPECT_TRUE(gl::GLISTEXTURE(again));
  EXPECT_EQ(txman::TEXTURES[0].NAME, red);
  EXPECT_EQ(txman::TEXTURES[0].TEXTURE, static_cast<uint32_t>(again));
  EXPECT_EQ(txman::TEXTURES[0].REQS, 1);
}

TEST_F(TextureManager, FiltersFollowTheCodeAndPixelsArriveAsTheImageHasThem) {
  struct Case {
    int32_t code;
    GLint min, mag;
  };
  for (const Case& c : {Case{0, GL_NEAREST, GL_NEAREST}, Case{1, GL_LINEAR, GL_LINEAR},
                        Case{2, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
                        Case{3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}}) {
    SCOPED_TRACE(c.code);
    const int32_t t = txman::TXMAN_LOAD(red, c.code);
    EXPECT_TRUE(gl::GLISENABLED(GL_TEXTURE_2D));  // left enabled and bound
    GLint bound = 0;
    gl::GLGETINTEGERV(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, t);
    EXPECT_EQ(tex_parameter(t, GL_TEXTURE_MIN_FILTER), c.min);
    EXPECT_EQ(tex_parameter(t, GL_TEXTURE_MAG_FILTER), c.mag);
    EXPECT_EQ(txman::TXMAN_DATATYPE(t), 24);
  }
  // 32 bits per pixel: RGBA with four components. Three pixels a row (9
  // bytes for RGB) must not be read with a 4-byte row alignment.
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 9; ++i) {
    const uint8_t v = static_cast<uint8_t>(20 * i + 10);
    rgba.insert(rgba.end(), {v, static_cast<uint8_t>(255 - v), 7, static_cast<uint8_t>(v / 2)});
    rgb.insert(rgb.end(), {v, static_cast<uint8_t>(255 - v), 7});
  }
  const int32_t t32 = txman::TXMAN_LOAD(write_image("alpha.png", 3, 3, 32, rgba), txman::NEAREST);
  const int32_t t24 = txman::TXMAN_LOAD(write_image("odd.png", 3, 3, 24, rgb), txman::NEAREST);
  EXPECT_EQ(txman::TXMAN_DATATYPE(t32), 32);
  EXPECT_GT(level_parameter(t32, GL_TEXTURE_ALPHA_SIZE), 0);
  EXPECT_EQ(level_parameter(t24, GL_TEXTURE_ALPHA_SIZE), 0);
  std::vector<uint8_t> back(rgba.size());
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, t32);
  gl::GLPIXELSTOREI(GL_PACK_ALIGNMENT, 1);
  gl::GLGETTEXIMAGE(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back, rgba);
  back.assign(rgb.size(), 0);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, t24);
  gl::GLGETTEXIMAGE(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back, rgb);
  GLint alignment = 0;
  gl::GLGETINTEGERV(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);  // the caller's unpack state is untouched
}

TEST_F(TextureManager, ReleaseAllEmptiesTheTableAndReloadAllUploadsAgain) {
  const int32_t a = txman::TXMAN_LOAD(red, txman::LINEAR);
  txman::TXMAN_LOAD(red, txman::LINEAR);
  const int32_t b = txman::TXMAN_LOAD(red_upper, txman::NEAREST);
  txman::TXMAN_RELOAD_ALL();
  EXPECT_EQ(txman::TEXTURES[0].REQS, 2);
  EXPECT_TRUE(txman::TEXTURES[0].UPLOADED);
  EXPECT_TRUE(gl::GLISTEXTURE(txman::TEXTURES[0].TEXTURE));
  EXPECT_TRUE(gl::GLISTEXTURE(txman::TEXTURES[1].TEXTURE));
  EXPECT_EQ(tex_parameter(txman::TEXTURES[1].TEXTURE, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

  const GLuint names[2] = {txman::TEXTURES[0].TEXTURE, txman::TEXTURES[1].TEXTURE};
  txman::TXMAN_RELEASE_ALL();
  EXPECT_FALSE(gl::GLISTEXTURE(names[0]));
  EXPECT_FALSE(gl::GLISTEXTURE(names[1]));
  for (const txman::TXNODE& node : txman::TEXTURES) {
    ASSERT_EQ(node.NAME, "empty");
    ASSERT_TRUE(node.EMPTY);
    ASSERT_FALSE(node.UPLOADED);
    ASSERT_EQ(node.TEXTTYPE, 3);
    ASSERT_EQ(node.REQS, 0);
  }
  EXPECT_EQ(info_lines().size(), 2u);
  txman::TXMAN_LOAD(red_upper, txman::LINEAR);
  EXPECT_EQ(txman::TEXTURES[0].NAME, red_upper);
  (void)a;
  (void)b;
}

TEST_F(TextureManager, SceneTexturesLoadAndReleaseAsOneSet) {
  solid_image("wall.png", 0, 255, 0);
  solid_image("spark.png", 255, 255, 255);
  loom::_3DL_INITFRAMEBUFFER();
  _3DL_SCENE s = new_scene("textured", 5, 3);
  for (int i = 0; i < 2; ++i) {  // two materials, one file, one filter: one texture
    s.MATERIAL[i].TEXTURED = 1;
    s.MATERIAL[i].TEXTNAME = kivutils::make_pstring("wall.png");
    s.MATERIAL[i].MAGTYPE = 1;
  }
  s.MATERIAL[2].ENVMAP = 1;  // the same file as an environment map: filter 3, a texture of its own
  s.MATERIAL[2].ENVTEXTNAME = kivutils::make_pstring("wall.png");
  s.MATERIAL[3].TEXTURED = 1;
  s.MATERIAL[3].TEXTNAME = kivutils::make_pstring("$framebuffer$.jpg");
  s.MATERIAL[3].TEXTURETYPE = 24;
  // material 4: untextured
  s.OBJ[0].PARTICLE.ENABLED = 1;
  s.OBJ[0].PARTICLE.TEXTURENAME = kivutils::make_pstring("spark.png");
  s.OBJ[1].PARTICLE.ENABLED = 1;  // enabled, no sprite: nothing to load
  s.OBJ[2].PARTICLE.TEXTURENAME = kivutils::make_pstring("spark.png");  // disabled
  loom_io::_3DL_LOADTEXTURES(s, work_dir());

  const std::string wall = work_dir() + "/wall.png";
  const std::string spark = work_dir() + "/spark.png";
  EXPECT_EQ(s.MATERIAL[0].TEXTURE, s.MATERIAL[1].TEXTURE);
  EXPECT_NE(s.MATERIAL[2].ENVTEXTURE, s.MATERIAL[0].TEXTURE);
  EXPECT_EQ(s.MATERIAL[0].TEXTURETYPE, 24);
  EXPECT_EQ(s.MATERIAL[3].TEXTURE, loom::_3DL_FRAME_BUFFER_TEXTURE);
  EXPECT_EQ(s.MATERIAL[4].TEXTURE, 0);
  EXPECT_NE(s.OBJ[0].PARTICLE.TEXTURE, 0);
  EXPECT_EQ(s.OBJ[1].PARTICLE.TEXTURE, 0);
  EXPECT_EQ(s.OBJ[2].PARTICLE.TEXTURE, 0);
  EXPECT_EQ(info_lines(), (std::vector<std::string>{"velvet!orbitals texture management system", " ",
                                                   info_line(wall, s.MATERIAL[0].TEXTURE, 1, 2),
                                                   info_line(wall, s.MATERIAL[2].ENVTEXTURE, 3, 1),
                                                   info_line(spark, s.OBJ[0].PARTICLE.TEXTURE, 3, 1)}));

  loom_io::_3DL_RELEASETEXTURES(s);
  EXPECT_EQ(info_lines().size(), 2u);
  EXPECT_FALSE(gl::GLISTEXTURE(s.MATERIAL[0].TEXTURE));
  EXPECT_TRUE(gl::GLISTEXTURE(loom::_3DL_FRAME_BUFFER_TEXTURE));  // not the manager's to delete
  EXPECT_EQ(s.MATERIAL[0].TEXTNAME.view(), "wall.png");
  release(s);
}

}  // namespace
