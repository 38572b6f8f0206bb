// Frame rate of the scene renderer on a 30,000-triangle textured, lit scene at
// 800 x 600, against a bare loop that issues the same GL calls without the
// engine (no spline evaluation, no pass loop, no material table). Each frame
// ends in glFinish so that the time is the drawing's, not the queueing's.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_render
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "3dloom/_3dloom.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "test_support.h"

namespace {

using namespace loom_format;

constexpr int OBJECTS = 10;
constexpr int CELLS_X = 50, CELLS_Z = 30;  // 1,500 quads, 3,000 triangles per object
constexpr int TRIANGLES = OBJECTS * CELLS_X * CELLS_Z * 2;

bool started = false;
_3DL_SCENE scene{};
GLuint texture = 0;

template <class T>
T* array(int32_t count) {
  T* p = nullptr;
  kivmem::MEM_GET(p, static_cast<int32_t>(count * sizeof(T)), "bench");
  std::memset(static_cast<void*>(p), 0, count * sizeof(T));
  return p;
}

void make_texture() {
  std::vector<uint8_t> pixels(256 * 256 * 3);
  for (int i = 0; i < 256 * 256; ++i) {
    const bool check = ((i % 256) / 32 + (i / 256) / 32) % 2 == 0;
    pixels[i * 3] = check ? 220 : 40;
    pixels[i * 3 + 1] = 120;
    pixels[i * 3 + 2] = check ? 40 : 220;
  }
  gl::GLGENTEXTURES(1, &texture);
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, texture);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glu::GLUBUILD2DMIPMAPS(GL_TEXTURE_2D, 3, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

// A grid facing the camera, gently curved so the lighting varies across it.
void make_grid(_3DL_OBJECT& o, float cx, float cz, float w, float h) {
  const int vx = CELLS_X + 1, vz = CELLS_Z + 1;
  o.VERTICES = vx * vz;
  o.FACES = CELLS_X * CELLS_Z * 2;
  o.NORMALS = o.TEXTURE = o.VISIBLE = 1;
  o.VERTEX = array<_3DL_VECTOR>(o.VERTICES);
  o.VERTEXNORMAL = array<_3DL_VECTOR>(o.VERTICES);
  o.TEXCOORD = array<_3DL_TEXTCOORD>(o.VERTICES);
  o.FACE = array<_3DL_FACE>(o.FACES);
  for (int z = 0; z < vz; ++z) {
    for (int x = 0; x < vx; ++x) {
      const int v = z * vx + x;
      const float u = static_cast<float>(x) / CELLS_X, t = static_cast<float>(z) / CELLS_Z;
      const float bulge = 0.5f * std::sin(u * 3.14159f) * std::sin(t * 3.14159f);
      o.VERTEX[v] = {cx + (u - 0.5f) * w, -bulge, cz + (t - 0.5f) * h};
      o.VERTEXNORMAL[v] = {(u - 0.5f) * 0.5f, -1.0f, (t - 0.5f) * 0.5f};
      o.TEXCOORD[v] = {u, t};
    }
  }
  int f = 0;
  for (int z = 0; z < CELLS_Z; ++z) {
    for (int x = 0; x < CELLS_X; ++x) {
      const int a = z * vx + x, b = a + 1, c = a + vx + 1, d = a + vx;
      o.FACE[f++] = {a, b, c};
      o.FACE[f++] = {a, c, d};
    }
  }
}

void build_scene() {
  scene.NAME = kivutils::make_pstring("bench");
  scene.MATERIALS = 1;
  scene.OBJECTS = OBJECTS;
  scene.MATERIAL = array<_3DL_MATERIAL>(1);
  scene.OBJ = array<_3DL_OBJECT>(OBJECTS);
  _3DL_MATERIAL& m = scene.MATERIAL[0];
  m.TEXTURED = 1;
  m.TEXTURE = static_cast<int32_t>(texture);
  m.RECEIVELIGHT = 1;
  m.UTILE = m.VTILE = 1.0f;
  m.AMBIENT = {0.2f, 0.2f, 0.2f};
  m.DIFFUSE = {0.9f, 0.9f, 0.9f};
  m.SPECULAR = {0.5f, 0.5f, 0.5f};
  m.SHINE = 20;
  m.CONSTANTALPHA = 1.0f;
  for (int i = 0; i < OBJECTS; ++i) make_grid(scene.OBJ[i], -10.0f + 5.0f * (i % 5), i < 5 ? 4.5f : -4.5f, 4.8f, 8.8f);
  scene.CAMFOV = 3.14159265f / 2;
  scene.CAMNEAR = 1.0f;
  scene.CAMFAR = 100.0f;
  scene.CAMPOSKEYS = scene.CAMTARGETKEYS = 1;
  scene.CAMPOSITION = array<_3DL_KEYVECTOR>(1);
  scene.CAMTARGET = array<_3DL_KEYVECTOR>(1);
  scene.CAMPOSITION[0] = {0, 0, -10, 0};
  scene.LIGHT[0].ENABLED = 1;
  scene.LIGHT[0].POS = {3, -8, 4};
  scene.LIGHT[0].AMBIENT = {0.1f, 0.1f, 0.1f};
  scene.LIGHT[0].DIFFUSE = {1, 1, 1};
  scene.LIGHT[0].SPECULAR = {1, 1, 1};
  scene.DRAWDISTANCE = 1000.0f;
}

bool start() {
  if (started) return texture != 0;
  started = true;
  if (!nj::test::have_display()) return false;
  setenv("CI", "1", 1);
  setenv("NIGHTJAR_NOSOUND", "1", 1);
  setenv("NIGHTJAR_WIDTH", "800", 1);
  setenv("NIGHTJAR_HEIGHT", "600", 1);
  setenv("NIGHTJAR_VSYNC", "0", 1);
  nj::test::init_runtime();
  kivutils::SYSWMINIT();
  gl::SYSGLINIT();
  glu::SYSGLUINIT();
  if (kivutils::WMINIT("nightjar render benchmark") != 0) return false;
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEARDEPTH(1.0);
  gl::GLDEPTHFUNC(GL_LESS);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_NORMALIZE);
  gl::GLENABLE(GL_LIGHTING);
  make_texture();
  build_scene();
  return true;
}

void BM_EngineScene(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no display");
    return;
  }
  float frame = 0;
  for (auto _ : state) {
    loom::_3DL_CLEAR();
    loom::_3DL_RENDERSCENEANIM(scene, frame);
    gl::GLFINISH();
    frame += 1.0f;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = TRIANGLES;
}

// The same GL calls, in the same order, written out by hand.
void bare_frame() {
  const _3DL_MATERIAL& m = scene.MATERIAL[0];
  const _3DL_LIGHT& l = scene.LIGHT[0];
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLLOADIDENTITY();
  glu::GLUPERSPECTIVE(90.0, 4.0 / 3.0, 1.0, 100.0);
  gl::GLSCALEF(1, 1, 1);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLLOADIDENTITY();
  glu::GLULOOKAT(0, -10, 0, 0, 0, 0, 0, 0, 1);
  const GLfloat amb[4] = {l.AMBIENT.R, l.AMBIENT.G, l.AMBIENT.B, 1}, dif[4] = {1, 1, 1, 1}, spe[4] = {1, 1, 1, 1};
  const GLfloat pos[4] = {l.POS.X, l.POS.Y, l.POS.Z, 1};
  gl::GLENABLE(GL_LIGHT0);
  gl::GLLIGHTFV(GL_LIGHT0, GL_AMBIENT, amb);
  gl::GLLIGHTFV(GL_LIGHT0, GL_DIFFUSE, dif);
  gl::GLLIGHTFV(GL_LIGHT0, GL_SPECULAR, spe);
  gl::GLLIGHTF(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
  gl::GLLIGHTFV(GL_LIGHT0, GL_POSITION, pos);
  for (GLenum i = 1; i < 8; ++i) gl::GLDISABLE(GL_LIGHT0 + i);
  gl::GLDISABLE(GL_BLEND);
  gl::GLDEPTHMASK(GL_TRUE);
  const GLfloat ma[4] = {m.AMBIENT.R, m.AMBIENT.G, m.AMBIENT.B, 1};
  const GLfloat md[4] = {m.DIFFUSE.R, m.DIFFUSE.G, m.DIFFUSE.B, 1};
  const GLfloat ms[4] = {m.SPECULAR.R, m.SPECULAR.G, m.SPECULAR.B, 1};
  for (int i = 0; i < OBJECTS; ++i) {
    const _3DL_OBJECT& o = scene.OBJ[i];
    gl::GLDISABLE(GL_ALPHA_TEST);
    gl::GLDISABLE(GL_BLEND);
    gl::GLDEPTHMASK(GL_TRUE);
    gl::GLENABLE(GL_DEPTH_TEST);
    gl::GLDEPTHFUNC(GL_LESS);
    gl::GLDEPTHFUNC(GL_LESS);
    gl::GLMATRIXMODE(GL_MODELVIEW);
    gl::GLPUSHMATRIX();
    gl::GLROTATEF(0, 1, 0, 0);
    gl::GLROTATEF(0, 0, 1, 0);
    gl::GLROTATEF(0, 0, 0, 1);
    gl::GLDISABLE(GL_CULL_FACE);
    gl::GLENABLE(GL_LIGHTING);
    gl::GLENABLE(GL_TEXTURE_2D);
    gl::GLBINDTEXTURE(GL_TEXTURE_2D, texture);
    gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl::GLMATERIALFV(GL_FRONT_AND_BACK, GL_AMBIENT, ma);
    gl::GLMATERIALFV(GL_FRONT_AND_BACK, GL_DIFFUSE, md);
    gl::GLMATERIALFV(GL_FRONT_AND_BACK, GL_SPECULAR, ms);
    gl::GLSHADEMODEL(GL_SMOOTH);
    gl::GLMATERIALI(GL_FRONT_AND_BACK, GL_SHININESS, m.SHINE);
    gl::GLMATRIXMODE(GL_TEXTURE);
    gl::GLLOADIDENTITY();
    gl::GLSCALEF(1, 1, 1);
    gl::GLENABLECLIENTSTATE(GL_VERTEX_ARRAY);
    gl::GLVERTEXPOINTER(3, GL_FLOAT, 12, o.VERTEX);
    gl::GLENABLECLIENTSTATE(GL_NORMAL_ARRAY);
    gl::GLNORMALPOINTER(GL_FLOAT, 12, o.VERTEXNORMAL);
    gl::GLENABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
    gl::GLTEXCOORDPOINTER(2, GL_FLOAT, 8, o.TEXCOORD);
    gl::GLCOLOR4F(ma[0], ma[1], ma[2], 1);
    gl::GLDRAWELEMENTS(GL_TRIANGLES, o.FACES * 3, GL_UNSIGNED_INT, o.FACE);
    gl::GLDISABLECLIENTSTATE(GL_VERTEX_ARRAY);
    gl::GLDISABLECLIENTSTATE(GL_NORMAL_ARRAY);
    gl::GLDISABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
    gl::GLMATRIXMODE(GL_MODELVIEW);
    gl::GLPOPMATRIX();
  }
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLDEPTHMASK(GL_TRUE);
}

void BM_BareLoop(benchmark::State& state) {
  if (!start()) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    bare_frame();
    gl::GLFINISH();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = TRIANGLES;
}

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_EngineScene)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
