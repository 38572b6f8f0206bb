// The scene file: what the writer puts in it, chunk by chunk, and what the
// reader gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "scene_fixture.h"
#include "test_support.h"

using namespace loom_format;
using namespace scene_test;

namespace {

// Gives each test its own temporary folder, made in SetUp and removed with everything in it in
// TearDown, while the runtime is set up once for the whole suite before any test of it runs.
class SceneFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nj::test::init_runtime(); }
  void SetUp() override { dir = nj::test::make_temp_dir("nightjar-scene"); }
  void TearDown() override { nj::test::remove_tree(dir); }

  // Joins NAME onto the current test's folder, so files written by one test are gone before the
  // next test starts.
  std::string path(const std::string& name) const { return dir + "/" + name; }

  // Saves SCENE (and frees it) and returns the file's path.
  std::string save(_3DL_SCENE& scene, const std::string& name = "scene.3dl") {
    // The save must come before the free, because _3DL_FREE releases the arrays the writer reads;
    // returning the path lets callers pass it straight to load or read_file.
    loom_io::_3DL_SAVE(scene, path(name));
    loom_io::_3DL_FREE(scene);
    return path(name);
  }

  // Zeroing the scene first means any field the loader leaves untouched reads as 0 or null rather
  // than stack garbage.
  static _3DL_SCENE load(const std::string& file) {
    _3DL_SCENE scene;
    std::memset(static_cast<void*>(&scene), 0, sizeof scene);
    loom_io::_3DL_LOAD(scene, file);
    return scene;
  }

  std::string dir;
};

// Compares one field byte for byte between locals that must be named want and got, and tags a
// failure with the field's name. Floats must match bit for bit, and fixed-size fields must match
// in all their bytes, not only their visible text.
#define SAME(field)                                                                 \
  EXPECT_EQ(0, std::memcmp(&(want.field), &(got.field), sizeof(want.field))) << #field

// With a zero count it returns before looking at GOT, so an empty array may load as null.
// ASSERT_NE leaves only this helper, so the caller goes on checking the remaining fields.
template <class T>
void expect_same_array(const T* want, const T* got, int32_t count, const char* what) {
  if (count == 0) return;
  ASSERT_NE(got, nullptr) << what;
  EXPECT_EQ(0, std::memcmp(want, got, sizeof(T) * static_cast<std::size_t>(count))) << what;
}

// Fields are compared one by one so that TEXTURETYPE can be left out of the byte comparison and
// checked on its own below.
void expect_same_material(const _3DL_MATERIAL& want, const _3DL_MATERIAL& got) {
  SAME(NAME); SAME(TEXTNAME); SAME(ENVTEXTNAME); SAME(TRANSPARENCY); SAME(UTILE); SAME(VTILE);
  SAME(ALPHATEST); SAME(CONSTANTALPHA); SAME(FLARESIZE); SAME(MAGTYPE); SAME(SHINE);
  SAME(ENVMAP); SAME(RECEIVELIGHT); SAME(TEXTURED); SAME(DEPTHTEST); SAME(DEPTHMODE);
  SAME(BLEND); SAME(TEXTUREWRAP); SAME(AMBIENT); SAME(DIFFUSE); SAME(SPECULAR);
  // Reset for the texture manager, whatever the file held.
  EXPECT_EQ(got.TEXTURETYPE, 24);
}

