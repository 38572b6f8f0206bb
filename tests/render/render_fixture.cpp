#include "render_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "3dloom/_3dl_io.h"
#include "3dloom/_3dloom.h"
#include "gl/glu.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "test_support.h"

namespace render_test {

namespace {

bool started = false;
bool start_failed = false;
std::string folder;

template <class T>
T* zeroed_array(int32_t count, const std::string& info) {
  T* p = nullptr;
  if (count <= 0) return nullptr;
  kivmem::MEM_GET(p, static_cast<int32_t>(count * sizeof(T)), info);
  std::memset(static_cast<void*>(p), 0, count * sizeof(T));
  return p;
}

}  // namespace

bool start_gl() {
  if (started) return !start_failed;
  started = true;
  if (!nj::test::have_display()) {
    start_failed = true;
    return false;
  }
  setenv("CI", "1", 1);
  setenv("NIGHTJAR_NOSOUND", "1", 1);
  setenv("NIGHTJAR_WIDTH", "640", 1);
  setenv("NIGHTJAR_HEIGHT", "480", 1);
  setenv("NIGHTJAR_VSYNC", "0", 1);
  nj::test::init_runtime();
  kivutils::SYSWMINIT();
  gl::SYSGLINIT();
  glu::SYSGLUINIT();
  kivutils::SYSTLINIT();
  if (kivutils::WMINIT("nightjar render test") != 0) {
    start_failed = true;
    return false;
  }
  kivutils::TXSETBYTEORDER(1);
  reset_gl_state();
  return true;
}

void reset_gl_state() {
  gl::GLVIEWPORT(0, 0, window_width(), window_height());
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEARDEPTH(1.0);
  gl::GLDEPTHFUNC(GL_LESS);
  gl::GLDEPTHMASK(GL_TRUE);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_NORMALIZE);
  gl::GLENABLE(GL_LIGHTING);
  for (GLenum i = 0; i < 8; ++i) gl::GLDISABLE(GL_LIGHT0 + i);
  gl::GLDISABLE(GL_BLEND);
  gl::GLBLENDFUNC(GL_ONE, GL_ZERO);
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLALPHAFUNC(GL_ALWAYS, 0.0f);
  gl::GLDISABLE(GL_CULL_FACE);
  gl::GLDISABLE(GL_TEXTURE_2D);
  gl::GLDISABLE(GL_TEXTURE_GEN_S);
  gl::GLDISABLE(GL_TEXTURE_GEN_T);
  gl::GLDISABLE(GL_POINT_SMOOTH);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    gl::GLMATRIXMODE(mode);
    gl::GLLOADIDENTITY();
  }
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int window_width() { return kivutils::WMGETWIDTH(); }
int window_height() { return kivutils::WMGETHEIGHT(); }

Rgb pixel(int x, int y) {
  GLfloat v[3] = {0, 0, 0};
  gl::GLREADPIXELS(x, y, 1, 1, GL_RGB, GL_FLOAT, v);
  return {v[0], v[1], v[2]};
}

void world_to_window(float x, float y, float z, int& wx, int& wy) {
  const double depth = static_cast<double>(y) + 10.0;  // distance in front of the camera
  const double half_w = window_width() / 2.0;
  const double half_h = window_height() / 2.0;
  wx = static_cast<int>(std::floor(half_w + x / (depth * 4.0 / 3.0) * half_w));
  wy = static_cast<int>(std::floor(half_h + z / depth * half_h));
}

Rgb pixel_at_world(float x, float y, float z) {
  int wx = 0, wy = 0;
  world_to_window(x, y, z, wx, wy);
  return pixel(wx, wy);
}

::testing::AssertionResult near_rgb(const Rgb& got, const Rgb& want, float tolerance) {
  if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
      std::fabs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << want.r << ", " << want.g << ", " << want.b << ")";
}

std::string work_dir() {
  if (folder.empty()) folder = nj::test::make_temp_dir("render");
  return folder;
}

std::string write_image(const std::string& name, int width, int height, int bpp,
                        const std::vector<uint8_t>& pixels) {
  const std::string path = work_dir() + "/" + name;
  std::vector<uint8_t> copy = pixels;
  kivutils::TXBITMAP bitmap{};
  bitmap.WIDTH = width;
  bitmap.HEIGHT = height;
  bitmap.BPP = bpp;
  bitmap.IMAGESIZE = static_cast<int32_t>(copy.size());
  bitmap.ALPHA = bpp == 32 ? 1 : 0;
  bitmap.IMAGE = copy.data();
  EXPECT_EQ(kivutils::TXSAVE(path, &bitmap), 0) << path;
  return path;
}

std::string solid_image(const std::string& name, uint8_t r, uint8_t g, uint8_t b, int width, int height) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b});
  return write_image(name, width, height, 24, pixels);
}

