#include "capture.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "exit_request.h"
#include "png_file.h"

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

// The program's start-up reset and the one at the music start.
constexpr int32_t kResetsBeforeTimeline = 2;

struct CaptureState {
  bool active = false;
  bool stopped = false;  // end time reached or a write failed
  std::string dir;
  wm_settings::Settings settings;
  BaseClock clock;
  int32_t first_reset_count = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t timeline_index = 0;  // next timeline frame
  int64_t loading_index = 0;   // next loading frame
  int64_t frames_written = 0;
  int64_t loading_written = 0;
  std::string error;
  std::vector<uint8_t> pixels;
};

CaptureState g_capture;

constexpr uint32_t GL_RGB = 0x1907, GL_UNSIGNED_BYTE = 0x1401, GL_BACK = 0x0405, GL_READ_BUFFER = 0x0C02,
                   GL_PACK_ALIGNMENT = 0x0D05, GL_PACK_ROW_LENGTH = 0x0D02, GL_PACK_SKIP_ROWS = 0x0D03,
                   GL_PACK_SKIP_PIXELS = 0x0D04;

struct GlRead {
  void (*read_pixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*) = nullptr;
  void (*get_integerv)(uint32_t, int32_t*) = nullptr;
  void (*pixel_storei)(uint32_t, int32_t) = nullptr;
  void (*read_buffer)(uint32_t) = nullptr;

  explicit GlRead(void* gl) {
    if (gl == nullptr) return;
    read_pixels = reinterpret_cast<decltype(read_pixels)>(dlsym(gl, "glReadPixels"));
    get_integerv = reinterpret_cast<decltype(get_integerv)>(dlsym(gl, "glGetIntegerv"));
    pixel_storei = reinterpret_cast<decltype(pixel_storei)>(dlsym(gl, "glPixelStorei"));
    read_buffer = reinterpret_cast<decltype(read_buffer)>(dlsym(gl, "glReadBuffer"));
  }
  bool complete() const { return read_pixels && get_integerv && pixel_storei && read_buffer; }
};

BaseClock find_base_clock() {
  BaseClock clock;
  clock.set_step_rate = reinterpret_cast<decltype(clock.set_step_rate)>(dlsym(RTLD_DEFAULT, "SetStepRate"));
  clock.set_reset_time = reinterpret_cast<decltype(clock.set_reset_time)>(dlsym(RTLD_DEFAULT, "SetResetTime"));
  clock.get_reset_count = reinterpret_cast<decltype(clock.get_reset_count)>(dlsym(RTLD_DEFAULT, "GetResetCount"));
  clock.get_time = reinterpret_cast<decltype(clock.get_time)>(dlsym(RTLD_DEFAULT, "GetTime"));
  return clock;
}

std::string numbered(const char* prefix, int64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s_%06lld.png", prefix, static_cast<long long>(index));
  return g_capture.dir + "/" + name;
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
      << "loading = " << g_capture.loading_written << "\n";
  if (!g_capture.error.empty()) out << "error = " << g_capture.error << "\n";
}

// Ends the capture and asks the program to stop after this frame.
void finish(const std::string& error) {
  g_capture.stopped = true;
  g_capture.error = error;
  if (!error.empty()) std::fprintf(stderr, "Capture stopped: %s\n", error.c_str());
  write_manifest();
  wm_exit::request();
}

// Reads the back buffer as RGB rows, top row first, leaving the GL state
// as it was.
bool read_back_buffer(void* gl_library) {
  GlRead gl(gl_library);
  if (!gl.complete()) return false;
  const int32_t w = g_capture.width, h = g_capture.height;
  int32_t read_buffer = 0, alignment = 0, row_length = 0, skip_rows = 0, skip_pixels = 0;
  gl.get_integerv(GL_READ_BUFFER, &read_buffer);
  gl.get_integerv(GL_PACK_ALIGNMENT, &alignment);
  gl.get_integerv(GL_PACK_ROW_LENGTH, &row_length);
  gl.get_integerv(GL_PACK_SKIP_ROWS, &skip_rows);
  gl.get_integerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
  gl.read_buffer(GL_BACK);
  gl.pixel_storei(GL_PACK_ALIGNMENT, 1);
  gl.pixel_storei(GL_PACK_ROW_LENGTH, 0);
  gl.pixel_storei(GL_PACK_SKIP_ROWS, 0);
  gl.pixel_storei(GL_PACK_SKIP_PIXELS, 0);
  const size_t row = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> bottom_up(row * static_cast<size_t>(h));
  gl.read_pixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  gl.read_buffer(static_cast<uint32_t>(read_buffer));
  gl.pixel_storei(GL_PACK_ALIGNMENT, alignment);
  gl.pixel_storei(GL_PACK_ROW_LENGTH, row_length);
  gl.pixel_storei(GL_PACK_SKIP_ROWS, skip_rows);
  gl.pixel_storei(GL_PACK_SKIP_PIXELS, skip_pixels);
  // GL's first row is the bottom one.
  g_capture.pixels.resize(bottom_up.size());
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(bottom_up.data() + row * static_cast<size_t>(h - 1 - y), row, g_capture.pixels.data() + row * y);
  return true;
}

bool write_frame(void* gl_library, const std::string& path) {
  std::string error;
  if (!read_back_buffer(gl_library)) {
    finish("the GL library has no glReadPixels");
    return false;
  }
  if (!wm_png::write_rgb(path, g_capture.width, g_capture.height, g_capture.pixels.data(), error)) {
    finish(error);
    return false;
  }
  return true;
}

void capture_loading_frame(void* gl_library) {
  int64_t index = g_capture.loading_index++;
  if (g_capture.settings.capture_loading == 0) return;
  if (write_frame(gl_library, numbered("loading", index))) ++g_capture.loading_written;
}

void capture_timeline_frame(void* gl_library) {
  int64_t index = g_capture.timeline_index++;
  const int32_t end = g_capture.settings.capture_end;
  if (end >= 0 && g_capture.clock.get_time() >= end) {
    finish("");
    return;
  }
  if (index % g_capture.settings.capture_every != 0) return;
  if (!write_frame(gl_library, numbered("frame", index))) return;
  ++g_capture.frames_written;
  write_manifest();
}

std::string resolve_dir(const std::string& dir, const std::string& program_dir) {
  std::filesystem::path path(dir);
  if (path.is_relative()) path = std::filesystem::path(program_dir) / path;
  return path.lexically_normal().string();
}

}  // namespace

bool start(const wm_settings::Settings& settings, const std::string& program_dir, std::string& error) {
  stop();
  if (settings.capture_dir.empty()) return true;
  CaptureState fresh;
  fresh.settings = settings;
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
  fresh.clock.set_reset_time(settings.capture_start);
  fresh.first_reset_count = fresh.clock.get_reset_count();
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

void before_present(void* gl_library) {
  if (!g_capture.active || g_capture.stopped || g_capture.width <= 0 || g_capture.height <= 0) return;
  if (g_capture.clock.get_reset_count() - g_capture.first_reset_count < kResetsBeforeTimeline)
    capture_loading_frame(gl_library);
  else
    capture_timeline_frame(gl_library);
}

void stop() {
  if (!g_capture.active) return;
  g_capture.clock.set_step_rate(0);
  g_capture.clock.set_reset_time(0);
  g_capture = CaptureState{};
}

}  // namespace wm_capture
