#include "main/includes/misc.h"

#include <cmath>
#include <string>

#include "3dloom/_3dloom.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "ife/ife_main.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/data.h"
#include "main/includes/textures.h"
#include "main/includes/vars.h"

namespace demo {

namespace {

// 12.75 steps per unit: the 25 loading steps fill the frame's inner width.
constexpr float PROGRESS_STEPS_PER_UNIT = 12.75f;

constexpr float KEY_TILT = 3.0f;
constexpr double PI = 3.14159265358979323846;
constexpr uint32_t KEYBOARD_INSTRUMENTS[] = {11, 10, 3, 9, 6, 7};

void textured_quad(const float corners[4][2], const float texcoords[4][2]) {
  gl::GLBEGIN(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    gl::GLTEXCOORD2F(texcoords[i][0], texcoords[i][1]);
    gl::GLVERTEX3F(corners[i][0], corners[i][1], 0);
  }
  gl::GLEND();
}

void flat_2d_state() {
  gl::GLDISABLE(GL_LIGHTING);
  gl::GLCOLOR3F(1, 1, 1);
  gl::GLDISABLE(GL_TEXTURE_2D);
  for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
    gl::GLMATRIXMODE(mode);
    gl::GLLOADIDENTITY();
  }
  gl::GLDISABLE(GL_DEPTH_TEST);
  gl::GLDISABLE(GL_BLEND);
}

void texture_matrix_identity() {
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
}

void lighting_off() { gl::GLDISABLE(GL_LIGHTING); }

// The common frame opening: the part's counter, then a cleared screen.
void begin_part(int32_t& counter) {
  ++counter;
  loom::_3DL_CLEAR();
}

void scene_with_particles(loom_format::_3DL_SCENE& scene, float frame) {
  loom::_3DL_RENDERSCENEANIM(scene, frame);
  texture_matrix_identity();
  loom::_3DL_RENDERPARTICLES(scene, frame);
}

bool key_down(uint32_t instrument, int note) {
  if (instrument >= kivmusicsync::INSTRUMENTNUM) return false;
  const uint8_t* keys = kivmusicsync::INSTRUMENTS[instrument].KEYS;
  return (keys[note / 8] >> (note % 8)) & 1;
}

void set_key(int32_t object, bool pressed) {
  loom_format::_3DL_OBJECT& key = SCENE4.OBJ[object];
  key.STATICROTATE.X = pressed ? KEY_TILT : 0.0f;
  if (pressed) {
    if (key.MATERIAL == BLACK_KEY_UP) key.MATERIAL = BLACK_KEY_DOWN;
    if (key.MATERIAL == WHITE_KEY_UP) key.MATERIAL = WHITE_KEY_DOWN;
  } else {
    if (key.MATERIAL == WHITE_KEY_DOWN) key.MATERIAL = WHITE_KEY_UP;
    if (key.MATERIAL == BLACK_KEY_DOWN) key.MATERIAL = BLACK_KEY_UP;
  }
}

// Part 6's full-screen layers, in normalised device coordinates.
void image_sequence_layers(float T) {
  for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    gl::GLMATRIXMODE(mode);
    gl::GLLOADIDENTITY();
  }
  const int64_t s = round_even(T / 71.0f);
  gl::GLCOLOR3F(1, 1, 1);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, ZSIZSA[s % ZSIZSA_FRAMES]);
  // Mirrored left to right. The frame is tested against the scene's depth
  // but writes none: nothing after it in the frame tests depth, and the
  // next frame clears it.
  const float screen[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
  const float screen_uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  gl::GLDEPTHMASK(GL_FALSE);
  textured_quad(screen, screen_uv);
  gl::GLDEPTHMASK(GL_TRUE);
  gl::GLDISABLE(GL_DEPTH_TEST);
  gl::GLCOLOR3F(194 / 255.0f, 163 / 255.0f, 40 / 255.0f);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, NOISE[s % NOISE_TEXTURES]);
  // Sixteen screens wide: the noise stretches sideways into streaks.
  const float streaks[4][2] = {{16, -1}, {-16, -1}, {-16, 1}, {16, 1}};
  textured_quad(streaks, screen_uv);
}

struct Vec3 {
  float x, y, z;
};

Vec3 mocap_position(int control, int64_t frame) {
  const mocap_io::MOCAP_VECTOR& p = MOCAP.CONTROL[control].POSITION[frame];
  return {p.X, p.Y, p.Z};
}

// The figure and its nine trails go to GL as one sprite strip rather than
// 800 immediate-mode strips: the sprites add up without depth testing, so
// one draw gives the same picture.
constexpr int FIGURE_FRAMES = 10;  // the current frame and nine trail frames
constexpr int FIGURE_VERTICES = MOCAP_CONTROLS * FIGURE_FRAMES * loom::SPRITE_VERTICES;
loom::SpriteVertex g_figure[FIGURE_VERTICES];

