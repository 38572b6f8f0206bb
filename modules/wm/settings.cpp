#include "settings.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "../module_folder.h"

namespace wm_settings {
namespace {

// A whole number within min..max, or (text set) any text, blanks trimmed,
// or (names set) one of the names, stored as its index, or (real set) a
// decimal number within real_min..real_max.
struct Key {
  const char* name;
  const char* env;
  int32_t Settings::*field;
  int32_t min;
  int32_t max;
  std::string Settings::*text = nullptr;
  const char* const* names = nullptr;  // null-terminated
  float Settings::*real = nullptr;
  float real_min = 0;
  float real_max = 0;
};

constexpr int32_t kMaxInt = 2147483647;

const char* const kAspectNames[] = {"keep", "stretch", nullptr};

const Key kKeys[] = {
    {"width", "NIGHTJAR_WIDTH", &Settings::width, 1, 16384},
    {"height", "NIGHTJAR_HEIGHT", &Settings::height, 1, 16384},
    {"fullscreen", "NIGHTJAR_FULLSCREEN", &Settings::fullscreen, 0, 1},
    {"vsync", "NIGHTJAR_VSYNC", &Settings::vsync, 0, 1},
    {"quality", "NIGHTJAR_QUALITY", &Settings::quality, 0, 2},
    {"nosound", "NIGHTJAR_NOSOUND", &Settings::nosound, 0, 1},
    {"batch", "NIGHTJAR_BATCH", &Settings::batch, 0, 1},
    {"aspect", "NIGHTJAR_ASPECT", &Settings::aspect, 0, 1, nullptr, kAspectNames},
    {"render_scale", "NIGHTJAR_RENDER_SCALE", nullptr, 0, 0, nullptr, nullptr, &Settings::render_scale, 0.1f, 1.0f},
    {"capture_dir", "NIGHTJAR_CAPTURE_DIR", nullptr, 0, 0, &Settings::capture_dir},
    {"capture_fps", "NIGHTJAR_CAPTURE_FPS", &Settings::capture_fps, 1, 1000},
    {"capture_start", "NIGHTJAR_CAPTURE_START", &Settings::capture_start, 0, kMaxInt},
    {"capture_end", "NIGHTJAR_CAPTURE_END", &Settings::capture_end, 0, kMaxInt},
    {"capture_every", "NIGHTJAR_CAPTURE_EVERY", &Settings::capture_every, 1, 1000000},
    {"capture_loading", "NIGHTJAR_CAPTURE_LOADING", &Settings::capture_loading, 0, 1},
    {"capture_catchup", "NIGHTJAR_CAPTURE_CATCHUP", &Settings::capture_catchup, 0, 1},
    {"capture_progress", "NIGHTJAR_CAPTURE_PROGRESS", &Settings::capture_progress, 0, 86400},
    {"offscreen", "NIGHTJAR_OFFSCREEN", &Settings::offscreen, 0, 1},
    {"start", "NIGHTJAR_START", &Settings::start, 0, kMaxInt},
    {"loop_start", "NIGHTJAR_LOOP_START", &Settings::loop_start, 0, kMaxInt},
    {"loop_end", "NIGHTJAR_LOOP_END", &Settings::loop_end, 0, kMaxInt},
    {"av_offset", "NIGHTJAR_AV_OFFSET", &Settings::av_offset, -10000, 10000},
    {"av_sync", "NIGHTJAR_AV_SYNC", &Settings::av_sync, 0, 1},
};

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// A whole decimal integer within the key's range, or false.
bool parse_value(std::string_view text, const Key& key, int32_t& value) {
  std::string copy(trim(text));
  if (copy.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(copy.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < key.min || parsed > key.max) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

bool same_name(std::string_view text, const char* name) {
  return text.size() == std::char_traits<char>::length(name) && strncasecmp(text.data(), name, text.size()) == 0;
}

// The index of the name `text` stands for (any case), or false.
bool parse_name(std::string_view text, const Key& key, int32_t& value) {
  text = trim(text);
  for (int32_t i = 0; key.names[i] != nullptr; ++i) {
    if (same_name(text, key.names[i])) {
      value = i;
      return true;
    }
  }
  return false;
}

// A finite decimal number within the key's range, or false.
bool parse_real(std::string_view text, const Key& key, float& value) {
  std::string copy(trim(text));
  if (copy.empty()) return false;
  char* end = nullptr;
  float parsed = std::strtof(copy.c_str(), &end);
  if (*end != '\0' || !std::isfinite(parsed) || parsed < key.real_min || parsed > key.real_max) return false;
  value = parsed;
  return true;
}

const Key* find_key(std::string_view name) {
  for (const auto& key : kKeys) {
    if (same_name(name, key.name)) return &key;
  }
  return nullptr;
}

// Sets the key's field from `text`; a bad number leaves it unchanged.
void apply_value(const Key& key, std::string_view text, Settings& settings) {
  if (key.text != nullptr) {
    settings.*(key.text) = std::string(trim(text));
    return;
  }
  if (key.real != nullptr) {
    float real = 0;
    if (parse_real(text, key, real)) settings.*(key.real) = real;
    return;
  }
  int32_t value = 0;
  const bool good = key.names != nullptr ? parse_name(text, key, value) : parse_value(text, key, value);
  if (good) settings.*(key.field) = value;
}

void apply_line(std::string_view line, Settings& settings) {
  line = line.substr(0, line.find('#'));
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const Key* key = find_key(trim(line.substr(0, eq)));
  if (key == nullptr) return;
  apply_value(*key, line.substr(eq + 1), settings);
}

void apply_environment(Settings& settings) {
  for (const auto& key : kKeys) {
    const char* env = std::getenv(key.env);
    if (env != nullptr) apply_value(key, env, settings);
  }
}

}  // namespace

std::string program_dir() {
  const std::string folder = nj_module::own_folder();
  return (folder.empty() ? "." : folder) + "/..";
}

std::string default_path() { return program_dir() + "/nightjar.cfg"; }

void apply_text(const std::string& text, Settings& settings) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) apply_line(line, settings);
}

Settings load(const std::string& path) {
  Settings settings;
  std::ifstream file(path);
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    apply_text(text.str(), settings);
  }
  apply_environment(settings);
  return settings;
}

}  // namespace wm_settings