// The per-vertex colour, UV and normal arrays are compared only when COLOR, TEXTURE or NORMALS is
// set. These are the same flags that decide whether chunks 53 to 55 appear in expected_chunks.
void expect_same_object(const _3DL_OBJECT& want, const _3DL_OBJECT& got) {
  SAME(RENDERMODE); SAME(NORMALS); SAME(TEXTURE); SAME(COLOR); SAME(VISIBLE); SAME(NAME);
  SAME(VERTICES); SAME(FACES); SAME(MATERIAL); SAME(POSKEYS); SAME(ROTKEYS); SAME(SCALEKEYS);
  SAME(STRIPLENGTH); SAME(BACKFACECULL); SAME(PASSNO); SAME(LOD); SAME(INITMATRIX); SAME(POS);
  SAME(PARTICLE.ENABLED); SAME(PARTICLE.DELTAVECTOR); SAME(PARTICLE.DELTAVECTORSPREAD);
  SAME(PARTICLE.COLOR); SAME(PARTICLE.COLORSPREAD); SAME(PARTICLE.COLORATTRIB);
  SAME(PARTICLE.POWER); SAME(PARTICLE.DELTAPOWER); SAME(PARTICLE.NEWPARTICLE);
  SAME(PARTICLE.TEXTURENAME); SAME(PARTICLE.SIZE);
  expect_same_array(want.STRIP, got.STRIP, want.STRIPLENGTH, "STRIP");
  expect_same_array(want.VERTEX, got.VERTEX, want.VERTICES, "VERTEX");
  expect_same_array(want.FACE, got.FACE, want.FACES, "FACE");
  if (want.COLOR) expect_same_array(want.CVERTEX, got.CVERTEX, want.VERTICES, "CVERTEX");
  if (want.TEXTURE) expect_same_array(want.TEXCOORD, got.TEXCOORD, want.VERTICES, "TEXCOORD");
  if (want.NORMALS) {
    expect_same_array(want.VERTEXNORMAL, got.VERTEXNORMAL, want.VERTICES, "VERTEXNORMAL");
  }
  expect_same_array(want.POSITION, got.POSITION, want.POSKEYS, "POSITION");
  expect_same_array(want.ROTATE, got.ROTATE, want.ROTKEYS, "ROTATE");
  expect_same_array(want.SCALE, got.SCALE, want.SCALEKEYS, "SCALE");
  // Whatever the saved scene held here, STATICROTATE must load as zero.
  EXPECT_EQ(got.STATICROTATE.X, 0);
  EXPECT_EQ(got.STATICROTATE.Y, 0);
  EXPECT_EQ(got.STATICROTATE.Z, 0);
}

void expect_same_light(const _3DL_LIGHT& want, const _3DL_LIGHT& got) {
  SAME(NAME); SAME(POS); SAME(POSKEYS); SAME(AMBIENT); SAME(DIFFUSE); SAME(SPECULAR);
  SAME(ENABLED);
  expect_same_array(want.POSITION, got.POSITION, want.POSKEYS, "light POSITION");
}

// Round trip of the full fixture scene. Every stored field must come back byte for byte, and the
// version is expected to be 1.1 whatever the input held. MAXPASS and the camera ease arrays are
// values the loader works out itself, so they are checked separately.
TEST_F(SceneFile, SavedAndLoadedSceneGivesBackEveryStoredField) {
  _3DL_SCENE want = make_full_scene();
  // Saved directly rather than through save(), so want stays allocated for the comparisons and is
  // freed together with got at the end.
  loom_io::_3DL_SAVE(want, path("full.3dl"));
  _3DL_SCENE got = load(path("full.3dl"));

  EXPECT_EQ(got.MAJORVERSION, 1);
  EXPECT_EQ(got.MINORVERSION, 1);
  SAME(NAME); SAME(FRAMES); SAME(MATERIALS); SAME(OBJECTS); SAME(CAMFOV); SAME(CAMNEAR);
  SAME(CAMFAR); SAME(CAMPOSKEYS); SAME(CAMTARGETKEYS); SAME(DRAWDISTANCE);
  expect_same_array(want.CAMPOSITION, got.CAMPOSITION, want.CAMPOSKEYS, "CAMPOSITION");
  expect_same_array(want.CAMTARGET, got.CAMTARGET, want.CAMTARGETKEYS, "CAMTARGET");
  for (int i = 0; i < want.MATERIALS; ++i) {
    SCOPED_TRACE("material " + std::to_string(i));
    expect_same_material(want.MATERIAL[i], got.MATERIAL[i]);
  }
  for (int i = 0; i < want.OBJECTS; ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    expect_same_object(want.OBJ[i], got.OBJ[i]);
  }
  // LIGHTS is a fixed count, not a per-scene field, so every light slot is compared, used or not.
  for (int i = 0; i < LIGHTS; ++i) {
    SCOPED_TRACE("light " + std::to_string(i));
    expect_same_light(want.LIGHT[i], got.LIGHT[i]);
  }
  EXPECT_EQ(got.MAXPASS, 2);
  ASSERT_NE(got.CAMPOSEASE, nullptr);
  ASSERT_NE(got.CAMTARGETEASE, nullptr);
  // Ease of the first key: (P1 - P0) / 6.
  EXPECT_FLOAT_EQ(got.CAMPOSEASE[0].X, (want.CAMPOSITION[1].X - want.CAMPOSITION[0].X) / 6);
  // The two scenes own separate arrays, so each is freed on its own.
  loom_io::_3DL_FREE(want);
  loom_io::_3DL_FREE(got);
}

