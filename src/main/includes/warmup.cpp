#include "main/includes/warmup.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "3dloom/_3dloom.h"
#include "gl/gl.h"
#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/data.h"
#include "main/includes/timeline.h"
#include "main/includes/vars.h"

namespace demo {

namespace {

// Overlays and their layers come and go within a part: a moment every half
// second meets each combination they use.
constexpr int32_t STEP_MS = 500;

using loom_format::_3DL_PARTICLE;
using loom_format::_3DL_SCENE;

_3DL_SCENE* const SCENES[] = {&SCENE, &SCENE1, &SCENE2, &SCENE4, &SCENE5};

// What drawing a part changes outside GL.
struct DemoState {
  std::vector<std::vector<_3DL_PARTICLE>> pools;
  uint32_t seed = 0;
  int32_t counters[PART_COUNT] = {};
  int32_t faces = 0, objects = 0, particles = 0;
};

DemoState save_demo_state() {
  DemoState s;
  for (const _3DL_SCENE* scene : SCENES) {
    const int32_t n = scene->PARTICLE != nullptr ? scene->PARTICLES : 0;
    s.pools.emplace_back(scene->PARTICLE, scene->PARTICLE + n);
  }
  s.seed = loom::RANDSEED;
  for (int i = 0; i < PART_COUNT; ++i) s.counters[i] = *PART_COUNTERS[i];
  s.faces = loom::_3DL_RENDERED_FACE;
  s.objects = loom::_3DL_RENDERED_OBJ;
  s.particles = loom::_3DL_RENDERED_PARTICLE;
  return s;
}

void restore_demo_state(const DemoState& s) {
  for (std::size_t i = 0; i < std::size(SCENES); ++i) {
    if (!s.pools[i].empty())
      std::memcpy(static_cast<void*>(SCENES[i]->PARTICLE), s.pools[i].data(), s.pools[i].size() * sizeof(_3DL_PARTICLE));
  }
  loom::RANDSEED = s.seed;
  for (int i = 0; i < PART_COUNT; ++i) *PART_COUNTERS[i] = s.counters[i];
  loom::_3DL_RENDERED_FACE = s.faces;
  loom::_3DL_RENDERED_OBJ = s.objects;
  loom::_3DL_RENDERED_PARTICLE = s.particles;
}

constexpr GLenum MATRIX_MODES[] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
constexpr GLenum MATRIX_QUERIES[] = {GL_TEXTURE_MATRIX, GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX};

struct GlState {
  GLfloat matrices[3][16];
  GLint matrix_mode = GL_MODELVIEW;
};

// Matrices are read back rather than pushed: the parts may use up the short
// projection and texture stacks.
GlState save_gl_state() {
  GlState s;
  for (int i = 0; i < 3; ++i) gl::GLGETFLOATV(MATRIX_QUERIES[i], s.matrices[i]);
  gl::GLGETINTEGERV(GL_MATRIX_MODE, &s.matrix_mode);
  gl::GLPUSHATTRIB(GL_ALL_ATTRIB_BITS);
  gl::GLPUSHCLIENTATTRIB(GL_CLIENT_ALL_ATTRIB_BITS);
  return s;
}

void restore_gl_state(const GlState& s) {
  gl::GLPOPCLIENTATTRIB();
  gl::GLPOPATTRIB();
  for (int i = 0; i < 3; ++i) {
    gl::GLMATRIXMODE(MATRIX_MODES[i]);
    gl::GLLOADMATRIXF(s.matrices[i]);
  }
  gl::GLMATRIXMODE(static_cast<GLenum>(s.matrix_mode));
}

// Each moment is finished before the next: the driver holds what a frame
// drew (its vertex copies among it) until the frame is done, and the
// hundreds of moments queued as one would take hundreds of megabytes.
void draw_moment(const TimelinePart& part, int32_t t) {
  part.draw(static_cast<float>(t));
  gl::GLFINISH();
}

void draw_moments(const TimelinePart& part) {
  for (int32_t t = 0; t < part.end - part.start; t += STEP_MS) draw_moment(part, t);
  draw_moment(part, part.end - part.start - 1);
}

// A driver that runs its work in another process (a browser's GPU process)
// returns from glFinish before it has drawn, and would still be compiling
// for the warm-up's draws when the clock starts: the first frames of the
// timeline then wait for it. A pixel read back is only there once every
// draw before it is done.
void wait_until_drawn() {
  GLubyte pixel[4];
  gl::GLREADPIXELS(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

}  // namespace

void WARMUP() {
  const auto started = std::chrono::steady_clock::now();
  const DemoState demo_state = save_demo_state();
  const GlState gl_state = save_gl_state();
  // The parts never touch the scissor test, so one pixel it stays.
  gl::GLENABLE(GL_SCISSOR_TEST);
  gl::GLSCISSOR(0, 0, 1, 1);
  for (const TimelinePart& part : TIMELINE) draw_moments(part);
  wait_until_drawn();
  restore_gl_state(gl_state);
  restore_demo_state(demo_state);
  // Wall time: a capture's clock stands still while loading.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  logger::LOG("[main] driver warmed up in " + kivutils::int_to_str(took.count()) + " ms");
}

}  // namespace demo
