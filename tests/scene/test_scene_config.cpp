// The configuration text: how lines are cut and applied, what a dump holds,
// and a dump read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "3dloom/_3dl_io.h"
#include "scene_fixture.h"
#include "test_support.h"

using namespace loom_format;
using namespace scene_test;

namespace {

// Each test gets a fresh full scene from make_full_scene in SetUp and its own temporary directory.
// TearDown frees the scene's arrays with _3DL_FREE and removes the directory, so a test that
// replaces scene must free the old one first.
class SceneConfig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nj::test::init_runtime(); }
  void SetUp() override {
    dir = nj::test::make_temp_dir("nightjar-config");
    scene = make_full_scene();
  }
  void TearDown() override {
    loom_io::_3DL_FREE(scene);
    nj::test::remove_tree(dir);
  }
  // Writes TEXT verbatim as scene.cfg in the test directory and reads it into the fixture's scene.
  // Callers add the line end themselves.
  void apply(const std::string& text) {
    nj::test::write_file(dir + "/scene.cfg", text);
    loom_io::_3DL_LOADCFG(scene, dir + "/scene.cfg");
  }
  // Writes the fixture scene's configuration to dump.cfg and returns the file's text, which tests
  // search or feed back through apply.
  std::string dump() {
    loom_io::_3DL_DUMPCFG(scene, dir + "/dump.cfg");
    return nj::test::read_file(dir + "/dump.cfg");
  }

  std::string dir;
  _3DL_SCENE scene;
};

// Each line is applied alone to an untouched full scene. The value starts after the first '=', so
// texturename keeps "a=b.png". Keys and the "material", "object" and "light" prefixes match case
// exactly, and a leading space or '#' makes the line inert. A word where a number belongs leaves
// camerafov at 0.785 and shine at 40, but turns visible into 0.
TEST_F(SceneConfig, LinesAreCutAtTheFirstDelimitersAndMatchedExactly) {
  struct Case {
    const char* line;
    std::function<void(const _3DL_SCENE&)> check;
  };
  // blend=260 and rendermode=258 read back as 4 and 2, which are 260 and 258 less 256. Those
  // fields keep only the low 8 bits of what the line gives.
  const Case cases[] = {
      {"material(Wood).utile=2.0000", [](auto& s) { EXPECT_EQ(s.MATERIAL[0].UTILE, 2); }},
      {"material(Oak).utile=9.5", [](auto& s) { EXPECT_EQ(s.MATERIAL[0].UTILE, 9.5f); }},
      {"material(Glass).blend=260", [](auto& s) { EXPECT_EQ(s.MATERIAL[1].BLEND, 4); }},
      {"material(Glass).ambient=1,0.5,-2",
       [](auto& s) {
         EXPECT_EQ(s.MATERIAL[1].AMBIENT.R, 1);
         EXPECT_EQ(s.MATERIAL[1].AMBIENT.G, 0.5f);
         EXPECT_EQ(s.MATERIAL[1].AMBIENT.B, -2);
       }},
      {"material(Glass).texturename=a=b.png",
       [](auto& s) { EXPECT_EQ(s.MATERIAL[1].TEXTNAME.view(), "a=b.png"); }},
      {"light(Omni03).pos=-100.0000,2.5000,30.0000",
       [](auto& s) {
         EXPECT_EQ(s.LIGHT[3].POS.X, -100);
         EXPECT_EQ(s.LIGHT[3].POS.Y, 2.5f);
         EXPECT_EQ(s.LIGHT[3].POS.Z, 30);
       }},
      {"object(obj1).visible=true", [](auto& s) { EXPECT_EQ(s.OBJ[1].VISIBLE, 0); }},
      {"object(obj1).backfacecull=1", [](auto& s) { EXPECT_EQ(s.OBJ[1].BACKFACECULL, 1); }},
      {"object(obj2).rendermode=258", [](auto& s) { EXPECT_EQ(s.OBJ[2].RENDERMODE, 2); }},
      {"object(obj2).material=1", [](auto& s) { EXPECT_EQ(s.OBJ[2].MATERIAL, 1); }},
      {"object(obj2).particletexture=fire.tga",
       [](auto& s) { EXPECT_EQ(s.OBJ[2].PARTICLE.TEXTURENAME.view(), "fire.tga"); }},
      {"camerafov=10", [](auto& s) { EXPECT_EQ(s.CAMFOV, 10); }},
      {"#camerafov=10", [](auto& s) { EXPECT_EQ(s.CAMFOV, 0.785f); }},
      {" camerafov=10", [](auto& s) { EXPECT_EQ(s.CAMFOV, 0.785f); }},
      {"camerafov=wide", [](auto& s) { EXPECT_EQ(s.CAMFOV, 0.785f); }},
      {"Material(Wood).utile=5", [](auto& s) { EXPECT_EQ(s.MATERIAL[0].UTILE, 2); }},
      {"material(Wood).UTILE=5", [](auto& s) { EXPECT_EQ(s.MATERIAL[0].UTILE, 2); }},
      {"material(Wood).shine=lots", [](auto& s) { EXPECT_EQ(s.MATERIAL[0].SHINE, 40); }},
  };
  // The scene is freed and rebuilt before each case so that no case sees an earlier case's change.
  // SCOPED_TRACE tags a failure with the line under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    loom_io::_3DL_FREE(scene);
    scene = make_full_scene();
    apply(std::string(c.line) + "\n");
    c.check(scene);
  }
}