// Writer's data type and compression per value id.
struct ChunkKind {
  uint8_t type;
  // True when the chunk must carry a nonzero compressed size in the file.
  bool packed;
};
// Looked up with at(), so a parsed chunk whose id is missing here throws and fails the test. The
// ids are not contiguous: 80 and 81 have no entry.
const std::map<uint8_t, ChunkKind> kKinds = {
    {1, {CTBYTE, false}}, {2, {CTBYTE, false}}, {3, {CTSTRING, true}}, {4, {CTINT, false}},
    {5, {CTINT, false}}, {6, {CTINT, false}}, {7, {CTFLOAT, false}}, {8, {CTFLOAT, false}},
    {9, {CTFLOAT, false}}, {10, {CTINT, false}}, {11, {CTINT, false}},
    {12, {CTSTRING, true}}, {13, {CTSTRING, true}}, {14, {CTSTRING, true}},
    {15, {CTFLOAT, false}}, {16, {CTFLOAT, false}}, {17, {CTFLOAT, false}},
    {18, {CTFLOAT, false}}, {19, {CTFLOAT, false}}, {20, {CTFLOAT, false}},
    {21, {CTINT, false}}, {22, {CTINT, false}}, {23, {CTBOOLEAN, false}},
    {24, {CTBOOLEAN, false}}, {25, {CTBOOLEAN, false}}, {26, {CTBYTE, false}},
    {27, {CTBYTE, false}}, {28, {CTBYTE, false}}, {29, {CTBYTE, false}},
    {30, {CTTRIPLEFLOAT, false}}, {31, {CTTRIPLEFLOAT, false}}, {32, {CTTRIPLEFLOAT, false}},
    {33, {CTSTRING, true}}, {34, {CTINT, false}}, {35, {CTINT, false}}, {36, {CTINT, false}},
    {37, {CTINT, false}}, {38, {CTINT, false}}, {39, {CTINT, false}}, {40, {CTINT, false}},
    {41, {CTINT, false}}, {42, {CTBOOLEAN, false}}, {43, {CTBOOLEAN, false}},
    {44, {CTBOOLEAN, false}}, {45, {CTBOOLEAN, false}}, {46, {CTBOOLEAN, false}},
    {47, {CTBYTE, false}}, {48, {CTMATRIX, true}}, {49, {CTTRIPLEFLOAT, false}},
    {50, {CTWORD, true}}, {51, {CTTRIPLEFLOAT, true}}, {52, {CTTRIPLEINT, true}},
    {53, {CTTRIPLEFLOAT, true}}, {54, {CTDOUBLEFLOAT, true}}, {55, {CTTRIPLEFLOAT, true}},
    {56, {CTKEYEDTRIPLEFLOAT, true}}, {57, {CTKEYEDQUATFLOAT, true}},
    {58, {CTKEYEDTRIPLEFLOAT, true}}, {59, {CTSTRING, true}}, {60, {CTINT, false}},
    {61, {CTFLOAT, false}}, {62, {CTFLOAT, false}}, {63, {CTFLOAT, false}},
    {64, {CTBOOLEAN, false}}, {65, {CTBYTE, false}}, {66, {CTTRIPLEFLOAT, false}},
    {67, {CTTRIPLEFLOAT, false}}, {68, {CTTRIPLEFLOAT, false}}, {69, {CTTRIPLEFLOAT, false}},
    {70, {CTKEYEDTRIPLEFLOAT, true}}, {71, {CTKEYEDTRIPLEFLOAT, true}},
    {72, {CTSTRING, true}}, {73, {CTINT, false}}, {74, {CTBOOLEAN, false}},
    {75, {CTTRIPLEFLOAT, false}}, {76, {CTTRIPLEFLOAT, false}}, {77, {CTTRIPLEFLOAT, false}},
    {78, {CTTRIPLEFLOAT, false}}, {79, {CTKEYEDTRIPLEFLOAT, true}}, {82, {CTBYTE, false}},
    {83, {CTBYTE, false}}, {84, {CTFLOAT, false}},
};