_3DL_SCENE new_scene(const char* name, int32_t materials, int32_t objects) {
  _3DL_SCENE s{};
  s.MAJORVERSION = 1;
  s.MINORVERSION = 1;
  s.NAME = kivutils::make_pstring(name);
  const std::string n = name;
  s.MATERIALS = materials;
  s.OBJECTS = objects;
  s.MATERIAL = zeroed_array<_3DL_MATERIAL>(materials, n + " materials");
  s.OBJ = zeroed_array<_3DL_OBJECT>(objects, n + " objects");
  for (int32_t i = 0; i < materials; ++i) {
    _3DL_MATERIAL& m = s.MATERIAL[i];
    m.NAME = kivutils::make_pstring("material " + std::to_string(i));
    m.UTILE = m.VTILE = 1.0f;
    m.TEXTURETYPE = 24;
    m.MAGTYPE = 3;
    m.CONSTANTALPHA = 1.0f;
    set_colour(m, 1, 1, 1);
  }
  s.CAMFOV = static_cast<float>(M_PI / 2);
  s.CAMNEAR = 1.0f;
  s.CAMFAR = 100.0f;
  s.CAMPOSKEYS = 1;
  s.CAMTARGETKEYS = 1;
  s.CAMPOSITION = zeroed_array<_3DL_KEYVECTOR>(1, n + " camera positions");
  s.CAMTARGET = zeroed_array<_3DL_KEYVECTOR>(1, n + " camera target positions");
  s.CAMPOSITION[0] = {0, 0.0f, -10.0f, 0.0f};
  s.CAMTARGET[0] = {0, 0.0f, 0.0f, 0.0f};
  s.CAMPOSEASE = zeroed_array<_3DL_VECTOR>(1, "scene." + n + ".camera position ease");
  s.CAMTARGETEASE = zeroed_array<_3DL_VECTOR>(1, "scene." + n + ".camera target ease");
  for (int i = 0; i < LIGHTS; ++i) s.LIGHT[i].NAME = kivutils::make_pstring("light " + std::to_string(i));
  s.DRAWDISTANCE = 1000.0f;
  return s;
}

void make_quad(_3DL_SCENE& scene, int32_t index, float x, float y, float z, float hx, float hz,
               int32_t material, int32_t pass) {
  _3DL_OBJECT& o = scene.OBJ[index];
  const std::string info = scene.NAME.str() + " object " + std::to_string(index);
  o.NAME = kivutils::make_pstring("object " + std::to_string(index));
  o.VISIBLE = 1;
  o.MATERIAL = material;
  o.PASSNO = pass;
  o.POS = {x, y, z};
  o.VERTICES = 4;
  o.FACES = 2;
  o.STRIPLENGTH = 4;
  o.NORMALS = 1;
  o.TEXTURE = 1;
  o.VERTEX = zeroed_array<_3DL_VECTOR>(4, info + " vertex vectors");
  o.VERTEXNORMAL = zeroed_array<_3DL_VECTOR>(4, info + " vertex normals");
  o.TEXCOORD = zeroed_array<_3DL_TEXTCOORD>(4, info + " UV coordinates");
  o.FACE = zeroed_array<_3DL_FACE>(2, info + " face list");
  o.STRIP = zeroed_array<uint16_t>(4, info + " triangle strip");
  // Counter-clockwise as the camera (looking along +y, z up) sees it.
  o.VERTEX[0] = {x - hx, y, z - hz};
  o.VERTEX[1] = {x + hx, y, z - hz};
  o.VERTEX[2] = {x + hx, y, z + hz};
  o.VERTEX[3] = {x - hx, y, z + hz};
  o.TEXCOORD[0] = {0, 0};
  o.TEXCOORD[1] = {1, 0};
  o.TEXCOORD[2] = {1, 1};
  o.TEXCOORD[3] = {0, 1};
  for (int v = 0; v < 4; ++v) o.VERTEXNORMAL[v] = {0, -1, 0};
  o.FACE[0] = {0, 1, 2};
  o.FACE[1] = {0, 2, 3};
  const uint16_t strip[4] = {0, 1, 3, 2};
  std::memcpy(o.STRIP, strip, sizeof strip);
}

void finish(_3DL_SCENE& scene) {
  scene.MAXPASS = 0;
  for (int32_t i = 0; i < scene.OBJECTS; ++i) scene.MAXPASS = std::max(scene.MAXPASS, scene.OBJ[i].PASSNO);
}

void release(_3DL_SCENE& scene) {
  loom::_3DL_FREEPARTICLES(scene);
  loom_io::_3DL_FREE(scene);
}

void set_colour(_3DL_MATERIAL& m, float r, float g, float b) {
  m.AMBIENT = {r, g, b};
  m.DIFFUSE = {r, g, b};
}

ProbeResult run_probe(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& files) {
  nj::test::ProbeRun probe;
  for (const auto& [path, data] : files) probe.put(path, data);
  std::vector<std::string> words = {"render"};
  words.insert(words.end(), args.begin(), args.end());
  nj::test::RunOptions options;
  options.env = {{"NIGHTJAR_NOSOUND", "1"}};
  const nj::test::RunResult& run = probe.run(words, options);
  return {run.status, run.out, run.err, probe.log()};
}

void GlTest::SetUp() {
  if (!start_gl()) GTEST_SKIP() << "no display";
  reset_gl_state();
}

}  // namespace render_test
