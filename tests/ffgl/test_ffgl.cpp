// The page's fixed-function layer against the desktop library's own fixed
// function: each scene is drawn once through Mesa's GL 1.1 and once through
// the layer (running on the same Mesa context through its GLES 2 names), and
// the two pictures are read back and compared. Both run on one rasteriser,
// so any difference is the layer's: matrices, lighting, texture generation
// and environment, primitive splitting, points, client arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ffgl.h"
#include "ffgl_names.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/base.h"
#include "render_fixture.h"

namespace {

// The served names, bound either to Mesa or to the layer.
struct Api {
#define FFGL_TEST_FIELD(name) decltype(&::name) name = nullptr;
  NIGHTJAR_FFGL_ENTRY_POINTS(FFGL_TEST_FIELD) NIGHTJAR_FFGL_GLU_ENTRY_POINTS(FFGL_TEST_FIELD)
#undef FFGL_TEST_FIELD
};

void* mesa_proc(const char* name) { return kivutils::DLGETPROC(gl::GLLIB, name); }

Api bind(void* (*gl_lookup)(const char*), void* (*glu_lookup)(const char*)) {
  Api api;
#define FFGL_TEST_GL(name) api.name = reinterpret_cast<decltype(api.name)>(gl_lookup(#name));
#define FFGL_TEST_GLU(name) api.name = reinterpret_cast<decltype(api.name)>(glu_lookup(#name));
  NIGHTJAR_FFGL_ENTRY_POINTS(FFGL_TEST_GL) NIGHTJAR_FFGL_GLU_ENTRY_POINTS(FFGL_TEST_GLU)
#undef FFGL_TEST_GL
#undef FFGL_TEST_GLU
  return api;
}

constexpr int SIZE = 96;  // the scenes' viewport, at the window's corner

// Every piece of state a scene may change, back at GL's defaults.
void reset(const Api& gl) {
  gl.glViewport(0, 0, SIZE, SIZE);
  gl.glClearColor(0.1f, 0.1f, 0.15f, 0);
  gl.glClearDepth(1.0);
  gl.glDepthFunc(GL_LESS);
  gl.glDepthMask(GL_TRUE);
  for (GLenum cap : {GL_DEPTH_TEST, GL_NORMALIZE, GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_TEXTURE_2D,
                     GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_POINT_SMOOTH, GL_COLOR_MATERIAL})
    gl.glDisable(cap);
  for (GLenum i = 0; i < 8; ++i) gl.glDisable(GL_LIGHT0 + i);
  gl.glBlendFunc(GL_ONE, GL_ZERO);
  gl.glPointSize(1);
  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    gl.glMatrixMode(mode);
    gl.glLoadIdentity();
  }
  for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
    gl.glDisableClientState(array);
  gl.glColor4f(1, 1, 1, 1);
  gl.glNormal3f(0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void camera(const Api& gl) {
  gl.glMatrixMode(GL_PROJECTION);
  gl.gluPerspective(50, 1, 0.5, 40);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.gluLookAt(0.5, -1.5, 5, 0, 0, 0, 0, 1, 0);
}

// A sphere of quad strips with its normals: per-vertex lighting and
// texture generation vary over it.
void sphere(const Api& gl, float radius, int slices, int stacks) {
  for (int i = 0; i < stacks; ++i) {
    gl.glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= slices; ++j) {
      for (int k : {i, i + 1}) {
        const float phi = 3.14159265f * k / stacks, theta = 2 * 3.14159265f * j / slices;
        const float n[3] = {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
        gl.glNormal3fv(n);
        gl.glTexCoord2f(static_cast<float>(j) / slices, static_cast<float>(k) / stacks);
        gl.glVertex3f(radius * n[0], radius * n[1], radius * n[2]);
      }
    }
    gl.glEnd();
  }
}

// A lit floor of small quads under a spot light: the spot's cone and
// exponent, the attenuation and the emission show across it.
void grid(const Api& gl, int cells, float half) {
  gl.glNormal3f(0, 0, 1);
  gl.glBegin(GL_QUADS);
  const float step = 2 * half / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float x = -half + i * step, y = -half + j * step;
      gl.glVertex3f(x, y, 0);
      gl.glVertex3f(x + step, y, 0);
      gl.glVertex3f(x + step, y + step, 0);
      gl.glVertex3f(x, y + step, 0);
    }
  gl.glEnd();
}

void light(const Api& gl, GLenum id, const float (&position)[4], const float (&diffuse)[4]) {
  const float ambient[4] = {0.1f, 0.08f, 0.05f, 1}, specular[4] = {1, 1, 0.9f, 1};
  gl.glEnable(id);
  gl.glLightfv(id, GL_POSITION, position);
  gl.glLightfv(id, GL_AMBIENT, ambient);
  gl.glLightfv(id, GL_DIFFUSE, diffuse);
  gl.glLightfv(id, GL_SPECULAR, specular);
}

void material(const Api& gl, const float (&diffuse)[4], float shininess) {
  const float specular[4] = {0.6f, 0.6f, 0.6f, 1}, emission[4] = {0.05f, 0.02f, 0.08f, 1};
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  gl.glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, static_cast<GLint>(shininess));
}