// The name is cut at the first '.', so "Gl.ass" cannot match and nothing changes. Material 0 stays
// at 2 and material 1 at 3, their full-scene values.
TEST_F(SceneConfig, NameWithADotCannotBeAddressed) {
  scene.MATERIAL[1].NAME.set("Gl.ass");
  apply("material(Gl.ass).utile=9\n");
  EXPECT_EQ(scene.MATERIAL[0].UTILE, 2);
  EXPECT_EQ(scene.MATERIAL[1].UTILE, 3);
}

// With two objects named "twin", only the later one, object 2, takes the size; object 0 keeps its
// 4.
TEST_F(SceneConfig, LastItemOfTheNameIsTaken) {
  scene.OBJ[0].NAME.set("twin");
  scene.OBJ[2].NAME.set("twin");
  apply("object(twin).size=9\r\n");  // a Windows line end reads the same
  EXPECT_EQ(scene.OBJ[0].PARTICLE.SIZE, 4);
  EXPECT_EQ(scene.OBJ[2].PARTICLE.SIZE, 9);
}

// MAXPASS is worked out again after each text rather than only raised. It rises to 7 with obj2 at
// pass 7, then falls to 1 once obj2 is set to -1.
TEST_F(SceneConfig, MaxPassFollowsPassLinesAlsoWhenLowered) {
  ASSERT_EQ(scene.OBJ[0].PASSNO, 2);
  apply("object(obj0).passno=0\nobject(obj2).passno=7\n");
  EXPECT_EQ(scene.MAXPASS, 7);
  apply("object(obj2).passno=-1\n");
  EXPECT_EQ(scene.MAXPASS, 1);
}

// A zeroed scene has material and object counts of zero, so lines naming them are skipped and
// MAXPASS stays 0. The light line still lands, because the light array is a fixed part of the
// scene.
TEST_F(SceneConfig, SceneWithoutMaterialsOrObjectsIgnoresTheirLines) {
  _3DL_SCENE bare;
  std::memset(static_cast<void*>(&bare), 0, sizeof bare);
  nj::test::write_file(dir + "/bare.cfg",
                       "material(x).utile=2\nobject(y).passno=3\nlight(z).enabled=1\n");
  loom_io::_3DL_LOADCFG(bare, dir + "/bare.cfg");
  EXPECT_EQ(bare.MAXPASS, 0);
  EXPECT_EQ(bare.LIGHT[0].ENABLED, 1);  // lights always exist
}

