#include "screen.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "settings.h"
#include "wm_gl.h"

namespace wm_screen {
namespace {

struct ScreenState {
  Layout wanted;  // as asked for, which a fallback leaves apart from layout
  Layout layout;
  GLuint texture = 0;
  int32_t texture_width = 0, texture_height = 0;  // powers of two
};

ScreenState g_screen;

int32_t power_of_two_from(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

int32_t scaled(int32_t size, float scale) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(size * scale)));
}

Layout whole_drawable(const Layout& wanted) {
  return layout(wanted.screen_width, wanted.screen_height, wm_settings::ASPECT_STRETCH, 1.0f);
}

// The texture the picture is copied into. A power of two on each side (GL
// 1.1); clamped to its edge, and the picture's last column and row are
// repeated beside it at each copy, so filtering at the area's border never
// reads a texel of no picture.
bool make_texture(int32_t width, int32_t height) {
  const wm_gl::Procs& gl = wm_gl::procs();
  GLint max_size = 0;
  gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const int32_t tw = power_of_two_from(width), th = power_of_two_from(height);
  if (tw > max_size || th > max_size) {
    std::fprintf(stderr, "The picture cannot be scaled: a %dx%d texture is larger than this GL allows (%d)\n", tw, th,
                 max_size);
    return false;
  }
  gl.glPushAttrib(GL_TEXTURE_BIT);
  gl.glGenTextures(1, &g_screen.texture);
  gl.glBindTexture(GL_TEXTURE_2D, g_screen.texture);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.glPopAttrib();
  g_screen.texture_width = tw;
  g_screen.texture_height = th;
  return true;
}

void delete_texture() {
  if (g_screen.texture != 0) wm_gl::procs().glDeleteTextures(1, &g_screen.texture);
  g_screen.texture = 0;
  g_screen.texture_width = g_screen.texture_height = 0;
}

// The program's picture from the lower-left corner of the buffer it drew into
// the texture, with its last column and row repeated beside it.
void copy_picture() {
  const wm_gl::Procs& gl = wm_gl::procs();
  const int32_t w = g_screen.layout.width, h = g_screen.layout.height;
  wm_gl::read_from_drawn_buffer();
  gl.glBindTexture(GL_TEXTURE_2D, g_screen.texture);
  gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  const bool column = w < g_screen.texture_width, row = h < g_screen.texture_height;
  if (column) gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, w, 0, w - 1, 0, 1, h);
  if (row) gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, h, 0, h - 1, w, 1);
  if (column && row) gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, w, h, w - 1, h - 1, 1, 1);
}

// Whatever the program may have left on that would change a plain
// textured quad.
constexpr GLenum kCapabilitiesOff[] = {GL_SCISSOR_TEST,  GL_LIGHTING,        GL_DEPTH_TEST,    GL_BLEND,
                                       GL_ALPHA_TEST,    GL_CULL_FACE,       GL_FOG,           GL_STENCIL_TEST,
                                       GL_TEXTURE_1D,    GL_TEXTURE_GEN_S,   GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                       GL_TEXTURE_GEN_Q, GL_POLYGON_STIPPLE, GL_COLOR_LOGIC_OP};

// Black everywhere, then the texture stretched over the area.
void draw_picture() {
  const wm_gl::Procs& gl = wm_gl::procs();
  const Layout& l = g_screen.layout;
  for (GLenum capability : kCapabilitiesOff) gl.glDisable(capability);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glViewport(l.area.x, l.area.y, l.area.width, l.area.height);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    gl.glMatrixMode(mode);
    gl.glLoadIdentity();
  }
  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  gl.glColor4f(1, 1, 1, 1);
  const float s = static_cast<float>(l.width) / static_cast<float>(g_screen.texture_width);
  const float t = static_cast<float>(l.height) / static_cast<float>(g_screen.texture_height);
  gl.glBegin(GL_QUADS);
  gl.glTexCoord2f(0, 0);
  gl.glVertex2f(-1, -1);
  gl.glTexCoord2f(s, 0);
  gl.glVertex2f(1, -1);
  gl.glTexCoord2f(s, t);
  gl.glVertex2f(1, 1);
  gl.glTexCoord2f(0, t);
  gl.glVertex2f(-1, 1);
  gl.glEnd();
}

constexpr GLenum kMatrixModes[] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
constexpr GLenum kMatrixQueries[] = {GL_TEXTURE_MATRIX, GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX};

}  // namespace

Layout layout(int32_t screen_width, int32_t screen_height, int32_t aspect, float render_scale) {
  Layout l;
  l.screen_width = std::max<int32_t>(1, screen_width);
  l.screen_height = std::max<int32_t>(1, screen_height);
  l.area = {0, 0, l.screen_width, l.screen_height};
  const int64_t w = l.screen_width, h = l.screen_height;
  if (aspect == wm_settings::ASPECT_KEEP && w * 3 > h * 4) {
    l.area.width = static_cast<int32_t>((h * 4 + 1) / 3);  // to the nearest pixel, never wider
    l.area.x = (l.screen_width - l.area.width) / 2;
  } else if (aspect == wm_settings::ASPECT_KEEP && w * 3 < h * 4) {
    l.area.height = std::max<int32_t>(1, static_cast<int32_t>((w * 3 + 2) / 4));
    l.area.y = (l.screen_height - l.area.height) / 2;
  }
  l.width = scaled(l.area.width, render_scale);
  l.height = scaled(l.area.height, render_scale);
  return l;
}

std::string describe(const Layout& l) {
  char text[160];
  std::snprintf(text, sizeof text, "picture %dx%d at %d,%d, drawn at %dx%d", l.area.width, l.area.height, l.area.x,
                l.area.y, l.width, l.height);
  return text;
}

Layout start(const Layout& wanted) {
  delete_texture();
  g_screen.wanted = wanted;
  g_screen.layout = wanted;
  const bool can_scale = wm_gl::complete();
  if (!wanted.direct() && (!can_scale || !make_texture(wanted.width, wanted.height))) {
    if (!can_scale) std::fprintf(stderr, "The picture cannot be scaled: this GL lacks an entry point\n");
    g_screen.layout = whole_drawable(wanted);
  }
  const wm_gl::Procs& gl = wm_gl::procs();
  if (gl.glViewport != nullptr) gl.glViewport(0, 0, g_screen.layout.width, g_screen.layout.height);
  return g_screen.layout;
}

const Layout& current() { return g_screen.layout; }

const Layout& wanted() { return g_screen.wanted; }

void present() {
  if (g_screen.texture == 0) return;
  const wm_gl::Procs& gl = wm_gl::procs();
  // Matrices are read back rather than pushed: the program may have used up
  // the (short) projection and texture stacks.
  GLfloat matrices[3][16];
  for (int i = 0; i < 3; ++i) gl.glGetFloatv(kMatrixQueries[i], matrices[i]);
  gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
  copy_picture();
  draw_picture();
  for (int i = 0; i < 3; ++i) {
    gl.glMatrixMode(kMatrixModes[i]);
    gl.glLoadMatrixf(matrices[i]);
  }
  gl.glPopAttrib();
}

void stop() {
  delete_texture();
  g_screen.wanted = Layout{};
  g_screen.layout = Layout{};
}

}  // namespace wm_screen
