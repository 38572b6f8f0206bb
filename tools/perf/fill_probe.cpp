// fill_probe: where each part's fill goes. Loads the demo's data like the
// program, draws one busy second of every part (30 frames, after a warm-up
// that fills the particle pools) and wraps every GL call that makes
// fragments: each is timed on its own (the pipeline drained before and after
// it) and counted with an occlusion query (fragments that pass the depth
// test, per screen pixel). Calls are grouped by what they draw, told apart
// by the GL state at the call.
//
//   cd <build> && xvfb-run -a -s "-screen 0 1600x1200x24" ./fill_probe [part...]
//
// The window size comes from NIGHTJAR_WIDTH / NIGHTJAR_HEIGHT as for the
// program. Linux only: the query entry points are looked up in the GL library.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivutils/kivutils.h"
#include "main/includes/init.h"
#include "main/includes/timeline.h"

namespace {

using Clock = std::chrono::steady_clock;

// A busy second of each part (the measuring scripts' stretches) starts at
// the part's busy moment; where the part starts and what draws it come from
// the timeline itself.
using BusySecond = demo::PartSpan;
constexpr int FPS = 30;
constexpr int32_t WARMUP_MS = 3000;

struct Cost {
  double ms = 0;
  double samples = 0;
  int calls = 0;
};
std::map<std::string, Cost> g_costs;
bool g_measuring = false;

PFNGLGENQUERIESPROC gen_queries;
PFNGLBEGINQUERYPROC begin_query;
PFNGLENDQUERYPROC end_query;
PFNGLGETQUERYOBJECTUIVPROC get_query_uiv;
GLuint g_query = 0;

decltype(gl::GLDRAWELEMENTS) real_draw_elements;
decltype(gl::GLDRAWARRAYS) real_draw_arrays;
decltype(gl::GLBEGIN) real_begin;
decltype(gl::GLEND) real_end;
decltype(gl::GLCLEAR) real_clear;
decltype(gl::GLCOPYTEXIMAGE2D) real_copy_tex_image;

bool on(GLenum cap) { return gl::GLISENABLED(cap) == GL_TRUE; }

// What a call draws, from the state it draws in.
std::string kind(const char* call) {
  std::string k = call;
  if (on(GL_TEXTURE_GEN_S)) return k + " reflection";
  k += on(GL_BLEND) ? " blended" : " opaque";
  if (!on(GL_DEPTH_TEST)) k += " no-depth";
  GLboolean mask = GL_TRUE;
  gl::GLGETBOOLEANV(GL_DEPTH_WRITEMASK, &mask);
  if (!mask) k += " no-depth-write";
  if (on(GL_TEXTURE_2D)) k += " textured";
  if (on(GL_LIGHTING)) k += " lit";
  return k;
}

struct Measure {
  std::string what;
  Clock::time_point started;
  int vertices = 0;
};
// FILL_PROBE_CALLS=1: every call of the first measured frame, one line each.
bool g_list_calls = false;
bool g_first_frame = false;

Measure start(const char* call) {
  if (!g_measuring) return {};
  Measure m{kind(call), {}};
  gl::GLFINISH();
  begin_query(GL_SAMPLES_PASSED, g_query);
  m.started = Clock::now();
  return m;
}

void stop(const Measure& m) {
  if (!g_measuring) return;
  gl::GLFINISH();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m.started).count();
  end_query(GL_SAMPLES_PASSED);
  GLuint samples = 0;
  get_query_uiv(g_query, GL_QUERY_RESULT, &samples);
  if (g_list_calls && g_first_frame)
    std::printf("    %-48s %7d vertices %7.3f ms %8.0f px\n", m.what.c_str(), m.vertices, ms, double(samples));
  Cost& c = g_costs[m.what];
  c.ms += ms;
  c.samples += samples;
  ++c.calls;
}

