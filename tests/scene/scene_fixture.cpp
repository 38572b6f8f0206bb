#include "scene_fixture.h"

#include <cstring>
#include <stdexcept>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "kivutils/z.h"

namespace scene_test {

namespace {

template <class T>
T* array_of(int32_t count, const char* info) {
  T* array = nullptr;
  kivmem::MEM_GET(array, count * static_cast<int32_t>(sizeof(T)), info);
  std::memset(static_cast<void*>(array), 0, static_cast<std::size_t>(count) * sizeof(T));
  return array;
}

_3DL_SCENE zeroed_scene() {
  _3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  return scene;
}

void fill_material(_3DL_MATERIAL& m, int i) {
  const float f = static_cast<float>(i);
  m.NAME.set(i == 0 ? "Wood" : "Glass");
  m.TEXTNAME.set(i == 0 ? "wood.jpg" : "glass.tga");
  m.ENVTEXTNAME.set("env" + std::to_string(i) + ".jpg");
  m.TRANSPARENCY = 0.25f * f;
  m.UTILE = 2 + f;
  m.VTILE = 3 + f;
  m.ALPHATEST = 0.5f + f;
  m.CONSTANTALPHA = 0.75f;
  m.FLARESIZE = 1.5f * f;
  m.MAGTYPE = 1 + i;
  m.SHINE = 40 + i;
  m.ENVMAP = 1;
  m.RECEIVELIGHT = static_cast<uint8_t>(i);
  m.TEXTURED = 1;
  m.DEPTHTEST = static_cast<uint8_t>(1 + i);
  m.DEPTHMODE = static_cast<uint8_t>(2 + i);
  m.BLEND = static_cast<uint8_t>(3 + i);
  m.TEXTUREWRAP = 1;
  m.TEXTURETYPE = i == 0 ? 24 : 32;
  m.AMBIENT = {0.1f, 0.2f, 0.3f + f};
  m.DIFFUSE = {0.4f, 0.5f, 0.6f + f};
  m.SPECULAR = {0.7f, 0.8f, 0.9f + f};
}

void fill_keys(_3DL_KEYVECTOR* keys, int32_t n, float base) {
  for (int32_t k = 0; k < n; ++k) {
    const float f = static_cast<float>(k);
    keys[k] = {10 * k, base + f, base - f, base * f};
  }
}

void fill_particles(_3DL_PARTICLEDATA& p, int i) {
  const float f = static_cast<float>(i);
  p.ENABLED = 1;
  p.DELTAVECTOR = {0, 0, 1 + f};
  p.DELTAVECTORSPREAD = {0.1f, 0.2f, 0.3f};
  p.COLOR = {1, 0.5f, f};
  p.COLORSPREAD = {0.05f, 0.06f, 0.07f};
  p.COLORATTRIB = static_cast<uint8_t>(5 + i);
  p.POWER = 100 + f;
  p.DELTAPOWER = 2.5f;
  p.NEWPARTICLE = 12 + i;
  p.TEXTURENAME.set("spark" + std::to_string(i) + ".tga");
  p.SIZE = 4 + f;
}

}  // namespace

_3DL_SCENE make_full_scene() {
  _3DL_SCENE s = zeroed_scene();
  s.NAME.set("studio");
  s.FRAMES = 1004;
  s.CAMFOV = 0.785f;
  s.CAMNEAR = 1.5f;
  s.CAMFAR = 5000;
  s.DRAWDISTANCE = 750;

  s.MATERIALS = 2;
  s.MATERIAL = array_of<_3DL_MATERIAL>(2, "test materials");
  for (int i = 0; i < 2; ++i) fill_material(s.MATERIAL[i], i);

  s.OBJECTS = 3;
  s.OBJ = array_of<_3DL_OBJECT>(3, "test objects");
  for (int i = 0; i < 3; ++i) {
    _3DL_OBJECT& o = s.OBJ[i];
    o.NAME.set("obj" + std::to_string(i));
    o.MATERIAL = i % 2;
    o.PASSNO = i == 0 ? 2 : i;
    o.VISIBLE = 1;
    o.BACKFACECULL = static_cast<uint8_t>(i % 2);
    o.RENDERMODE = static_cast<uint8_t>(i == 2 ? 1 : 0);
    o.LOD = static_cast<uint8_t>(i);
    o.POS = {static_cast<float>(i), 2, 3};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) o.INITMATRIX[r][c] = static_cast<float>(r * 4 + c + i);
    }
    fill_particles(o.PARTICLE, i);
  }
  _3DL_OBJECT& full = s.OBJ[0];
  full.VERTICES = 4;
  full.VERTEX = array_of<_3DL_VECTOR>(4, "test vertices");
  for (int v = 0; v < 4; ++v) full.VERTEX[v] = {static_cast<float>(v), 1.0f * v * v, -0.5f};
  full.FACES = 2;
  full.FACE = array_of<_3DL_FACE>(2, "test faces");
  full.FACE[0] = {0, 1, 2};
  full.FACE[1] = {2, 1, 3};
  full.STRIPLENGTH = 4;
  full.STRIP = array_of<uint16_t>(4, "test strip");
  for (uint16_t v = 0; v < 4; ++v) full.STRIP[v] = v;
  full.COLOR = full.TEXTURE = full.NORMALS = 1;
  full.CVERTEX = array_of<_3DL_RGB>(4, "test colours");
  full.TEXCOORD = array_of<_3DL_TEXTCOORD>(4, "test uv");
  full.VERTEXNORMAL = array_of<_3DL_VECTOR>(4, "test normals");
  for (int v = 0; v < 4; ++v) {
    full.CVERTEX[v] = {0.25f * v, 0.5f, 1};
    full.TEXCOORD[v] = {0.5f * v, 1 - 0.25f * v};
    full.VERTEXNORMAL[v] = {0, 0, v % 2 ? 1.0f : -1.0f};
  }
  full.POSKEYS = 2;
  full.POSITION = array_of<_3DL_KEYVECTOR>(2, "test positions");
  fill_keys(full.POSITION, 2, 5);
  full.ROTKEYS = 2;
  full.ROTATE = array_of<_3DL_KEYQUAT>(2, "test rotations");
  full.ROTATE[0] = {0, 0, 0, 0, 1};
  full.ROTATE[1] = {20, 0, 0.7071f, 0, 0.7071f};
  full.SCALEKEYS = 2;
  full.SCALE = array_of<_3DL_KEYVECTOR>(2, "test scales");
  fill_keys(full.SCALE, 2, 1);

  _3DL_OBJECT& stripped = s.OBJ[2];
  stripped.VERTICES = 3;
  stripped.VERTEX = array_of<_3DL_VECTOR>(3, "test vertices");
  stripped.VERTEX[1] = {1, 0, 0};
  stripped.VERTEX[2] = {0, 1, 0};
  stripped.STRIPLENGTH = 3;
  stripped.STRIP = array_of<uint16_t>(3, "test strip");
  stripped.STRIP[0] = 2;
  stripped.STRIP[1] = 1;
  stripped.STRIP[2] = 0;
  stripped.POSKEYS = 1;
  stripped.POSITION = array_of<_3DL_KEYVECTOR>(1, "test positions");
  fill_keys(stripped.POSITION, 1, 7);

  s.CAMPOSKEYS = 3;
  s.CAMPOSITION = array_of<_3DL_KEYVECTOR>(3, "test camera");
  fill_keys(s.CAMPOSITION, 3, 100);
  s.CAMTARGETKEYS = 2;
  s.CAMTARGET = array_of<_3DL_KEYVECTOR>(2, "test target");
  fill_keys(s.CAMTARGET, 2, -50);

  for (int i = 0; i < LIGHTS; ++i) {
    _3DL_LIGHT& l = s.LIGHT[i];
    if (i == 0 || i == 3) l.NAME.set("Omni0" + std::to_string(i));
    l.ENABLED = static_cast<uint8_t>(i < 2);
    l.POS = {static_cast<float>(i), -1, 2.5f};
    l.AMBIENT = {0.1f * i, 0, 0};
    l.DIFFUSE = {0, 0.1f * i, 0};
    l.SPECULAR = {0, 0, 0.1f * i};
  }
  s.LIGHT[0].POSKEYS = 2;
  s.LIGHT[0].POSITION = array_of<_3DL_KEYVECTOR>(2, "test light");
  fill_keys(s.LIGHT[0].POSITION, 2, 30);
  return s;
}