// The expected dump is compared byte for byte, including "# " lines with a trailing space and four
// decimals on every float. BLEND 3 and PASSNO 5 do not appear. With texture type 24 and
// transparency 0.5, the dump writes blend=1, passno=1 and a "#transparent material" note naming
// the texture instead.
TEST_F(SceneConfig, DumpHoldsEverySettingWithSuggestions) {
  _3DL_SCENE tiny = make_tiny_scene();
  tiny.CAMFOV = 0.5f;
  tiny.CAMNEAR = 1;
  tiny.CAMFAR = 1000;
  _3DL_MATERIAL& m = tiny.MATERIAL[0];
  m.TEXTNAME.set("a.jpg");
  m.TRANSPARENCY = 0.5f;
  m.UTILE = 1;
  m.VTILE = 2;
  m.TEXTURED = 1;
  m.AMBIENT = {0.1f, 0.2f, 0.3f};
  m.DIFFUSE = {1, 1, 1};
  m.SHINE = 10;
  m.MAGTYPE = 3;
  m.RECEIVELIGHT = 1;
  m.DEPTHTEST = 1;
  m.CONSTANTALPHA = 1;
  m.BLEND = 3;  // not written: the suggestion stands in for it
  m.TEXTURETYPE = 24;
  _3DL_OBJECT& o = tiny.OBJ[0];
  o.VISIBLE = 1;
  o.BACKFACECULL = 1;
  o.PASSNO = 5;  // likewise
  o.PARTICLE.COLORATTRIB = 3;
  o.PARTICLE.DELTAVECTOR = {0, 0, -0.5f};
  tiny.LIGHT[0].NAME.set("sun");
  tiny.LIGHT[0].ENABLED = 1;
  tiny.LIGHT[0].POS = {1, -2, 3.5f};
  loom_io::_3DL_DUMPCFG(tiny, dir + "/tiny.cfg");
  loom_io::_3DL_FREE(tiny);

  std::string want =
      "# 3DLoom config file\n#\ncamerafov=0.5000\ncameranear=1.0000\ncamerafar=1000.0000\n"
      "#\n# Material Info\n# \n#                  Texture min/mag filters:\n"
      "# 0 - NEAREST, 1 - LINEAR, 2 - MIPMAP_NEAREST, 3 - MIPMAP_LINEAR (default)\n# \n"
      "# Depthtest : 0 -R/W ; 1 -R ; 2 -W ; 3 -N/A\n"
      "# Alphatest : 0 -N/A ; 0..1 -alpha testing value\n"
      "# Blend     : 0 -NO  ; 1 -ONE/ONE ; 2 -ALPHA ; 3 -1-ALPHA\n# \n"
      "material(plain).texturename=a.jpg\nmaterial(plain).transparency=0.5000\n"
      "material(plain).utile=1.0000\nmaterial(plain).vtile=2.0000\nmaterial(plain).textured=1\n"
      "material(plain).ambient=0.1000,0.2000,0.3000\n"
      "material(plain).diffuse=1.0000,1.0000,1.0000\n"
      "material(plain).specular=0.0000,0.0000,0.0000\nmaterial(plain).shine=10\n"
      "material(plain).envmap=0\nmaterial(plain).envmaptexture=\nmaterial(plain).magtype=3\n"
      "material(plain).receivelight=1\nmaterial(plain).depthtest=1\n"
      "material(plain).alphatest=0.0000\nmaterial(plain).texturewrap=0\n"
      "material(plain).constantalpha=1.0000\nmaterial(plain).flaresize=0.0000\n"
      "material(plain).blend=1\n#\n"
      "# Object Info\n"
      "object(box).material=0\nobject(box).rendermode=0\nobject(box).visible=1\n"
      "object(box).particleenabled=0\nobject(box).deltavector=0.0000,0.0000,-0.5000\n"
      "object(box).deltavectorspread=0.0000,0.0000,0.0000\n"
      "object(box).color=0.0000,0.0000,0.0000\nobject(box).colorspread=0.0000,0.0000,0.0000\n"
      "object(box).colorattrib=3\nobject(box).power=0.0000\nobject(box).deltapower=0.0000\n"
      "object(box).newparticle=0\nobject(box).particletexture=\nobject(box).size=0.0000\n"
      "object(box).passno=1\n#transparent material :a.jpg\nobject(box).backfacecull=1\n#\n"
      "# Light Info\n"
      "light(sun).enabled=1\nlight(sun).pos=1.0000,-2.0000,3.5000\n"
      "light(sun).ambient=0.0000,0.0000,0.0000\nlight(sun).diffuse=0.0000,0.0000,0.0000\n"
      "light(sun).specular=0.0000,0.0000,0.0000\n#\n";
  // Lights 1 and up keep empty names and zero settings, so each adds the same block under
  // "light()". LIGHTS sets how many blocks there are.
  for (int i = 1; i < LIGHTS; ++i) {
    want += "light().enabled=0\nlight().pos=0.0000,0.0000,0.0000\n"
            "light().ambient=0.0000,0.0000,0.0000\nlight().diffuse=0.0000,0.0000,0.0000\n"
            "light().specular=0.0000,0.0000,0.0000\n#\n";
  }
  EXPECT_EQ(nj::test::read_file(dir + "/tiny.cfg"), want);
}

TEST_F(SceneConfig, SuggestionsFollowTextureTypeAndTransparency) {
  // Material 0: 24 bits, opaque -> blend 0, pass 0; material 1: 32 bits ->
  // blend 2, pass 2; no line for other texture types or negative transparency.
  const std::string text = dump();
  EXPECT_NE(text.find("material(Wood).blend=0\n"), std::string::npos);
  EXPECT_NE(text.find("material(Glass).blend=2\n"), std::string::npos);
  EXPECT_NE(text.find("object(obj0).passno=0\n#standard texture :wood.jpg\n"), std::string::npos);
  EXPECT_NE(text.find("object(obj1).passno=2\n#alpha channel texture :glass.tga\n"),
            std::string::npos);
  // Texture type 8 gives no suggestion, and neither does type 24 with a negative transparency.
  // Since both materials are changed, no blend or passno line is written at all.
  scene.MATERIAL[0].TEXTURETYPE = 8;
  scene.MATERIAL[1].TEXTURETYPE = 24;
  scene.MATERIAL[1].TRANSPARENCY = -1;
  const std::string none = dump();
  EXPECT_EQ(none.find(".blend="), std::string::npos);
  EXPECT_EQ(none.find(".passno="), std::string::npos);
}

