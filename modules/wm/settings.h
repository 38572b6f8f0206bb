// Settings of the WM module: defaults, then "nightjar.cfg", then the
// environment. One table row per key (settings.cpp); new settings are added
// there as a field plus a row.
//
// The file is read only when it is a regular file of at most 64 KiB, in
// UTF-8 (a byte-order mark is skipped) or, after its byte-order mark,
// UTF-16 LE or BE. Each unknown key, line without "=", or value a key cannot
// use (out of range, not a number, a control character in it) gets one line
// on stderr (and in the program's log, through Base's dbgLog) naming the
// file and line or the environment variable; the key
// keeps its earlier value. A file that is not read gets one such line and
// none of its settings are used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wm_settings {

// The demo's timeline ends 282 s after the music starts: a start at or
// past it would play nothing.
constexpr int32_t kTimelineEndMs = 282000;

// Values of the aspect setting: "keep" the picture's 4:3 shape inside the
// window, or "stretch" it over the whole window.
enum Aspect : int32_t { ASPECT_KEEP = 0, ASPECT_STRETCH = 1 };

struct Settings {
  int32_t width = 800;
  int32_t height = 600;
  int32_t fullscreen = 0;
  int32_t vsync = 1;
  int32_t quality = 0;
  int32_t nosound = 0;
  int32_t batch = 0;
  // Picture shape and size (screen.h).
  int32_t aspect = ASPECT_KEEP;
  float render_scale = 1.0f;  // drawing size / shown size, 0.1..1
  // Deterministic capture (capture.h); an empty folder = no capture.
  std::string capture_dir;
  int32_t capture_fps = 30;
  int32_t capture_start = 0;
  int32_t capture_end = -1;  // -1: no end time
  int32_t capture_every = 1;
  int32_t capture_loading = 0;
  int32_t capture_catchup = 1;    // 0: start drawing at capture_start itself
  // Seconds between progress lines, 0: none; -1: 10 when stderr is a
  // terminal, else none.
  int32_t capture_progress = -1;
  // Rehearsal (playback.h), ms; -1: not set.
  int32_t start = -1;
  int32_t loop_start = -1;
  int32_t loop_end = -1;
  int32_t av_offset = 0;  // ms the picture comes later than the sound
  int32_t av_sync = 1;    // 0: the clock does not follow the sound output
  // -1: offscreen in capture mode when there is no display; 0: never; 1:
  // always in capture mode.
  int32_t offscreen = -1;
};

// The program's directory: the one above the folder holding this module;
// "." when the module's own path cannot be found.
std::string program_dir();

// "nightjar.cfg" in the program's directory.
std::string default_path();

// Whether load() warns about what it cannot use (the start-up dialog reads
// the settings before the module does, which warns once).
enum Warnings { WARN, QUIET };

// Where warnings go besides standard error: the program's log, once WM has
// Base's entry points (the start-up dialog reads the settings without them).
void log_warnings_to(void (*log)(const char* line));

// Defaults, overridden by the file at `path` (a missing file is fine), then
// by the NIGHTJAR_* environment variables.
Settings load(const std::string& path, Warnings warnings = WARN);

// Applies the text of a settings file to `settings`; `source` names the
// file in warnings.
void apply_text(const std::string& text, Settings& settings, const std::string& source);

// Writes VALUES ("key", "value") into the settings file at PATH: the lines
// that set those keys go, every other line (comments too) stays, and one
// line per key follows at the end. UTF-8, lines ending in CR LF (the file is
// Windows' start-up dialog's to write). False when it cannot be written.
bool save_values(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values);

// A value as messages quote it: in double quotes, control characters shown
// as "?", and cut to its first 40 bytes (with its length) when longer, so a
// pasted file or a huge variable does not flood the terminal.
std::string quoted(std::string_view value);

}  // namespace wm_settings