_3DL_SCENE make_tiny_scene() {
  _3DL_SCENE s = zeroed_scene();
  s.NAME.set("tiny");
  s.MATERIALS = 1;
  s.MATERIAL = array_of<_3DL_MATERIAL>(1, "test materials");
  s.MATERIAL[0].NAME.set("plain");
  s.OBJECTS = 1;
  s.OBJ = array_of<_3DL_OBJECT>(1, "test objects");
  _3DL_OBJECT& o = s.OBJ[0];
  o.NAME.set("box");
  o.VERTICES = 3;
  o.VERTEX = array_of<_3DL_VECTOR>(3, "test vertices");
  o.FACES = 1;
  o.FACE = array_of<_3DL_FACE>(1, "test faces");
  o.FACE[0] = {0, 1, 2};
  return s;
}

std::string chunk_bytes(const RawChunk& c) {
  std::string out = {'V', '!', static_cast<char>(c.type), static_cast<char>(c.id)};
  for (int32_t v : {c.arraysize, c.chunksize, c.compressedsize, c.reference}) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
  }
  return out + c.payload;
}

std::string plain_chunk(uint8_t type, uint8_t id, int32_t reference, const void* data,
                        int32_t count) {
  const int32_t size = _3DL_DATALENGTH[type] * count;
  return chunk_bytes({type, id, count, size, 0, reference,
                      std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))});
}