void spot_light_scene(const Api& gl) {
  camera(gl);
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_DEPTH_TEST);
  const float model_ambient[4] = {0.15f, 0.15f, 0.2f, 1};
  gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  light(gl, GL_LIGHT0, {0.5f, 0.5f, 2.5f, 1}, {1, 0.9f, 0.7f, 1});
  const float down[3] = {-0.2f, -0.2f, -1};
  gl.glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down);
  gl.glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 35);
  gl.glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 6);
  gl.glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 0.8f);
  gl.glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.1f);
  gl.glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.05f);
  material(gl, {0.8f, 0.7f, 0.6f, 1}, 30);
  gl.glPushMatrix();
  gl.glRotatef(-20, 1, 0, 0);
  grid(gl, 24, 2.5f);
  gl.glPopMatrix();
  gl.glTranslatef(0.3f, 0.2f, 0.6f);
  sphere(gl, 0.6f, 16, 10);
}

// Colour material with a directional and a positional light, on a turned,
// scaled sphere (normals rescaled by GL_NORMALIZE).
void colour_material_scene(const Api& gl) {
  camera(gl);
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_DEPTH_TEST);
  gl.glEnable(GL_NORMALIZE);
  gl.glEnable(GL_COLOR_MATERIAL);
  light(gl, GL_LIGHT0, {-1, 1, 1, 0}, {0.7f, 0.7f, 0.9f, 1});
  light(gl, GL_LIGHT2, {2, -1, 1, 1}, {0.9f, 0.5f, 0.3f, 1});
  material(gl, {0.5f, 0.5f, 0.5f, 1}, 12);
  gl.glRotatef(37, 0.3f, 1, 0.2f);
  gl.glScalef(1.4f, 1, 0.8f);
  gl.glColor3f(0.2f, 0.8f, 0.4f);
  sphere(gl, 1.2f, 20, 12);
}

GLuint checker_texture(const Api& gl, int channels) {
  std::vector<unsigned char> texels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool dark = ((x / 4) + (y / 4)) % 2 != 0;
      const unsigned char rgba[4] = {static_cast<unsigned char>(dark ? 40 : 230), static_cast<unsigned char>(x * 16),
                                     static_cast<unsigned char>(y * 16), static_cast<unsigned char>(dark ? 64 : 255)};
      texels.insert(texels.end(), rgba, rgba + channels);
    }
  GLuint name = 0;
  gl.glGenTextures(1, &name);
  gl.glBindTexture(GL_TEXTURE_2D, name);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, channels, 16, 16, 0, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                  texels.data());
  gl.glEnable(GL_TEXTURE_2D);
  return name;
}