// One chunk header as the writer should emit it. reference is the index of the material, object or
// light the chunk belongs to, and is 0 for scene-wide chunks.
struct Expected {
  uint8_t id;
  int32_t reference;
  int32_t count;
};

// The writing order for the full scene, with each chunk's ARRAYSIZE.
std::vector<Expected> expected_chunks(const _3DL_SCENE& s) {
  // The order is scene, each material, each object, the camera tracks, then each light. Ids 84, 82
  // and 83 are written out of numeric order within their groups, so the lists give the order and
  // nothing is sorted.
  std::vector<Expected> out;
  for (uint8_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 84}) out.push_back({id, 0, 1});
  for (int32_t m = 0; m < s.MATERIALS; ++m) {
    for (uint8_t id : {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 82, 27, 28, 29,
                       30, 31, 32}) {
      out.push_back({id, m, 1});
    }
  }
  for (int32_t i = 0; i < s.OBJECTS; ++i) {
    const _3DL_OBJECT& o = s.OBJ[i];
    for (uint8_t id : {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 83, 47, 48, 49, 59,
                       60, 61, 62, 63, 64, 65, 66, 67, 68, 69}) {
      out.push_back({id, i, 1});
    }
    // Strip, vertex and face chunks are written even when their count is 0. Colour, UV and normal
    // chunks depend on the object's flags, and key tracks appear only when they have at least one
    // key.
    out.push_back({50, i, o.STRIPLENGTH});
    out.push_back({51, i, o.VERTICES});
    out.push_back({52, i, o.FACES});
    if (o.COLOR) out.push_back({53, i, o.VERTICES});
    if (o.TEXTURE) out.push_back({54, i, o.VERTICES});
    if (o.NORMALS) out.push_back({55, i, o.VERTICES});
    if (o.POSKEYS > 0) out.push_back({56, i, o.POSKEYS});
    if (o.ROTKEYS > 0) out.push_back({57, i, o.ROTKEYS});
    if (o.SCALEKEYS > 0) out.push_back({58, i, o.SCALEKEYS});
  }
  // Unlike the object and light key tracks, both camera tracks are written even with zero keys.
  out.push_back({70, 0, s.CAMPOSKEYS});
  out.push_back({71, 0, s.CAMTARGETKEYS});
  // Every LIGHTS slot gets its seven chunks, and chunk 79 follows only when that light has
  // position keys.
  for (int32_t l = 0; l < LIGHTS; ++l) {
    for (uint8_t id : {72, 73, 74, 75, 76, 77, 78}) out.push_back({id, l, 1});
    if (s.LIGHT[l].POSKEYS > 0) out.push_back({79, l, s.LIGHT[l].POSKEYS});
  }
  return out;
}

// The chunks are walked in lockstep with expected_chunks. The id check is an ASSERT, so one
// misplaced chunk stops the loop instead of flooding the output with follow-on failures. Type and
// compression come from kKinds, and chunksize must equal the type's element size times the array
// size.
TEST_F(SceneFile, ChunksFollowTheTabledOrderTypesSizesAndCompression) {
  _3DL_SCENE scene = make_full_scene();
  const std::vector<Expected> want = expected_chunks(scene);
  const std::string file = nj::test::read_file(save(scene));

  // The explicit length keeps the embedded zero bytes in the string; a plain C string would stop
  // at the first one.
  const std::string first21("\x56\x21\x01\x01\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x01", 21);
  EXPECT_EQ(file.substr(0, 21), first21);

  const std::vector<RawChunk> got = parse_chunks(file);
  // Asserting equal counts keeps the index loop from reading past either vector.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const RawChunk& c = got[i];
    SCOPED_TRACE("chunk " + std::to_string(i) + " id " + std::to_string(c.id));
    ASSERT_EQ(c.id, want[i].id);
    EXPECT_EQ(c.reference, want[i].reference);
    EXPECT_EQ(c.arraysize, want[i].count);
    const ChunkKind kind = kKinds.at(c.id);
    EXPECT_EQ(c.type, kind.type);
    EXPECT_EQ(c.chunksize, _3DL_DATALENGTH[kind.type] * c.arraysize);
    // A nonzero compressedsize is how the file marks a packed chunk.
    EXPECT_EQ(c.compressedsize > 0, kind.packed);
  }
  // Object 1 has no geometry: its strip, vertex and face chunks are empty.
  const auto empty_geometry = std::count_if(got.begin(), got.end(), [](const RawChunk& c) {
    return c.reference == 1 && (c.id == 50 || c.id == 51 || c.id == 52) && c.arraysize == 0 &&
           c.chunksize == 0;
  });
  EXPECT_EQ(empty_geometry, 3);
}

