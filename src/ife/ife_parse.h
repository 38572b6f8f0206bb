// ife_parse — the text reading of interface files, kept apart from GL, the
// texture manager and the tracked memory so that it can be exercised on its
// own. IFE_LOAD turns the result into the interface records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ife/ife_main.h"

namespace ife_main {

inline constexpr std::size_t IFE_MAX_LINE = 255;  // longer lines are cut
inline constexpr int32_t IFE_KEY_FIELDS = 11;
// Lines one layer needs at least: five value lines and one key line.
inline constexpr int32_t IFE_LAYER_MIN_LINES = 6;

struct ParsedLayer {
  std::string texture_name;
  std::string texture_path;
  std::string layer_name;
  uint8_t blend = 0;
  std::vector<IFE_KEYS> keys;
};

struct ParsedInterface {
  int32_t keys = 0;
  std::vector<ParsedLayer> layers;
};

enum class ParseFault {
  EndOfFile,  // a value was expected past the end of the file
  BadFile,    // a value that cannot stand: MESSAGE names file, line and reason
};

// Called by the parser when the file cannot be read into an interface; never
// returns. Defined by the parser's user (IFE_LOAD ends the program).
[[noreturn]] void parse_failed(ParseFault fault, const std::string& message);

// Reads the text of an interface file. FILE_NAME only names the file in
// messages.
ParsedInterface parse_interface(std::string_view text, std::string_view file_name);

// The trimming of value lines: blanks and control characters off both ends.
std::string_view trim_value(std::string_view text);
// The I-th (from 0) blank-separated field of a key line, trimmed; false when
// the line has fewer fields. The last field runs to the end of the line.
bool key_field(std::string_view line, int32_t index, int32_t count, std::string_view& field);

}  // namespace ife_main
