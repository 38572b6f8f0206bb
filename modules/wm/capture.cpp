#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base_link.h"
#include "capture_grid.h"
#include "exit_request.h"
#include "png_file.h"
#include "progress.h"
#include "wm_gl.h"

namespace wm_capture {
namespace {

// The Base module's clock entry points (base.h).
struct BaseClock {
  void (*set_step_rate)(int32_t) = nullptr;
  void (*set_reset_time)(int32_t) = nullptr;
  int32_t (*get_reset_count)() = nullptr;
  int32_t (*get_time)() = nullptr;

  bool complete() const { return set_step_rate && set_reset_time && get_reset_count && get_time; }
};

// Catch-up frames are drawn with an empty scissor box: every clear and
// triangle is still issued, so what the program carries from frame to frame
// (particle pools, its random sequence) advances exactly as in a run from
// the start, but no pixel is filled. The program never uses the scissor
// test itself, so turning it on around the catch-up changes nothing else.
struct CheapDrawing {
  bool on = false;
  GLboolean was_enabled = GL_FALSE;
  GLint box[4] = {0, 0, 0, 0};
};

// The program's start-up reset and the one at the music start.
constexpr int32_t kResetsBeforeTimeline = 2;

struct CaptureState {
  bool active = false;
  bool stopped = false;  // end time reached or a write failed
  bool catchup = false;  // the clock starts at 0 and frames before capture_start are not written
  std::string dir;
  wm_settings::Settings settings;
  BaseClock clock;
  int32_t first_reset_count = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t timeline_index = 0;  // next timeline frame from capture_start
  int64_t catchup_index = 0;   // next timeline frame before capture_start
  int64_t loading_index = 0;   // next loading frame
  int64_t frames_written = 0;
  int64_t loading_written = 0;
  std::string error;
  std::vector<uint8_t> pixels;  // the last frame read, bottom row first; keeps its capacity
  CheapDrawing cheap;
  wm_progress::Progress progress;
};

CaptureState g_capture;

BaseClock find_base_clock() {
  const nightjar_base::BASE_TABLE& base = wm_base::entry_points();
  BaseClock clock;
  clock.set_step_rate = base.SetStepRate;
  clock.set_reset_time = base.SetResetTime;
  clock.get_reset_count = base.GetResetCount;
  clock.get_time = base.GetTime;
  return clock;
}

using capture_grid::frames_before;

// Demo time of frame_000000 in ms, exact to the microsecond: with catch-up
// it lies on the grid of frames from 0, without it is capture_start.
std::string first_frame_time() {
  const auto& s = g_capture.settings;
  if (!g_capture.catchup) return std::to_string(s.capture_start);
  const int64_t us = frames_before(s.capture_start, s.capture_fps) * 1000000 / s.capture_fps;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(us / 1000),
                static_cast<long long>(us % 1000));
  return text;
}

// Timeline frames the capture draws from capture_start to capture_end; -1
// without an end time.
// Timeline frames from `start` to before `end` that a capture with these
// settings writes (before capture_every thins them out).
int64_t frames_between(int64_t start, int64_t end, int32_t fps, bool catchup) {
  if (catchup) return std::max<int64_t>(0, frames_before(end, fps) - frames_before(start, fps));
  return frames_before(std::max<int64_t>(0, end - start), fps);
}

std::string numbered(const char* prefix, int64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s_%06lld.png", prefix, static_cast<long long>(index));
  return g_capture.dir + "/" + name;
}

int64_t frames_to_draw() {
  const auto& s = g_capture.settings;
  if (s.capture_end < 0) return -1;
  return frames_between(s.capture_start, s.capture_end, s.capture_fps, g_capture.catchup);
}

void write_manifest() {
  const auto& s = g_capture.settings;
  std::ofstream out(g_capture.dir + "/capture.txt", std::ios::trunc);
  out << "fps = " << s.capture_fps << "\n"
      << "every = " << s.capture_every << "\n"
      << "start = " << s.capture_start << "\n"
      << "end = " << (s.capture_end >= 0 ? std::to_string(s.capture_end) : std::string("none")) << "\n"
      << "width = " << g_capture.width << "\n"
      << "height = " << g_capture.height << "\n"
      << "frames = " << g_capture.frames_written << "\n"
      << "loading = " << g_capture.loading_written << "\n"
      << "catchup = " << (g_capture.catchup ? 1 : 0) << "\n"
      << "first = " << first_frame_time() << "\n";
  if (!g_capture.error.empty()) out << "error = " << g_capture.error << "\n";
}

// Ends the capture and asks the program to stop after this frame.
void finish(const std::string& error) {
  g_capture.stopped = true;
  g_capture.error = error;
  if (!error.empty()) std::fprintf(stderr, "Capture stopped: %s\n", error.c_str());
  write_manifest();
  wm_progress::finish(g_capture.progress, g_capture.frames_written);
  wm_exit::request();
}

// Reads the buffer the program drew into as RGB rows, bottom row first as GL
// gives them, leaving the GL state as it was.
bool read_frame() {
  if (!wm_gl::complete()) return false;
  const wm_gl::Procs& gl = wm_gl::procs();
  const GLsizei w = g_capture.width, h = g_capture.height;
  GLint read_buffer = 0, alignment = 0, row_length = 0, skip_rows = 0, skip_pixels = 0;
  gl.glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  gl.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  gl.glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
  gl.glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
  gl.glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
  wm_gl::read_from_drawn_buffer();
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  gl.glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  g_capture.pixels.resize(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
  gl.glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, g_capture.pixels.data());
  gl.glReadBuffer(static_cast<GLenum>(read_buffer));
  gl.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  gl.glPixelStorei(GL_PACK_ROW_LENGTH, row_length);
  gl.glPixelStorei(GL_PACK_SKIP_ROWS, skip_rows);
  gl.glPixelStorei(GL_PACK_SKIP_PIXELS, skip_pixels);
  return true;
}

bool write_frame(const std::string& path) {
  std::string error;
  if (!read_frame()) {
    finish("the GL library lacks glReadPixels or another entry point");
    return false;
  }
  if (!wm_png::write_rgb_bottom_up(path, g_capture.width, g_capture.height, g_capture.pixels.data(), error)) {
    finish(error);
    return false;
  }
  return true;
}

// Switches cheap drawing on or off for the frames drawn from now on.
void draw_cheaply(bool on) {
  CheapDrawing& cheap = g_capture.cheap;
  if (cheap.on == on) return;
  if (!wm_gl::complete()) return;  // then catch-up frames are simply drawn in full
  const wm_gl::Procs& gl = wm_gl::procs();
  if (on) {
    cheap.was_enabled = gl.glIsEnabled(GL_SCISSOR_TEST);
    gl.glGetIntegerv(GL_SCISSOR_BOX, cheap.box);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(0, 0, 0, 0);
  } else {
    gl.glScissor(cheap.box[0], cheap.box[1], cheap.box[2], cheap.box[3]);
    if (cheap.was_enabled == GL_FALSE) gl.glDisable(GL_SCISSOR_TEST);
  }
  cheap.on = on;
}

bool in_timeline() {
  return g_capture.clock.get_reset_count() - g_capture.first_reset_count >= kResetsBeforeTimeline;
}

bool catching_up() { return g_capture.catchup && g_capture.clock.get_time() < g_capture.settings.capture_start; }

void capture_loading_frame() {
  int64_t index = g_capture.loading_index++;
  if (g_capture.settings.capture_loading == 0) return;
  if (write_frame(numbered("loading", index))) ++g_capture.loading_written;
}

void capture_timeline_frame() {
  const int32_t end = g_capture.settings.capture_end;
  if (end >= 0 && g_capture.clock.get_time() >= end) {
    finish("");
    return;
  }
  if (catching_up()) {
    ++g_capture.catchup_index;
    return;
  }
  int64_t index = g_capture.timeline_index++;
  if (index % g_capture.settings.capture_every != 0) return;
  if (!write_frame(numbered("frame", index))) return;
  ++g_capture.frames_written;
  write_manifest();
}

void report_progress() {
  wm_progress::Counts counts;
  counts.catchup_done = g_capture.catchup_index;
  counts.catchup_total = g_capture.catchup ? frames_before(g_capture.settings.capture_start,
                                                           g_capture.settings.capture_fps)
                                           : 0;
  counts.drawn = g_capture.timeline_index;
  counts.to_draw = frames_to_draw();
  counts.written = g_capture.frames_written;
  counts.demo_ms = g_capture.clock.get_time();
  wm_progress::tick(g_capture.progress, counts);
}

std::string resolve_dir(const std::string& dir, const std::string& program_dir) {
  std::filesystem::path path(dir);
  if (path.is_relative()) path = std::filesystem::path(program_dir) / path;
  return path.lexically_normal().string();
}

}  // namespace