TEST_F(SceneFile, ElementSizesOfTheDataTypes) {
  // The table is indexed by data type code. All 16 entries are compared, trailing zeros included,
  // so any change anywhere in the table fails.
  const int32_t want[16] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(_3DL_DATALENGTH[i], want[i]) << i;
}

// The valid file is wrapped in junk: four stray bytes and an id-0 chunk before it, four more bytes
// and an id-85 chunk after it. Neither id is in kKinds. Loading must pass over all of it and still
// yield the tiny scene.
TEST_F(SceneFile, GarbageBetweenChunksAndUnknownIdsAreSkipped) {
  _3DL_SCENE tiny = make_tiny_scene();
  const std::string file = nj::test::read_file(save(tiny));
  const int32_t junk = 12345;
  const std::string patched = std::string("abcd") + plain_chunk(CTINT, 0, 0, &junk) + file +
                              "wxyz" + plain_chunk(CTINT, 85, 0, &junk);
  nj::test::write_file(path("patched.3dl"), patched);

  _3DL_SCENE got = load(path("patched.3dl"));
  EXPECT_EQ(got.NAME.view(), "tiny");
  ASSERT_EQ(got.OBJECTS, 1);
  EXPECT_EQ(got.OBJ[0].NAME.view(), "box");
  // A face index checks that geometry data, not just names, survived the surrounding junk.
  EXPECT_EQ(got.OBJ[0].FACE[0].C, 2);
  loom_io::_3DL_FREE(got);
}

TEST_F(SceneFile, EaseArraysOnlyWhenBothCameraTracksHaveKeys) {
  // Only the position track gets a key, while the target track keeps zero keys, so the loader must
  // create neither ease array.
  _3DL_SCENE one_track = make_tiny_scene();
  one_track.CAMPOSKEYS = 1;
  _3DL_KEYVECTOR key{0, 1, 2, 3};
  one_track.CAMPOSITION = &key;
  loom_io::_3DL_SAVE(one_track, path("one.3dl"));
  // The key lives on the stack, so the pointer is cleared to keep _3DL_FREE from releasing it.
  one_track.CAMPOSITION = nullptr;
  loom_io::_3DL_FREE(one_track);

  _3DL_SCENE got = load(path("one.3dl"));
  EXPECT_EQ(got.CAMPOSKEYS, 1);
  EXPECT_EQ(got.CAMPOSEASE, nullptr);
  EXPECT_EQ(got.CAMTARGETEASE, nullptr);
  loom_io::_3DL_FREE(got);
}

TEST_F(SceneFile, SceneWithoutObjectsHasMaxPassZero) {
  // A zeroed scene with only a name, so all counts are zero and all arrays null; it must still
  // save and load, giving MAXPASS 0.
  _3DL_SCENE empty;
  std::memset(static_cast<void*>(&empty), 0, sizeof empty);
  empty.NAME.set("void");
  _3DL_SCENE got = load(save(empty));
  EXPECT_EQ(got.OBJECTS, 0);
  EXPECT_EQ(got.MAXPASS, 0);
  loom_io::_3DL_FREE(got);
}