void GLAPIENTRY draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  Measure m = start("elements");
  m.vertices = count;
  real_draw_elements(mode, count, type, indices);
  stop(m);
}
void GLAPIENTRY draw_arrays(GLenum mode, GLint first, GLsizei count) {
  Measure m = start("sprites");
  m.vertices = count;
  real_draw_arrays(mode, first, count);
  stop(m);
}
Measure g_immediate;
void GLAPIENTRY begin(GLenum mode) {
  g_immediate = start(mode == GL_POINTS ? "points" : "immediate");
  real_begin(mode);
}
void GLAPIENTRY end() {
  real_end();
  stop(g_immediate);
}
void GLAPIENTRY clear(GLbitfield mask) {
  Measure m = start("clear");
  m.what = "clear";
  real_clear(mask);
  stop(m);
}
void GLAPIENTRY copy_tex_image(GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei w, GLsizei h,
                               GLint border) {
  Measure m = start("copy");
  m.what = "frame-buffer copy";
  real_copy_tex_image(target, level, format, x, y, w, h, border);
  stop(m);
}

bool bind_queries() {
  auto find = [](const char* name) { return dlsym(gl::GLLIB, name); };
  gen_queries = reinterpret_cast<PFNGLGENQUERIESPROC>(find("glGenQueries"));
  begin_query = reinterpret_cast<PFNGLBEGINQUERYPROC>(find("glBeginQuery"));
  end_query = reinterpret_cast<PFNGLENDQUERYPROC>(find("glEndQuery"));
  get_query_uiv = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(find("glGetQueryObjectuiv"));
  if (!gen_queries || !begin_query || !end_query || !get_query_uiv) return false;
  gen_queries(1, &g_query);
  return true;
}

void wrap_draw_calls() {
  real_draw_elements = gl::GLDRAWELEMENTS;
  real_draw_arrays = gl::GLDRAWARRAYS;
  real_begin = gl::GLBEGIN;
  real_end = gl::GLEND;
  real_clear = gl::GLCLEAR;
  real_copy_tex_image = gl::GLCOPYTEXIMAGE2D;
  gl::GLDRAWELEMENTS = draw_elements;
  gl::GLDRAWARRAYS = draw_arrays;
  gl::GLBEGIN = begin;
  gl::GLEND = end;
  gl::GLCLEAR = clear;
  gl::GLCOPYTEXIMAGE2D = copy_tex_image;
}

void draw_at(const BusySecond& b, int32_t ms) {
  const demo::TimelinePart& part = demo::TIMELINE[b.number - 1];
  kivmusicsync::MSPROCESSMESSAGES(ms);
  part.draw(static_cast<float>(ms - part.start));
  kivutils::WMUPDATE();
}

void probe(const BusySecond& b) {
  const double pixels = double(kivutils::WMGETWIDTH()) * kivutils::WMGETHEIGHT();
  for (int32_t ms = b.busy - WARMUP_MS; ms < b.busy; ms += 1000 / FPS) {
    if (ms >= demo::TIMELINE[b.number - 1].start) draw_at(b, ms);
  }
  g_costs.clear();
  g_measuring = true;
  const Clock::time_point started = Clock::now();
  for (int f = 0; f < FPS; ++f) {
    g_first_frame = f == 0;
    draw_at(b, b.busy + f * 1000 / FPS);
  }
  g_measuring = false;
  const double frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count() / FPS;
  double drawn_ms = 0, drawn_samples = 0;
  for (const auto& [what, c] : g_costs) drawn_ms += c.ms, drawn_samples += c.samples;
  std::printf("Part %d at %d ms: %.2f ms a frame measured call by call, %.2f fragments per pixel\n", b.number,
              b.busy, frame_ms, drawn_samples / FPS / pixels);
  for (const auto& [what, c] : g_costs) {
    std::printf("  %-52s %6.1f calls %7.3f ms %5.1f %%  %6.3f px/px\n", what.c_str(), double(c.calls) / FPS,
                c.ms / FPS, 100 * c.ms / drawn_ms, c.samples / FPS / pixels);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(1, argv);
  demo::run_startup_hooks();
  demo::STARTUP();
  if (!demo::LOADDATA()) return 1;
  kivmusicsync::MSRESCALETIME(kivsoundsystem::SSMUSICLENGTH("Data/demo21.ogg"));
  if (!bind_queries()) {
    std::fprintf(stderr, "no occlusion queries in the GL library\n");
    return 1;
  }
  wrap_draw_calls();
  g_list_calls = std::getenv("FILL_PROBE_CALLS") != nullptr;
  for (const BusySecond& b : demo::PARTS) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted |= std::atoi(argv[i]) == b.number;
    if (wanted) probe(b);
  }
  kivutils::SYSEXIT(0);
}