std::string packed_chunk(uint8_t type, uint8_t id, int32_t reference, const void* data,
                         int32_t count) {
  const int32_t size = _3DL_DATALENGTH[type] * count;
  kivutils::ZPACK pack{};
  if (kivutils::ZCOMPRESS(static_cast<const uint8_t*>(data), size, pack) != 0) {
    throw std::runtime_error("zlib is not bound");
  }
  std::string stored(reinterpret_cast<const char*>(pack.BUFFER), static_cast<std::size_t>(pack.CSIZE));
  kivmem::MEM_FREE(pack.BUFFER);
  return chunk_bytes({type, id, count, size, pack.CSIZE, reference, stored});
}

std::string int_chunk(uint8_t id, int32_t reference, int32_t value) {
  return plain_chunk(CTINT, id, reference, &value);
}

std::vector<RawChunk> parse_chunks(const std::string& file) {
  std::vector<RawChunk> chunks;
  std::size_t at = 0;
  auto int_at = [&](std::size_t offset) {
    int32_t v;
    std::memcpy(&v, file.data() + at + offset, 4);
    return v;
  };
  while (at < file.size()) {
    if (file.size() - at < 20 || file[at] != 'V' || file[at + 1] != '!') {
      throw std::runtime_error("no chunk at byte " + std::to_string(at));
    }
    RawChunk c{static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 3]), int_at(4),
               int_at(8), int_at(12), int_at(16), {}};
    const std::size_t stored = static_cast<std::size_t>(c.compressedsize ? c.compressedsize : c.chunksize);
    c.payload = file.substr(at + 20, stored);
    at += 20 + stored;
    chunks.push_back(std::move(c));
  }
  return chunks;
}

_3DL_SCENE scene_without_camera(bool with_position) {
  _3DL_SCENE s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.NAME = kivutils::make_pstring("camera less");
  static _3DL_KEYVECTOR key{0, 0, -10, 0};
  if (with_position) {
    s.CAMPOSKEYS = 1;
    s.CAMPOSITION = &key;
  }
  return s;
}

std::optional<nj::test::FatalCaught> try_load(_3DL_SCENE& scene, const std::string& path) {
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  std::optional<nj::test::FatalCaught> fatal = nj::test::catch_fatal([&] { loom_io::_3DL_LOAD(scene, path); });
  // catch_fatal closed the file; the global record still holds its handle.
  if (fatal) loom_io::_3DL_FILE.handle = nullptr;
  return fatal;
}

}  // namespace scene_test
