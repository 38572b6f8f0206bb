#include "ife/ife_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "kivutils/real_chars.h"

namespace ife_main {

namespace {

struct ValueLine {
  int32_t number;  // from 1, as an editor counts
  std::string_view text;
};

// The value lines of a file: comment lines dropped, each line cut to 255
// characters and trimmed.
std::vector<ValueLine> value_lines(std::string_view text) {
  std::vector<ValueLine> lines;
  int32_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ++number;
    start = end + 1;
    if (!line.empty() && line[0] == '#') continue;
    if (line.size() > IFE_MAX_LINE) line = line.substr(0, IFE_MAX_LINE);
    lines.push_back({number, trim_value(line)});
  }
  return lines;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

class Reader {
 public:
  Reader(std::string_view text, std::string_view file) : lines_(value_lines(text)), file_(file) {}

  std::size_t left() const { return lines_.size() - next_; }

  std::string_view next() {
    if (next_ >= lines_.size()) parse_failed(ParseFault::EndOfFile, std::string(file_) + ": unexpected end of file");
    current_ = lines_[next_].number;
    return lines_[next_++].text;
  }

  int32_t next_integer() {
    const std::string_view text = next();
    int32_t value = 0;
    if (!parse_integer(text, value)) fail(quoted(text) + " is not a valid integer value");
    return value;
  }

  [[noreturn]] void fail(const std::string& reason) const {
    parse_failed(ParseFault::BadFile, "Error occoured ! Interface file error. ( " + std::string(file_) +
                                          " line " + std::to_string(current_) + ": " + reason + " )");
  }

 private:
  static bool parse_integer(std::string_view text, int32_t& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
  }

  std::vector<ValueLine> lines_;
  std::string_view file_;
  std::size_t next_ = 0;
  int32_t current_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal real: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent. Nothing else is accepted: no blanks,
// no hexadecimal, no "inf" or "nan".
bool is_decimal_real(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

bool parse_real(std::string_view text, double& value) {
  if (!is_decimal_real(text)) return false;
  if (text[0] == '+') text.remove_prefix(1);
  const auto [end, error] = kivutils::real_from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
         std::fabs(value) <= std::numeric_limits<float>::max();
}

// Whole numbers in a key line are rounded to the nearest integer, halves to
// the even neighbour.
bool round_to(double value, double low, double high, double& rounded) {
  rounded = std::nearbyint(value);
  return rounded >= low && rounded <= high;
}

IFE_KEYS read_key(Reader& reader, std::string_view line) {
  std::string_view field[IFE_KEY_FIELDS];
  double v[IFE_KEY_FIELDS];
  for (int32_t i = 0; i < IFE_KEY_FIELDS; ++i) {
    if (!key_field(line, i, IFE_KEY_FIELDS, field[i])) {
      reader.fail("key line has " + std::to_string(i) + " fields, " + std::to_string(IFE_KEY_FIELDS) +
                  " expected (one blank between fields)");
    }
    if (!parse_real(field[i], v[i])) {
      reader.fail("field " + std::to_string(i + 1) + " of the key line, " + quoted(field[i]) +
                  ", is not a number");
    }
  }
  double time = 0;
  double interpolation = 0;
  if (!round_to(v[0], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), time)) {
    reader.fail("key time " + quoted(field[0]) + " is out of range");
  }
  if (!round_to(v[3], 0, 255, interpolation)) {
    reader.fail("interpolation mode " + quoted(field[3]) + " is out of range 0-255");
  }
  IFE_KEYS key{};
  key.TIME = static_cast<int32_t>(time);
  key.X = static_cast<float>(v[1]);
  key.Y = static_cast<float>(v[2]);
  key.INTERPOLATION = static_cast<uint8_t>(interpolation);
  key.ANGLE = static_cast<float>(v[4]);
  key.WIDTH = static_cast<float>(v[5]);
  key.HEIGHT = static_cast<float>(v[6]);
  key.R = static_cast<float>(v[7]);
  key.G = static_cast<float>(v[8]);
  key.B = static_cast<float>(v[9]);
  key.A = static_cast<float>(v[10]);
  return key;
}

ParsedLayer read_layer(Reader& reader) {
  ParsedLayer layer;
  layer.texture_name = std::string(reader.next());
  layer.texture_path = std::string(reader.next());
  layer.layer_name = std::string(reader.next());
  const int32_t keys = reader.next_integer();
  if (keys < 0) reader.fail("negative key count " + std::to_string(keys));
  if (keys == 0) reader.fail("layer '" + layer.layer_name + "' has no keys");
  const int32_t blend = reader.next_integer();
  if (blend < 0 || blend > 255) reader.fail("blend mode " + std::to_string(blend) + " is out of range 0-255");
  layer.blend = static_cast<uint8_t>(blend);
  if (static_cast<std::size_t>(keys) > reader.left()) {
    reader.fail(std::to_string(keys) + " keys announced but only " + std::to_string(reader.left()) +
                " lines follow");
  }
  layer.keys.reserve(static_cast<std::size_t>(keys));
  for (int32_t k = 0; k < keys; ++k) {
    const IFE_KEYS key = read_key(reader, reader.next());
    if (!layer.keys.empty() && key.TIME < layer.keys.back().TIME) {
      reader.fail("key time " + std::to_string(key.TIME) + " comes after time " +
                  std::to_string(layer.keys.back().TIME) + ": keys must be in time order");
    }
    layer.keys.push_back(key);
  }
  return layer;
}

}  // namespace

std::string_view trim_value(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool key_field(std::string_view line, int32_t index, int32_t count, std::string_view& field) {
  std::size_t start = 0;
  for (int32_t i = 0; i < index; ++i) {
    const std::size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) return false;
    start = blank + 1;
  }
  const std::size_t end = index == count - 1 ? std::string_view::npos : line.find(' ', start);
  field = trim_value(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return true;
}

ParsedInterface parse_interface(std::string_view text, std::string_view file_name) {
  Reader reader(text, file_name);
  ParsedInterface result;
  const int32_t layers = reader.next_integer();
  if (layers < 0) reader.fail("negative layer count " + std::to_string(layers));
  result.keys = reader.next_integer();
  if (result.keys < 0) reader.fail("negative key count " + std::to_string(result.keys));
  if (static_cast<std::size_t>(layers) > reader.left() / IFE_LAYER_MIN_LINES) {
    reader.fail(std::to_string(layers) + " layers announced but only " + std::to_string(reader.left()) +
                " lines follow");
  }
  result.layers.reserve(static_cast<std::size_t>(layers));
  for (int32_t i = 0; i < layers; ++i) result.layers.push_back(read_layer(reader));
  return result;
}

}  // namespace ife_main