// Mipmaps from GLU on a floor running into the distance: a square and a
// wide texture (whose last levels are one texel high), trilinear.
void mipmap_scene(const Api& gl) {
  gl.glMatrixMode(GL_PROJECTION);
  gl.gluPerspective(60, 1, 0.1, 100);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glRotatef(-75, 1, 0, 0);
  gl.glEnable(GL_TEXTURE_2D);
  GLuint names[2];
  gl.glGenTextures(2, names);
  for (int t = 0; t < 2; ++t) {
    const int w = 32, h = t == 0 ? 32 : 4;
    std::vector<unsigned char> texels(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    gl.glBindTexture(GL_TEXTURE_2D, names[t]);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.gluBuild2DMipmaps(GL_TEXTURE_2D, 3, w, h, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    const float x0 = t == 0 ? -6.0f : 0.0f;
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, 0), gl.glVertex3f(x0, 1, -1);
    gl.glTexCoord2f(4, 0), gl.glVertex3f(x0 + 6, 1, -1);
    gl.glTexCoord2f(4, 40), gl.glVertex3f(x0 + 6, 60, -1);
    gl.glTexCoord2f(0, 40), gl.glVertex3f(x0, 60, -1);
    gl.glEnd();
  }
  gl.glDeleteTextures(2, names);
}

// Environment mapping: sphere-map generation on a lit, turned sphere.
void sphere_map_scene(const Api& gl) {
  camera(gl);
  gl.glEnable(GL_DEPTH_TEST);
  const GLuint texture = checker_texture(gl, 3);
  gl.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  gl.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  gl.glEnable(GL_TEXTURE_GEN_S);
  gl.glEnable(GL_TEXTURE_GEN_T);
  gl.glRotatef(25, 1, 0.5f, 0);
  gl.glColor3f(0.9f, 0.8f, 1);
  sphere(gl, 1.3f, 20, 12);
  gl.glDeleteTextures(1, &texture);
}

// The four environment modes side by side, blended, on an RGBA texture with
// smooth vertex colours.
void texenv_scene(const Api& gl) {
  gl.glMatrixMode(GL_PROJECTION);
  gl.glOrtho(0, 2, 0, 2, -1, 1);
  gl.glMatrixMode(GL_MODELVIEW);
  const GLuint texture = checker_texture(gl, 4);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLenum modes[4] = {GL_MODULATE, GL_REPLACE, GL_DECAL, GL_BLEND};
  for (int i = 0; i < 4; ++i) {
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(modes[i]));
    const float x = static_cast<float>(i % 2), y = static_cast<float>(i / 2);
    gl.glBegin(GL_QUADS);
    gl.glColor4f(1, 0.2f, 0.2f, 0.9f), gl.glTexCoord2f(0, 0), gl.glVertex2f(x + 0.05f, y + 0.05f);
    gl.glColor4f(0.2f, 1, 0.2f, 0.6f), gl.glTexCoord2f(1.5f, 0), gl.glVertex2f(x + 0.95f, y + 0.05f);
    gl.glColor4f(0.2f, 0.2f, 1, 1), gl.glTexCoord2f(1.5f, 1.5f), gl.glVertex2f(x + 0.95f, y + 0.95f);
    gl.glColor4f(1, 1, 0.2f, 0.4f), gl.glTexCoord2f(0, 1.5f), gl.glVertex2f(x + 0.05f, y + 0.95f);
    gl.glEnd();
  }
  gl.glDeleteTextures(1, &texture);
}

// Quads, a quad strip, a polygon and a fan with a different colour at each
// corner: how each is cut into triangles shows in the shading.
void primitives_scene(const Api& gl) {
  gl.glMatrixMode(GL_PROJECTION);
  gl.gluOrtho2D(0, 4, 0, 4);
  gl.glMatrixMode(GL_MODELVIEW);
  const float colours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 0, 1}, {0, 1, 1}};
  auto corner = [&](int c, float x, float y) {
    gl.glColor3f(colours[c][0], colours[c][1], colours[c][2]);
    gl.glVertex2f(x, y);
  };
  gl.glBegin(GL_QUADS);
  corner(0, 0.1f, 0.1f), corner(1, 1.9f, 0.3f), corner(2, 1.7f, 1.9f), corner(3, 0.2f, 1.6f);
  gl.glEnd();
  gl.glBegin(GL_QUAD_STRIP);
  corner(0, 2.1f, 0.1f), corner(1, 2.2f, 1.9f), corner(2, 3.0f, 0.3f), corner(3, 2.9f, 1.7f), corner(4, 3.9f, 0.1f),
      corner(5, 3.8f, 1.9f);
  gl.glEnd();
  gl.glBegin(GL_POLYGON);
  corner(0, 0.9f, 2.1f), corner(1, 1.8f, 2.6f), corner(2, 1.7f, 3.8f), corner(3, 0.5f, 3.9f), corner(4, 0.1f, 3.0f);
  gl.glEnd();
  gl.glBegin(GL_TRIANGLE_FAN);
  corner(3, 3, 3), corner(0, 3.9f, 3), corner(1, 3.5f, 3.9f), corner(2, 2.4f, 3.8f), corner(5, 2.1f, 2.5f);
  gl.glEnd();
  // Thin quads between the rows, in two draws: one inside the view and one
  // reaching past its side edges (which Mesa clips, and cuts otherwise). A
  // state change between them keeps Mesa from joining them into one draw.
  for (float left : {1.0f, -0.05f}) {
    gl.glPointSize(left < 0 ? 2.0f : 1.0f);
    const float right = left < 0 ? 4.05f : 3.0f, width = left < 0 ? 0.95f : 0.8f;
    gl.glBegin(GL_QUADS);
    corner(5, left, 1.93f), corner(4, left + width, 1.93f), corner(1, left + width - 0.1f, 2.07f),
        corner(0, left + 0.1f, 2.06f);
    corner(2, right - width, 1.93f), corner(4, right, 1.94f), corner(1, right - 0.1f, 2.07f),
        corner(3, right - width + 0.1f, 2.06f);
    gl.glEnd();
  }
}