// The dump is taken from the untouched scene, and then nearly every dumped setting is changed.
// Applying the dump must restore each one, as compared against a second fresh full scene. BLEND
// and PASSNO are the exceptions: they take the suggestions written in their place.
TEST_F(SceneConfig, DumpReadBackRestoresSettingsAndAppliesSuggestions) {
  dump();
  _3DL_SCENE original = make_full_scene();
  scene.CAMFOV = 2;
  scene.CAMFAR = 1;
  for (int i = 0; i < scene.MATERIALS; ++i) {
    _3DL_MATERIAL& m = scene.MATERIAL[i];
    m.UTILE = m.ALPHATEST = m.FLARESIZE = 99;
    m.AMBIENT = m.SPECULAR = {9, 9, 9};
    m.TEXTNAME.set("other.png");
    m.TEXTURED = m.ENVMAP = 0;
    m.SHINE = m.MAGTYPE = -4;
    m.DEPTHTEST = m.TEXTUREWRAP = 7;
    m.BLEND = 4;
  }
  for (int i = 0; i < scene.OBJECTS; ++i) {
    _3DL_OBJECT& o = scene.OBJ[i];
    o.VISIBLE = 0;
    // Swaps each object between materials 0 and 1, the two of the full scene, so only the dump's
    // material line can put it back.
    o.MATERIAL = 1 - o.MATERIAL;
    o.PARTICLE.COLOR = {5, 5, 5};
    o.PARTICLE.NEWPARTICLE = 1000;
    o.PARTICLE.TEXTURENAME.set("x");
    o.PASSNO = 9;
  }
  for (int i : {0, 3}) {
    scene.LIGHT[i].POS = {8, 8, 8};
    scene.LIGHT[i].DIFFUSE = {8, 8, 8};
  }

  apply(nj::test::read_file(dir + "/dump.cfg"));
  EXPECT_EQ(scene.CAMFOV, original.CAMFOV);
  EXPECT_EQ(scene.CAMFAR, original.CAMFAR);
  for (int i = 0; i < scene.MATERIALS; ++i) {
    const _3DL_MATERIAL& m = scene.MATERIAL[i];
    const _3DL_MATERIAL& want = original.MATERIAL[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(m.UTILE, want.UTILE);
    EXPECT_EQ(m.ALPHATEST, want.ALPHATEST);
    EXPECT_EQ(m.FLARESIZE, want.FLARESIZE);
    EXPECT_EQ(m.AMBIENT.B, want.AMBIENT.B);
    EXPECT_EQ(m.SPECULAR.G, want.SPECULAR.G);
    EXPECT_EQ(m.TEXTNAME.view(), want.TEXTNAME.view());
    EXPECT_EQ(m.TEXTURED, want.TEXTURED);
    EXPECT_EQ(m.ENVMAP, want.ENVMAP);
    EXPECT_EQ(m.SHINE, want.SHINE);
    EXPECT_EQ(m.MAGTYPE, want.MAGTYPE);
    EXPECT_EQ(m.DEPTHTEST, want.DEPTHTEST);
    EXPECT_EQ(m.TEXTUREWRAP, want.TEXTUREWRAP);
    EXPECT_EQ(m.BLEND, i == 0 ? 0 : 2);  // the suggestion, not the material's own
  }
  for (int i = 0; i < scene.OBJECTS; ++i) {
    const _3DL_OBJECT& o = scene.OBJ[i];
    const _3DL_OBJECT& want = original.OBJ[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(o.VISIBLE, want.VISIBLE);
    EXPECT_EQ(o.MATERIAL, want.MATERIAL);
    EXPECT_EQ(o.PARTICLE.COLOR.B, want.PARTICLE.COLOR.B);
    EXPECT_EQ(o.PARTICLE.NEWPARTICLE, want.PARTICLE.NEWPARTICLE);
    EXPECT_EQ(o.PARTICLE.TEXTURENAME.view(), want.PARTICLE.TEXTURENAME.view());
    // An object's pass comes from the suggestion of its restored material: 0 for the opaque 24-bit
    // material 0 and 2 for the 32-bit material 1.
    EXPECT_EQ(o.PASSNO, want.MATERIAL == 0 ? 0 : 2);
  }
  // MAXPASS follows the applied passes, whose highest is 2.
  EXPECT_EQ(scene.MAXPASS, 2);
  for (int i : {0, 3}) {
    EXPECT_EQ(scene.LIGHT[i].POS.Z, original.LIGHT[i].POS.Z);
    EXPECT_EQ(scene.LIGHT[i].DIFFUSE.G, original.LIGHT[i].DIFFUSE.G);
  }
  loom_io::_3DL_FREE(original);
}

}  // namespace