loom::_3DL_VECTOR as_vector(const Vec3& v) { return {v.x, v.y, v.z}; }

// Appends the 80 sprites of FRAME in colour GREY; returns the vertex count.
int figure_sprites(int count, int64_t frame, const Vec3& R, const Vec3& U, float grey) {
  for (int i = 0; i < MOCAP_CONTROLS; ++i) {
    count = loom::append_sprite(g_figure, count, as_vector(mocap_position(i, frame)), as_vector(R), as_vector(U),
                                static_cast<float>(MOCAPSIZE[i]), {grey, grey, grey});
  }
  return count;
}

void draw_figure(int64_t k, const Vec3& R, const Vec3& U) {
  int count = figure_sprites(0, k, R, U, 1.0f);
  float grey = 1.0f;
  for (int j = 1; j < FIGURE_FRAMES; ++j) {
    grey = (9 - j) / 55.0f;
    // The oldest trail is black: added, it changes no pixel, so its 80
    // sprites are not sent (a tenth of the figure's fill).
    if (grey > 0.0f) count = figure_sprites(count, k - j, R, U, grey);
  }
  loom::sprite_arrays_on(g_figure);
  gl::GLDRAWARRAYS(GL_TRIANGLE_STRIP, 0, count);
  loom::sprite_arrays_off();
  // What the last sprite left: the last trail's grey and texture coordinate.
  gl::GLCOLOR3F(grey, grey, grey);
  gl::GLTEXCOORD2F(1, 1);
}

// The floor tile (200 units square) under a foot marker, bluer the lower it is.
void floor_tile(int control, int64_t frame) {
  const Vec3 Q = mocap_position(control, frame);
  const float h = Q.z / 100.0f;
  gl::GLCOLOR3F((1 - h) / 2, (1 - h) / 2, 1 - h);
  const float gx = static_cast<float>(round_even(Q.x) / 200 * 200);
  const float gy = static_cast<float>(round_even(Q.y) / 200 * 200);
  gl::GLBEGIN(GL_QUADS);
  gl::GLVERTEX3F(gx - 100, gy - 100, 0);
  gl::GLVERTEX3F(gx + 100, gy - 100, 0);
  gl::GLVERTEX3F(gx + 100, gy + 100, 0);
  gl::GLVERTEX3F(gx - 100, gy + 100, 0);
  gl::GLEND();
}

void motion_capture_figure(float T) {
  const int width = kivutils::WMGETWIDTH();
  const int height = kivutils::WMGETHEIGHT();
  gl::GLVIEWPORT(0, 0, static_cast<GLsizei>(round_even(width * 0.6)), height);
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION}) {
    gl::GLMATRIXMODE(mode);
    gl::GLLOADIDENTITY();
  }
  gl::GLDISABLE(GL_TEXTURE_2D);
  gl::GLDISABLE(GL_BLEND);
  gl::GLDISABLE(GL_LIGHTING);
  glu::GLUPERSPECTIVE(141.372 / PI, 4.0 / 3.0, 0.01, 100000);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLLOADIDENTITY();
  // Frames advance every 60 ms; the first 20 are skipped so the trail exists.
  const int64_t k = round_even(T / 60.0f) % MOCAP.NUMOFKEYS + 20;
  const Vec3 M = mocap_position(1, k);
  const double a = PI * T / 7200.0, b = PI * T / 3600.0;
  const Vec3 D = {static_cast<float>(700 * std::cos(a)), static_cast<float>(700 * std::sin(a)),
                  static_cast<float>(120 * std::cos(b))};
  glu::GLULOOKAT(M.x + D.x, M.y + D.y, M.z + D.z, M.x, M.y, M.z, 0, 0, 1);
  gl::GLDISABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_BLEND);
  gl::GLBLENDFUNC(GL_ONE, GL_ONE);
  gl::GLCOLOR3F(1, 1, 1);
  const float L1 = std::sqrt(D.x * D.x + D.z * D.z);
  const Vec3 R = {-D.z / L1, 0, D.x / L1};
  Vec3 U = {-D.x * D.y, D.x * D.x + D.z * D.z, -D.z * D.y};
  const float UL = std::sqrt(U.x * U.x + U.y * U.y + U.z * U.z);
  U = {U.x / UL, U.y / UL, U.z / UL};
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(FLARE));
  gl::GLCOLOR3F(1, 1, 1);
  gl::GLBLENDFUNC(GL_ONE, GL_ONE);
  draw_figure(k, R, U);
  gl::GLDISABLE(GL_TEXTURE_2D);
  floor_tile(79, k);
  floor_tile(71, k);
  gl::GLVIEWPORT(0, 0, width, height);
}

}  // namespace