std::string no_frame_reason(const wm_settings::Settings& s) {
  if (s.capture_dir.empty()) return {};
  const std::string ends = " ms): the capture would write no frame";
  const int64_t timeline_end = wm_settings::kTimelineEndMs;
  if (s.capture_start >= timeline_end)
    return "capture_start (" + std::to_string(s.capture_start) + " ms) lies at or past the end of the timeline (" +
           std::to_string(timeline_end) + ends;
  if (s.capture_end >= 0 && s.capture_end <= s.capture_start)
    return "capture_end (" + std::to_string(s.capture_end) + " ms) is not after capture_start (" +
           std::to_string(s.capture_start) + ends;
  const int64_t end = s.capture_end >= 0 ? std::min<int64_t>(s.capture_end, timeline_end) : timeline_end;
  const bool catchup = s.capture_catchup != 0 && s.capture_start > 0;
  if (frames_between(s.capture_start, end, s.capture_fps, catchup) == 0)
    return "no frame of the " + std::to_string(s.capture_fps) + " fps grid lies from capture_start (" +
           std::to_string(s.capture_start) + " ms) to before capture_end (" + std::to_string(end) + ends;
  return {};
}

bool failed() { return !g_capture.error.empty(); }

bool start(const wm_settings::Settings& settings, const std::string& program_dir, std::string& error) {
  stop();
  if (settings.capture_dir.empty()) return true;
  CaptureState fresh;
  fresh.settings = settings;
  fresh.catchup = settings.capture_catchup != 0 && settings.capture_start > 0;
  fresh.dir = resolve_dir(settings.capture_dir, program_dir);
  std::error_code failed;
  std::filesystem::create_directories(fresh.dir, failed);
  if (failed || !std::filesystem::is_directory(fresh.dir)) {
    error = "Capture folder " + fresh.dir + " cannot be made: " + (failed ? failed.message() : "not a folder");
    return false;
  }
  fresh.clock = find_base_clock();
  if (!fresh.clock.complete()) {
    error = "Capture needs the clock of the Base module, which is not loaded";
    return false;
  }
  fresh.clock.set_step_rate(settings.capture_fps);
  fresh.clock.set_reset_time(fresh.catchup ? 0 : settings.capture_start);
  fresh.first_reset_count = fresh.clock.get_reset_count();
  fresh.progress = wm_progress::Progress(wm_progress::interval_for(settings.capture_progress));
  fresh.active = true;
  g_capture = std::move(fresh);
  return true;
}

bool active() { return g_capture.active; }

void set_frame_size(int32_t width, int32_t height) {
  if (!g_capture.active) return;
  g_capture.width = width;
  g_capture.height = height;
  write_manifest();
}

bool drawing_catch_up() { return g_capture.active && !g_capture.stopped && in_timeline() && catching_up(); }

void before_present() {
  if (!g_capture.active || g_capture.stopped || g_capture.width <= 0 || g_capture.height <= 0) return;
  if (!in_timeline())
    capture_loading_frame();
  else
    capture_timeline_frame();
}

void after_step() {
  if (!g_capture.active) return;
  const bool timeline = in_timeline();
  draw_cheaply(timeline && !g_capture.stopped && catching_up());
  if (timeline && !g_capture.stopped) report_progress();
}

void stop() {
  if (!g_capture.active) return;
  wm_progress::finish(g_capture.progress, g_capture.frames_written);
  g_capture.clock.set_step_rate(0);
  g_capture.clock.set_reset_time(0);
  g_capture = CaptureState{};
}

}  // namespace wm_capture
