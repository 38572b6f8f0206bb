#include "settings.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "../module_folder.h"
#include "../utf8_path.h"
#include "platform.h"

namespace wm_settings {
namespace {

// A whole number within min..max, or (text set) any text of at most max
// bytes, blanks trimmed,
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

// No file system takes a longer path; a longer value is a mistake (a file
// pasted in, say), not a folder.
constexpr int32_t kMaxPathBytes = 4096;

// Hundreds of times what every key with a comment takes.
constexpr size_t kMaxFileBytes = 64 * 1024;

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
    {"capture_dir", "NIGHTJAR_CAPTURE_DIR", nullptr, 0, kMaxPathBytes, &Settings::capture_dir},
    {"capture_fps", "NIGHTJAR_CAPTURE_FPS", &Settings::capture_fps, 1, 1000},
    {"capture_start", "NIGHTJAR_CAPTURE_START", &Settings::capture_start, 0, kMaxInt},
    {"capture_end", "NIGHTJAR_CAPTURE_END", &Settings::capture_end, 0, kMaxInt},
    {"capture_every", "NIGHTJAR_CAPTURE_EVERY", &Settings::capture_every, 1, 1000000},
    {"capture_loading", "NIGHTJAR_CAPTURE_LOADING", &Settings::capture_loading, 0, 1},
    {"capture_catchup", "NIGHTJAR_CAPTURE_CATCHUP", &Settings::capture_catchup, 0, 1},
    {"capture_progress", "NIGHTJAR_CAPTURE_PROGRESS", &Settings::capture_progress, 0, 86400},
    {"offscreen", "NIGHTJAR_OFFSCREEN", &Settings::offscreen, 0, 1},
    {"start", "NIGHTJAR_START", &Settings::start, 0, kTimelineEndMs - 1},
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

// A tab is a blank; every other byte below 32, and DEL, is a control
// character: an embedded NUL would cut the value short where C strings see
// it, and the others are never part of a value anyone meant to write.
bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if ((c < 32 && c != '\t') || c == 127) return true;
  }
  return false;
}

// A whole decimal integer within the key's range, or false.
bool parse_value(std::string_view text, const Key& key, int32_t& value) {
  std::string copy(trim(text));
  if (copy.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(copy.c_str(), &end, 10);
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

// What the key takes, for the warning about a value it cannot use.
std::string wanted(const Key& key) {
  char text[96];
  if (key.text != nullptr) {
    std::snprintf(text, sizeof text, "text of at most %d bytes", static_cast<int>(key.max));
  } else if (key.real != nullptr) {
    std::snprintf(text, sizeof text, "a number from %g to %g", static_cast<double>(key.real_min),
                  static_cast<double>(key.real_max));
  } else if (key.names != nullptr) {
    std::string names;
    for (int32_t i = 0; key.names[i] != nullptr; ++i) names += std::string(i ? " or " : "") + key.names[i];
    return names;
  } else {
    std::snprintf(text, sizeof text, "a whole number from %d to %d", static_cast<int>(key.min),
                  static_cast<int>(key.max));
  }
  return text;
}

// Where a value came from ("nightjar.cfg line 3", "NIGHTJAR_WIDTH"), for the
// one line of warning about it.
bool g_quiet = false;
void (*g_log)(const char*) = nullptr;

void warn(const std::string& where, const std::string& text) {
  if (g_quiet) return;
  const std::string line = "Settings: " + where + ": " + text;
  std::fprintf(stderr, "%s\n", line.c_str());
  // Also in the program's log, for a user who started it without a console.
  if (g_log != nullptr) g_log(line.c_str());
}

// Sets the key's field from `text`; a value it cannot use leaves it as it
// was, with a warning.
void apply_value(const Key& key, std::string_view text, Settings& settings, const std::string& where) {
  bool good = false;
  if (has_control_character(text)) {
    warn(where, quoted(text) + " holds a control character: " + key.name + " keeps its value");
    return;
  }
  if (key.text != nullptr) {
    const std::string_view value = trim(text);
    good = value.size() <= static_cast<size_t>(key.max);
    if (good) settings.*(key.text) = std::string(value);
  } else if (key.real != nullptr) {
    float real = 0;
    good = parse_real(text, key, real);
    if (good) settings.*(key.real) = real;
  } else {
    int32_t value = 0;
    good = key.names != nullptr ? parse_name(text, key, value) : parse_value(text, key, value);
    if (good) settings.*(key.field) = value;
  }
  if (!good)
    warn(where, quoted(trim(text)) + " is not a usable value for " + key.name + " (" + wanted(key) + "): " +
                    key.name + " keeps its value");
}

void apply_line(std::string_view line, Settings& settings, const std::string& where) {
  line = line.substr(0, line.find('#'));
  if (trim(line).empty()) return;
  auto eq = line.find('=');
  if (eq == std::string_view::npos) {
    warn(where, quoted(trim(line)) + " is not a \"key = value\" line: ignored");
    return;
  }
  const std::string_view name = trim(line.substr(0, eq));
  const Key* key = find_key(name);
  if (key == nullptr) {
    warn(where, "unknown setting " + quoted(name) + ": ignored");
    return;
  }
  apply_value(*key, line.substr(eq + 1), settings, where);
}

void apply_environment(Settings& settings) {
  for (const auto& key : kKeys) {
    const char* env = std::getenv(key.env);
    if (env != nullptr) apply_value(key, env, settings, key.env);
  }
}

// ---- the file's encoding ----------------------------------------------------------

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 after its byte-order mark, as UTF-8. A lone surrogate or an odd
// last byte becomes U+FFFD: a value holding it is then refused, not cut.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        code = kReplacement;
      }
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacement;
    }
    append_utf8(out, code);
  }
  if (i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

// Notepad saves "UTF-8 with BOM" and "Unicode" (UTF-16 LE), both with a
// byte-order mark; without one the file is taken as UTF-8 (or ASCII).
std::string decode(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return utf16_to_utf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return utf16_to_utf8(bytes.substr(2), true);
  return std::string(bytes);
}

// The settings file is read through a 64 KiB window, and only when it is a
// regular file, so that a FIFO, a link to /dev/zero or a huge file cannot
// hold up start-up or fill the memory. False, with the reason, when it is
// there but not read; true with empty text when there is none.
bool read_file(const std::string& path, std::string& text, std::string& problem) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::file_status status = fs::status(nj_path::native(path), failed);
  if (status.type() == fs::file_type::not_found) return true;
  if (failed) {
    problem = "cannot be read: " + failed.message();
    return false;
  }
  if (!fs::is_regular_file(status)) {
    problem = "is not a regular file";
    return false;
  }
  std::ifstream file(nj_path::native(path), std::ios::binary);
  if (!file) {
    problem = "cannot be read";
    return false;
  }
  std::string bytes(kMaxFileBytes + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  if (bytes.size() > kMaxFileBytes) {
    problem = "is larger than 64 KiB";
    return false;
  }
  text = decode(bytes);
  return true;
}

}  // namespace