// Smooth (round) points of several sizes, blended. (A pixel centre exactly
// on a rim goes either way, so the centres keep off the pixel grid.)
void points_scene(const Api& gl) {
  gl.glMatrixMode(GL_PROJECTION);
  gl.glOrtho(0, SIZE, 0, SIZE, -1, 1);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glEnable(GL_POINT_SMOOTH);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float sizes[] = {1, 2, 3, 4.5f, 5, 6, 9};
  for (int i = 0; i < 7; ++i) {
    gl.glPointSize(sizes[i]);
    gl.glBegin(GL_POINTS);
    gl.glColor3f(1, 0.8f, 0.3f);
    gl.glVertex2f(8 + 13.0f * i + 0.3f, 20.4f);
    gl.glColor3f(0.3f, 0.9f, 1);
    gl.glVertex2f(8 + 13.0f * i + 0.1f, 60.6f);
    gl.glEnd();
  }
}

// Client arrays: a lit strip from float positions and normals with byte
// colours (glDrawArrays), and indexed triangles with texture coordinates
// (glDrawElements, short indices).
void client_arrays_scene(const Api& gl) {
  camera(gl);
  gl.glEnable(GL_LIGHTING);
  gl.glEnable(GL_COLOR_MATERIAL);
  light(gl, GL_LIGHT1, {0, 0, 3, 1}, {1, 1, 1, 1});
  std::vector<float> positions, normals;
  std::vector<unsigned char> colours;
  for (int i = 0; i <= 10; ++i)
    for (int k = 0; k < 2; ++k) {
      const float a = -1.2f + 0.24f * i, z = 0.3f * std::sin(a * 2);
      positions.insert(positions.end(), {a, 0.2f + k * 1.0f, z});
      normals.insert(normals.end(), {-0.6f * std::cos(a * 2), 0, 1});
      colours.insert(colours.end(), {static_cast<unsigned char>(25 * i), static_cast<unsigned char>(200 - 15 * i),
                                     static_cast<unsigned char>(120 + 100 * k), 255});
    }
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glEnableClientState(GL_NORMAL_ARRAY);
  gl.glEnableClientState(GL_COLOR_ARRAY);
  gl.glVertexPointer(3, GL_FLOAT, 0, positions.data());
  gl.glNormalPointer(GL_FLOAT, 0, normals.data());
  gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(positions.size() / 3));
  gl.glDisableClientState(GL_COLOR_ARRAY);
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  gl.glDisable(GL_LIGHTING);
  const GLuint texture = checker_texture(gl, 4);
  const float corners[] = {-1.5f, -1.6f, 0, 1.2f, -1.4f, 0.2f, 1.4f, -0.1f, 0, -1.3f, -0.2f, -0.3f};
  const float texcoords[] = {0, 0, 2, 0, 2, 1, 0, 1};
  const GLushort indices[] = {0, 1, 2, 0, 2, 3};
  gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glVertexPointer(3, GL_FLOAT, 0, corners);
  gl.glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  gl.glColor3f(1, 0.9f, 0.8f);
  gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
  gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  gl.glDeleteTextures(1, &texture);
}

struct Scene {
  const char* name;
  void (*draw)(const Api&);
};
void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

constexpr int SMALL = 1;  // levels of 255 a colour may be off (the rounding of one float step)

const Scene SCENES[] = {
    {"spot_light_attenuation_emission", spot_light_scene},
    {"colour_material_two_lights", colour_material_scene},
    {"sphere_map", sphere_map_scene},
    {"texenv_modes", texenv_scene},
    {"quads_strips_polygons", primitives_scene},
    {"smooth_points", points_scene},
    {"client_arrays", client_arrays_scene},
    {"glu_mipmaps", mipmap_scene},
};

using Picture = std::vector<unsigned char>;

class LayerAgainstMesa : public ::testing::TestWithParam<Scene> {
 protected:
  static Api mesa, layer;
  static void SetUpTestSuite() {
    if (!render_test::start_gl()) return;
    mesa = bind(mesa_proc, [](const char* name) { return kivutils::DLGETPROC(glu::GLULIB, name); });
    layer = bind(ffgl_proc_address, ffgl_proc_address);
    ffgl_bind_backend(mesa_proc);
  }
  void SetUp() override {
    if (!render_test::start_gl()) GTEST_SKIP() << "no display";
  }