int64_t round_even(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

float progress_bar_end(int32_t steps) { return steps / PROGRESS_STEPS_PER_UNIT - 0.98f; }

void PROG(std::string_view LABEL) {
  loom::_3DL_CLEAR();
  ++PROGRESS;
  logger::LOG("Load: " + std::string(LABEL));
  kivutils::WMSETTITLE("\"nightjar\"  -  loading : " + std::string(LABEL));
  flat_2d_state();
  gl::GLCOLOR3F(0.6f, 0.6f, 0.7f);
  const float frame[4][2] = {{0.99f, 0.05f}, {0.99f, -0.05f}, {-0.99f, -0.05f}, {-0.99f, 0.05f}};
  const float bar_uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  textured_quad(frame, bar_uv);
  gl::GLCOLOR3F(1, 1, 1);
  const float x = progress_bar_end(PROGRESS);
  const float bar[4][2] = {{x, 0.04f}, {x, -0.04f}, {-0.98f, -0.04f}, {-0.98f, 0.04f}};
  textured_quad(bar, bar_uv);
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_LIGHTING);
  kivutils::WMUPDATE();
}

void update_keyboard(const uint32_t* instruments, int count) {
  for (int32_t object : GOMB) set_key(object, false);
  for (int note = KEYBOARD_LOWEST_NOTE; note < KEYBOARD_LOWEST_NOTE + KEYBOARD_KEYS; ++note) {
    for (int i = 0; i < count; ++i) {
      if (key_down(instruments[i], note)) set_key(GOMB[note - KEYBOARD_LOWEST_NOTE], true);
    }
  }
}

void PART1(float T) {
  begin_part(PART1FPS);
  loom::_3DL_RENDERSCENEANIM(SCENE, T / 48.6f);
  texture_matrix_identity();
  lighting_off();
  ife_main::IFE_RENDER(_2DSCENE, T / 48.6f);
  ife_main::IFE_RENDER(FADEIN, T / 20.0f);
}

void PART2(float T) {
  begin_part(PART2FPS);
  // The six sculptures turn about their own Y axis, 1000/60 degrees a second.
  for (int object = 0; object < PART2_TURNING_OBJECTS; ++object) SCENE1.OBJ[object].STATICROTATE.Y = T / 60.0f;
  scene_with_particles(SCENE1, T / 44.0f);
  lighting_off();
  ife_main::IFE_RENDER(_2DSCENE1, T / 44.0f);
  ife_main::IFE_RENDER(FADEIN, T / 7.0f);
}

void PART3(float T) {
  begin_part(PART3FPS);
  scene_with_particles(SCENE2, T / 36.0f);
  lighting_off();
  ife_main::IFE_RENDER(_2DSCENE2, T / 36.0f);
  ife_main::IFE_RENDER(FADEOUT, T / 47.4f);
}

void PART4(float T) {
  begin_part(PART4FPS);
  texture_matrix_identity();
  lighting_off();
  ife_main::IFE_RENDER(_2DSCENE3, T / 49.33f);
}

void PART5(float T) {
  begin_part(PART5FPS);
  update_keyboard(KEYBOARD_INSTRUMENTS, 6);
  loom::_3DL_RENDERSCENEANIM(SCENE4, T / 43.6f);
  texture_matrix_identity();
  lighting_off();
  texture_matrix_identity();
  loom::_3DL_RENDERPARTICLES(SCENE4, T / 43.6f);
  ife_main::IFE_RENDER(_2DSCENE4, T / 43.6f);
}

void PART6(float T) {
  begin_part(PART6FPS);
  loom::_3DL_RENDERSCENEANIM(SCENE5, T / 71.0f);
  texture_matrix_identity();
  lighting_off();
  loom::_3DL_RENDERPARTICLES(SCENE5, T / 71.0f);
  lighting_off();
  image_sequence_layers(T);
  ife_main::IFE_RENDER(_2DSCENE5, T / 66.0f);
  ife_main::IFE_RENDER(FADEIN, T / 10.0f);
  ife_main::IFE_RENDER(FADEOUT, T / 43.1f);
}

void PART7(float T) {
  ++PART7FPS;
  motion_capture_figure(T);
  ife_main::IFE_RENDER(_2DSCENE6, T / 60.0f);
  ife_main::IFE_RENDER(FADEOUT, T / 59.0f);
}

void PART8(float T) {
  begin_part(PART8FPS);
  texture_matrix_identity();
  lighting_off();
  ife_main::IFE_RENDER(_2DSCENE7, T / 59.0f);
}

}  // namespace demo