// Walks the memory manager's tracking list and collects each block's info text. INFO holds a
// length byte followed by the text, so "abc" is stored as 3 then the three letters. A multiset
// keeps duplicates, so a text allocated twice counts twice.
std::multiset<std::string> tracked_infos() {
  std::multiset<std::string> infos;
  for (const kivmem::TMEMLIST* node = kivmem::MEMORY; node; node = node->NEXT) {
    const kivmem::TMEM& m = node->MEMORY;
    // The length byte is read as unsigned so lengths above 127 do not turn negative.
    infos.insert(std::string(m.INFO + 1, static_cast<unsigned char>(m.INFO[0])));
  }
  return infos;
}

// In the memory manager's tracking mode: loading keeps exactly the scene's
// arrays under their info texts (no temporary block left), and _3DL_FREE
// gives every one back without releasing an array that was never made.
TEST_F(SceneFile, LoadingHoldsOnlyTheScenesArraysAndFreeReleasesThemAll) {
  _3DL_SCENE full = make_full_scene();
  const std::string file = save(full, "full.3dl");
  // save() has already freed the source scene, so an empty list here means every block counted
  // afterwards comes from the load.
  ASSERT_EQ(kivmem::MEMORY, nullptr);

  // Tracking is on only around the load and the free, and is switched off before any check, so a
  // failing check cannot leave it on for later tests.
  kivmem::MEM_DEBUG = true;
  _3DL_SCENE got = load(file);
  const std::multiset<std::string> infos = tracked_infos();
  loom_io::_3DL_FREE(got);
  // Read while tracking is still on, right after the free.
  const bool all_released = kivmem::MEMORY == nullptr;
  kivmem::MEM_DEBUG = false;

  // Object 1 holds only its three geometry arrays and object 2 adds only a position track,
  // matching the optional chunks the full scene writes. The two ease arrays carry a differently
  // formed info text from the other arrays.
  const std::multiset<std::string> want = {
      "studio materials", "studio objects",
      "studio obj0 triangle strip", "studio obj0 vertex vectors", "studio obj0 face list",
      "studio obj0 vertex color list", "studio obj0 UV coordinates", "studio obj0 vertex normals",
      "studio obj0 position vectors", "studio obj0 rotation quats", "studio obj0 scale vectors",
      "studio obj1 triangle strip", "studio obj1 vertex vectors", "studio obj1 face list",
      "studio obj2 triangle strip", "studio obj2 vertex vectors", "studio obj2 face list",
      "studio obj2 position vectors",
      "studio camera positions", "studio camera target positions",
      "studio Omni00 light positions",
      "scene.studio.camera position ease", "scene.studio.camera target ease"};
  EXPECT_EQ(infos, want);
  EXPECT_TRUE(all_released);
  // _3DL_FREE releases the arrays and nulls their pointers but leaves the counts as they were.
  EXPECT_EQ(got.OBJECTS, 3);  // counts stay
  EXPECT_EQ(got.OBJ, nullptr);
}

// objects[0] is a shallow copy of the box, so both scenes share its arrays. Only scene is freed,
// because two and objects live on the stack and only borrow them. The dump writes to the base path
// with "v" and "f" appended.
TEST_F(SceneFile, DumpWritesVerticesAndTrianglesPerObject) {
  _3DL_SCENE scene = make_tiny_scene();
  scene.OBJ[0].VERTEX[0] = {1, -0.25f, 0};
  scene.OBJ[0].VERTEX[2] = {10.5f, 2, -3};
  _3DL_SCENE two = scene;
  _3DL_OBJECT objects[2] = {scene.OBJ[0], {}};
  objects[1].NAME.set("empty");
  two.OBJECTS = 2;
  two.OBJ = objects;
  loom_io::_3DL_DUMP(two, path("geo"));
  loom_io::_3DL_FREE(scene);

  const std::string v = nj::test::read_file(path("geov"));
  const std::string f = nj::test::read_file(path("geof"));
  // Per object: a name line, a line holding one space, then one line per vertex with its index and
  // coordinates to four decimals (-0.25 prints as -0.2500). An object with no vertices gets only
  // the two header lines.
  EXPECT_EQ(v, "box\n \n0 1.0000 -0.2500 0.0000\n1 0.0000 0.0000 0.0000\n2 10.5000 2.0000 -3.0000\n"
               "empty\n \n");
  // Each face line gives the face index followed by its three vertex indices.
  EXPECT_EQ(f, "box\n \n0 0 1 2\nempty\n \n");
}

}  // namespace