  static Picture draw(const Api& gl, const Scene& scene) {
    reset(gl);
    scene.draw(gl);
    Picture rgba(SIZE * SIZE * 4);
    gl::GLFINISH();
    gl::GLREADPIXELS(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // The layer leaves its program, buffer and attributes bound; Mesa's fixed
  // function needs them off.
  static void leave_layer() {
    using UseProgram = void (*)(GLuint);
    using BindBuffer = void (*)(GLenum, GLuint);
    using DisableAttribute = void (*)(GLuint);
    reinterpret_cast<UseProgram>(mesa_proc("glUseProgram"))(0);
    reinterpret_cast<BindBuffer>(mesa_proc("glBindBuffer"))(GL_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < 4; ++i) reinterpret_cast<DisableAttribute>(mesa_proc("glDisableVertexAttribArray"))(i);
  }
};
Api LayerAgainstMesa::mesa, LayerAgainstMesa::layer;

TEST_P(LayerAgainstMesa, DrawsWhatMesaDraws) {
  const Scene& scene = GetParam();
  const Picture want = draw(mesa, scene);
  const Picture got = draw(layer, scene);
  leave_layer();
  int differing = 0, largest = 0, lit = 0;
  for (std::size_t i = 0; i < want.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(want[i + c] - got[i + c]));
    differing += worst > SMALL;
    largest = std::max(largest, worst);
    lit += want[i] + want[i + 1] + want[i + 2] > 3 * 40;
    if (worst > SMALL && differing <= 6) {
      const int p = static_cast<int>(i / 4);
      std::printf("  %s (%d, %d): Mesa %d %d %d, layer %d %d %d\n", scene.name, p % SIZE, p / SIZE, want[i],
                  want[i + 1], want[i + 2], got[i], got[i + 1], got[i + 2]);
    }
  }
  std::printf("%-32s %5d pixels beyond %d, largest %d\n", scene.name, differing, SMALL, largest);
  EXPECT_GT(lit, SIZE * SIZE / 50) << scene.name << " drew (almost) nothing: the scene shows no fault";
  EXPECT_EQ(differing, 0) << scene.name << ": largest difference " << largest;
}

// Floats read back may differ in their last bit: Mesa built for 32-bit x86
// (x87 arithmetic) and the layer round the byte-to-float conversion
// differently there. Padding and every other byte must be the same.
bool floats_within_one_step(const std::vector<unsigned char>& want, const std::vector<unsigned char>& got) {
  if (want.size() != got.size()) return false;
  for (std::size_t i = 0; i + 4 <= want.size(); i += 4) {
    int32_t a, b;
    std::memcpy(&a, &want[i], 4);
    std::memcpy(&b, &got[i], 4);
    if (a != b && (a < 0 || b < 0 || std::abs(a - b) > 1)) return false;
  }
  return true;
}

// Reading back: the layer repacks RGBA bytes (all WebGL reads) into the
// format, type and row alignment asked for; the bytes must be Mesa's own.
TEST_F(LayerAgainstMesa, ReadsPixelsAsMesaDoes) {
  struct Read {
    GLenum format, type;
    GLint alignment;
  };
  const Read reads[] = {{GL_RGB, GL_FLOAT, 4}, {GL_RGBA, GL_FLOAT, 4}, {GL_RGB, GL_UNSIGNED_BYTE, 1},
                        {GL_RGB, GL_UNSIGNED_BYTE, 4}, {GL_RGBA, GL_UNSIGNED_BYTE, 8}};
  reset(mesa);
  texenv_scene(mesa);
  for (const Read& read : reads) {
    std::vector<unsigned char> want(1024, 0xAB), got(1024, 0xAB);
    for (auto [gl, out] : {std::pair{&mesa, &want}, std::pair{&layer, &got}}) {
      gl->glPixelStorei(GL_PACK_ALIGNMENT, read.alignment);
      gl->glReadPixels(13, 17, 5, 3, read.format, read.type, out->data());
      gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    if (read.type == GL_FLOAT) {
      EXPECT_TRUE(floats_within_one_step(want, got))
          << "format 0x" << std::hex << read.format << std::dec << ", alignment " << read.alignment;
      continue;
    }
    EXPECT_EQ(want, got) << "format 0x" << std::hex << read.format << ", type 0x" << read.type << std::dec
                         << ", alignment " << read.alignment;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LayerAgainstMesa, ::testing::ValuesIn(SCENES),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