std::string quoted(std::string_view value) {
  size_t shown = 40;
  // Never half a UTF-8 character: back to the start of the one cut through.
  while (shown < value.size() && shown > 0 && (static_cast<unsigned char>(value[shown]) & 0xC0) == 0x80) --shown;
  std::string out = "\"";
  for (unsigned char c : value.substr(0, shown)) out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  out += "\"";
  if (value.size() > shown) {
    out.insert(out.size() - 1, "...");
    out += " (" + std::to_string(value.size()) + " bytes)";
  }
  return out;
}

std::string program_dir() {
  const std::string folder = nj_module::own_folder();
  return (folder.empty() ? "." : folder) + "/..";
}

std::string default_path() { return program_dir() + "/nightjar.cfg"; }

bool save_values(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text, problem, kept;
  read_file(path, text, problem);  // a missing or unreadable file: nothing to keep
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view active = std::string_view(line).substr(0, line.find('#'));
    const std::string_view name = trim(active.substr(0, active.find('=')));
    const bool replaced = active.find('=') != std::string_view::npos &&
                          std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (!replaced) kept += line + "\r\n";
  }
  for (const auto& [key, value] : values) kept += key + " = " + value + "\r\n";
  std::ofstream file(nj_path::native(path), std::ios::binary | std::ios::trunc);
  file << kept;
  return static_cast<bool>(file.flush());
}

void apply_text(const std::string& text, Settings& settings, const std::string& source) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A file written on Windows ends its lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    apply_line(line, settings, source + " line " + std::to_string(number));
  }
}

void log_warnings_to(void (*log)(const char* line)) { g_log = log; }

Settings load(const std::string& path, Warnings warnings) {
  g_quiet = warnings == QUIET;
  Settings settings;
  std::string text, problem;
  const std::string shown = nj_path::utf8(nj_path::native(path).lexically_normal());
  if (read_file(path, text, problem))
    apply_text(text, settings, shown);
  else
    warn(shown, problem + ": the settings in it are not used");
  apply_environment(settings);
  g_quiet = false;
  return settings;
}

}  // namespace wm_settings
