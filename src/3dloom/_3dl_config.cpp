// The scene configuration text of _3dl_io: "key=value" lines that override a
// loaded scene's camera lens, material render states, object passes and
// emitters, and lights.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "3dloom/_3dl_io.h"
#include "kivutils/real_chars.h"
#include "kivutils/wm.h"

namespace loom_io {

namespace {

using kivutils::int_to_str;

// The reader keeps the first 255 characters of a line.
constexpr std::size_t MAX_LINE = 255;
// Position that stands for a delimiter missing from a line.
constexpr std::size_t MISSING = 999;

// Set by _3DL_LOADCFG before any line is applied, so config_corrupt can name the file.
std::string config_name;  // the file _3DL_LOADCFG reads, for messages

[[noreturn]] void config_corrupt(std::string_view what) {
  kivutils::MSGBOX("Config file (" + config_name + ") is corrupt: " + std::string(what));
}

// ---- Cutting a line ------------------------------------------------------
// Positions count from 1 and 0 means "not found"; a cut whose end lies before
// its start is empty.

std::size_t pos_of(char c, std::string_view line) {
  // Turns the 0-based index into a 1-based position, which leaves 0 free for not found: in "a=b"
  // the '=' sits at index 1, so this returns 2.
  const std::size_t at = line.find(c);
  return at == std::string_view::npos ? 0 : at + 1;
}

// OPEN and CLOSE are 1-based delimiter positions, so the 0-based index OPEN is already the
// character after the opening delimiter. For "object(cube).visible=1", '(' is at 7 and ')' at 12,
// giving substr(7, 4) = "cube"; '.' at 13 and '=' at 21 give "visible". A missing CLOSE (0) or two
// adjacent delimiters give an empty view.
std::string_view between(std::string_view line, std::size_t open, std::size_t close) {
  if (close <= open + 1) return {};
  const std::size_t start = open;  // index of the first character after OPEN
  if (start >= line.size()) return {};
  return line.substr(start, close - open - 1);
}

// Views into the line given to cut_line, valid only while that line lives.
struct ConfigLine {
  std::string_view head, name, key, value;
};

ConfigLine cut_line(std::string_view line) {
  const std::size_t eq = pos_of('=', line);
  const std::size_t open = pos_of('(', line);
  const std::size_t close = pos_of(')', line);
  const std::size_t dot = pos_of('.', line);
  // The head ends at the earliest of '=', '(' and '.' that is present; when none is, MISSING makes
  // the head the whole line.
  std::size_t first = MISSING;
  for (std::size_t p : {eq, open, dot}) {
    if (p != 0 && p < first) first = p;
  }
  ConfigLine cut;
  // For "camerafov=1.5", '=' at 10 comes before '.' at 12, so the head is the first 9 characters,
  // "camerafov".
  cut.head = line.substr(0, std::min(first - 1, line.size()));
  cut.name = between(line, open, close);
  // The key starts at the line's first '.', so a '.' inside the parenthesised name opens the key
  // there and the key takes in the rest of the name.
  cut.key = between(line, dot, eq);
  // Because EQ is 1-based, substr(eq) starts just after the first '=', and any later '=' stays in
  // the value: "camerafov=1.5" gives "1.5".
  cut.value = eq == 0 ? std::string_view{} : line.substr(eq);
  return cut;
}

// ---- Values --------------------------------------------------------------
// Numbers are read the way the run-time library reads them: leading blanks and
// a sign are allowed, nothing may follow.

std::string_view number_text(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // One leading '+' is dropped because from_chars rejects it, but not before a '-', so "+-5" still
  // fails. " +12" becomes "12", and a lone "+" is kept and fails.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

std::optional<float> parse_float(std::string_view text) {
  text = number_text(text);
  float value = 0;
  const auto [end, error] = kivutils::real_from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, a range error, trailing characters (a trailing blank too), infinities and NaN all
  // count as not a number.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> parse_integer(std::string_view text) {
  text = number_text(text);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Base 10 only, so "0x10" and "12abc" are both rejected.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A value that is not a number leaves its field as it was.
void set_float(float& field, std::string_view value) {
  if (auto v = parse_float(value)) field = *v;
}

// Needs two commas or changes nothing. Each part is then parsed on its own, so "1,x,3" sets the
// first and third and keeps the second. "1,2,3,4" leaves the third as it was, because its text is
// "3,4".
void set_triple(float& a, float& b, float& c, std::string_view value) {
  const std::size_t first = value.find(',');
  if (first == std::string_view::npos) return;
  const std::size_t second = value.find(',', first + 1);
  if (second == std::string_view::npos) return;
  set_float(a, value.substr(0, first));
  set_float(b, value.substr(first + 1, second - first - 1));
  set_float(c, value.substr(second + 1));
}
void set_triple(_3DL_RGB& rgb, std::string_view value) { set_triple(rgb.R, rgb.G, rgb.B, value); }
void set_triple(_3DL_VECTOR& v, std::string_view value) { set_triple(v.X, v.Y, v.Z, value); }

void set_int(int32_t& field, std::string_view value) {
  const auto v = parse_integer(value);
  // Values outside the 32-bit range are ignored, like text that is not a number.
  if (v && *v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max()) {
    field = static_cast<int32_t>(*v);
  }
}

// Strict keys must hold a decimal 32-bit integer: anything else is the run-time
// library's conversion error.
int32_t strict_int(std::string_view value) {
  const auto v = parse_integer(value);
  // Unlike set_int, a bad or out-of-range value does not leave a field alone but raises the
  // conversion error.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
    kivutils::run_error(kivutils::RTE_INVALID_NUMERIC_FORMAT);
  }
  return static_cast<int32_t>(*v);
}

void set_byte(uint8_t& field, std::string_view value) {
  // Keeps the low 8 bits: 300 gives 44, and -1 gives 255.
  if (auto v = parse_integer(value)) field = static_cast<uint8_t>(static_cast<uint64_t>(*v) & 0xFF);
}

// Only the exact text "1" sets the flag; " 1", "2" or an empty value clear it, since no blanks are
// stripped here.
void set_flag(uint8_t& field, std::string_view value) { field = value == "1" ? 1 : 0; }

void set_text(kivutils::PString& field, std::string_view value) { field.set(value); }

// The last item whose name equals NAME, or 0 when none does.
template <class Item>
int32_t find_by_name(const Item* items, int32_t count, std::string_view name) {
  // Scanning the whole array makes the last duplicate win. A name that matches nothing selects
  // item 0, so such a line changes the first item.
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].NAME == name) found = i;
  }
  return found;
}

void apply_material(_3DL_MATERIAL& m, std::string_view key, std::string_view value) {
  // Keys compare exactly and case-sensitively; an unknown key is ignored.
  if (key == "texturename") set_text(m.TEXTNAME, value);
  else if (key == "transparency") set_float(m.TRANSPARENCY, value);
  else if (key == "utile") set_float(m.UTILE, value);
  else if (key == "vtile") set_float(m.VTILE, value);
  else if (key == "textured") set_flag(m.TEXTURED, value);
  else if (key == "ambient") set_triple(m.AMBIENT, value);
  else if (key == "diffuse") set_triple(m.DIFFUSE, value);
  else if (key == "specular") set_triple(m.SPECULAR, value);
  else if (key == "shine") set_int(m.SHINE, value);
  else if (key == "envmap") set_flag(m.ENVMAP, value);
  else if (key == "envmaptexture") set_text(m.ENVTEXTNAME, value);
  else if (key == "magtype") set_int(m.MAGTYPE, value);
  else if (key == "receivelight") set_flag(m.RECEIVELIGHT, value);
  else if (key == "depthtest") set_byte(m.DEPTHTEST, value);
  else if (key == "alphatest") set_float(m.ALPHATEST, value);
  else if (key == "texturewrap") set_byte(m.TEXTUREWRAP, value);
  else if (key == "constantalpha") set_float(m.CONSTANTALPHA, value);
  else if (key == "flaresize") set_float(m.FLARESIZE, value);
  else if (key == "blend") set_byte(m.BLEND, value);
}

void apply_object(const _3DL_SCENE& scene, _3DL_OBJECT& o, std::string_view key,
                  std::string_view value) {
  _3DL_PARTICLEDATA& p = o.PARTICLE;
  if (key == "material") {
    // Uses strict_int rather than set_int, so the value is both parsed strictly and range-checked
    // against the scene's material count.
    const int32_t material = strict_int(value);
    // The renderers index the material array with it.
    if (material < 0 || material >= scene.MATERIALS) {
      config_corrupt("object " + o.NAME.str() + " gets material " + int_to_str(material) +
                     " of " + int_to_str(scene.MATERIALS) + ".");
    }
    o.MATERIAL = material;
  } else if (key == "rendermode") {
    // Parsed strictly, then cut to its low 8 bits, so 257 becomes 1.
    o.RENDERMODE = static_cast<uint8_t>(strict_int(value) & 0xFF);
  } else if (key == "visible") {
    set_flag(o.VISIBLE, value);
  } else if (key == "particleenabled") {
    set_flag(p.ENABLED, value);
  } else if (key == "deltavector") {
    set_triple(p.DELTAVECTOR, value);
  } else if (key == "deltavectorspread") {
    set_triple(p.DELTAVECTORSPREAD, value);
  } else if (key == "color") {
    set_triple(p.COLOR, value);
  } else if (key == "colorspread") {
    set_triple(p.COLORSPREAD, value);
  } else if (key == "colorattrib") {
    p.COLORATTRIB = static_cast<uint8_t>(strict_int(value) & 0xFF);
  } else if (key == "power") {
    set_float(p.POWER, value);
  } else if (key == "deltapower") {
    set_float(p.DELTAPOWER, value);
  } else if (key == "newparticle") {
    p.NEWPARTICLE = strict_int(value);
  } else if (key == "particletexture") {
    set_text(p.TEXTURENAME, value);
  } else if (key == "size") {
    set_float(p.SIZE, value);
  } else if (key == "passno") {
    const int32_t pass = strict_int(value);
    // The scene renderer walks every pass up to the highest one each frame.
    if (pass > MAX_PASSNO) {
      config_corrupt("object " + o.NAME.str() + " gets render pass " + int_to_str(pass) +
                     " (at most " + int_to_str(MAX_PASSNO) + ").");
    }
    // MAXPASS is not touched here; _3DL_LOADCFG recomputes it from every object once all lines are
    // applied.
    o.PASSNO = pass;
  } else if (key == "backfacecull") {
    set_flag(o.BACKFACECULL, value);
  }
}

void apply_light(_3DL_LIGHT& l, std::string_view key, std::string_view value) {
  if (key == "enabled") set_flag(l.ENABLED, value);
  else if (key == "pos") set_triple(l.POS, value);
  else if (key == "ambient") set_triple(l.AMBIENT, value);
  else if (key == "diffuse") set_triple(l.DIFFUSE, value);
  else if (key == "specular") set_triple(l.SPECULAR, value);
}

void apply_line(_3DL_SCENE& scene, std::string_view line) {
  const ConfigLine cut = cut_line(line);
  // Heads compare exactly; a line whose head is none of these is ignored.
  if (cut.head == "camerafov") {
    set_float(scene.CAMFOV, cut.value);
  } else if (cut.head == "cameranear") {
    set_float(scene.CAMNEAR, cut.value);
  } else if (cut.head == "camerafar") {
    set_float(scene.CAMFAR, cut.value);
  } else if (cut.head == "material") {
    // Without materials there is no material 0 to fall back on.
    if (scene.MATERIALS < 1 || !scene.MATERIAL) return;
    apply_material(scene.MATERIAL[find_by_name(scene.MATERIAL, scene.MATERIALS, cut.name)], cut.key,
                   cut.value);
  } else if (cut.head == "object") {
    if (scene.OBJECTS < 1 || !scene.OBJ) return;
    apply_object(scene, scene.OBJ[find_by_name(scene.OBJ, scene.OBJECTS, cut.name)], cut.key,
                 cut.value);
  } else if (cut.head == "light") {
    // LIGHT is a fixed array searched over LIGHTS entries, so there is no null pointer or zero
    // count to guard against here.
    apply_light(scene.LIGHT[find_by_name(scene.LIGHT, LIGHTS, cut.name)], cut.key, cut.value);
  }
}

// ---- Writing -------------------------------------------------------------

std::string float_text(float v) { return kivutils::float_to_str(v, 4); }
// Writes the comma-separated form that set_triple reads back.
std::string triple_text(float a, float b, float c) {
  return float_text(a) + "," + float_text(b) + "," + float_text(c);
}
std::string triple_text(const _3DL_RGB& c) { return triple_text(c.R, c.G, c.B); }
std::string triple_text(const _3DL_VECTOR& v) { return triple_text(v.X, v.Y, v.Z); }
std::string flag_text(uint8_t flag) { return flag ? "1" : "0"; }

// What a material's texture and transparency suggest: 0 a standard texture,
// 1 a transparent material, 2 an alpha-channel texture, -1 nothing.
int suggestion(const _3DL_MATERIAL& m) {
  // Type 24 with transparency 0.5 gives 1. Type 24 with a negative or NaN transparency passes
  // neither test and, not being 32, gives -1.
  if (m.TEXTURETYPE == 24 && m.TRANSPARENCY == 0) return 0;
  if (m.TEXTURETYPE == 24 && m.TRANSPARENCY > 0) return 1;
  if (m.TEXTURETYPE == 32) return 2;
  return -1;
}

// Indexed by suggestion's result, which is 0 to 2 wherever it is used.
constexpr const char* PASS_COMMENTS[3] = {"#standard texture :", "#transparent material :",
                                          "#alpha channel texture :"};

// Writes every key apply_material knows, in the same order and prefixed with the material's name,
// so the block reloads onto the material of that name.
void dump_material(kivutils::RtFile& f, const _3DL_MATERIAL& m) {
  const std::string p = "material(" + m.NAME.str() + ").";
  auto line = [&](const char* key, const std::string& value) {
    kivutils::rt_write_line(f, p + key + "=" + value);
  };
  line("texturename", m.TEXTNAME.str());
  line("transparency", float_text(m.TRANSPARENCY));
  line("utile", float_text(m.UTILE));
  line("vtile", float_text(m.VTILE));
  line("textured", flag_text(m.TEXTURED));
  line("ambient", triple_text(m.AMBIENT));
  line("diffuse", triple_text(m.DIFFUSE));
  line("specular", triple_text(m.SPECULAR));
  line("shine", int_to_str(m.SHINE));
  line("envmap", flag_text(m.ENVMAP));
  line("envmaptexture", m.ENVTEXTNAME.str());
  line("magtype", int_to_str(m.MAGTYPE));
  line("receivelight", flag_text(m.RECEIVELIGHT));
  line("depthtest", int_to_str(m.DEPTHTEST));
  line("alphatest", float_text(m.ALPHATEST));
  line("texturewrap", int_to_str(m.TEXTUREWRAP));
  line("constantalpha", float_text(m.CONSTANTALPHA));
  line("flaresize", float_text(m.FLARESIZE));
  // The blend value written is the suggestion, not m.BLEND, and the line is left out when there is
  // none, so reloading sets BLEND to the suggestion.
  if (const int s = suggestion(m); s >= 0) line("blend", int_to_str(s));
  kivutils::rt_write_line(f, "#");
}

void dump_object(kivutils::RtFile& f, const _3DL_SCENE& scene, const _3DL_OBJECT& o) {
  const std::string p = "object(" + o.NAME.str() + ").";
  const _3DL_PARTICLEDATA& e = o.PARTICLE;
  auto line = [&](const char* key, const std::string& value) {
    kivutils::rt_write_line(f, p + key + "=" + value);
  };
  line("material", int_to_str(o.MATERIAL));
  line("rendermode", int_to_str(o.RENDERMODE));
  line("visible", flag_text(o.VISIBLE));
  line("particleenabled", flag_text(e.ENABLED));
  line("deltavector", triple_text(e.DELTAVECTOR));
  line("deltavectorspread", triple_text(e.DELTAVECTORSPREAD));
  line("color", triple_text(e.COLOR));
  line("colorspread", triple_text(e.COLORSPREAD));
  line("colorattrib", int_to_str(e.COLORATTRIB));
  line("power", float_text(e.POWER));
  line("deltapower", float_text(e.DELTAPOWER));
  line("newparticle", int_to_str(e.NEWPARTICLE));
  line("particletexture", e.TEXTURENAME.str());
  line("size", float_text(e.SIZE));
  // Only an in-range material index is followed, so a bad MATERIAL writes no passno. The passno
  // line holds the suggestion rather than o.PASSNO and is followed by a '#' line naming the
  // texture, which the reader skips: a type-32 material writes "passno=2", then "#alpha channel
  // texture :" and its texture name.
  if (o.MATERIAL >= 0 && o.MATERIAL < scene.MATERIALS && scene.MATERIAL) {
    const _3DL_MATERIAL& m = scene.MATERIAL[o.MATERIAL];
    if (const int s = suggestion(m); s >= 0) {
      line("passno", int_to_str(s));
      kivutils::rt_write_line(f, PASS_COMMENTS[s] + m.TEXTNAME.str());
    }
  }
  line("backfacecull", flag_text(o.BACKFACECULL));
  kivutils::rt_write_line(f, "#");
}

void dump_light(kivutils::RtFile& f, const _3DL_LIGHT& l) {
  const std::string p = "light(" + l.NAME.str() + ").";
  kivutils::rt_write_line(f, p + "enabled=" + flag_text(l.ENABLED));
  kivutils::rt_write_line(f, p + "pos=" + triple_text(l.POS));
  kivutils::rt_write_line(f, p + "ambient=" + triple_text(l.AMBIENT));
  kivutils::rt_write_line(f, p + "diffuse=" + triple_text(l.DIFFUSE));
  kivutils::rt_write_line(f, p + "specular=" + triple_text(l.SPECULAR));
  kivutils::rt_write_line(f, "#");
}

// Every line starts with '#', so the reader skips the whole header.
constexpr const char* MATERIAL_HEADER[] = {
    "#",
    "# Material Info",
    "# ",
    "#                  Texture min/mag filters:",
    "# 0 - NEAREST, 1 - LINEAR, 2 - MIPMAP_NEAREST, 3 - MIPMAP_LINEAR (default)",
    "# ",
    "# Depthtest : 0 -R/W ; 1 -R ; 2 -W ; 3 -N/A",
    "# Alphatest : 0 -N/A ; 0..1 -alpha testing value",
    "# Blend     : 0 -NO  ; 1 -ONE/ONE ; 2 -ALPHA ; 3 -1-ALPHA",
    "# ",
};

}  // namespace

// Applies each line to SCENE in file order, so when two lines set the same field, the later one
// wins.
void _3DL_LOADCFG(_3DL_SCENE& SCENE, std::string_view NAME) {
  config_name = std::string(NAME);
  kivutils::RtFile file;
  if (!kivutils::rt_reset_try(file, NAME)) {
    kivutils::MSGBOX("Config file (" + config_name + ") not found.");
  }
  std::string line;
  while (kivutils::rt_read_line(file, line)) {
    // Cut before parsing, so on a longer line the tail of the value is lost and the value may then
    // fail to parse.
    if (line.size() > MAX_LINE) line.resize(MAX_LINE);
    // Only a '#' in the first column marks a comment; an indented one reaches apply_line and is
    // dropped there, because its head matches nothing.
    if (!line.empty() && line[0] == '#') continue;
    apply_line(SCENE, line);
  }
  kivutils::rt_close(file);

  // Recomputed after all lines so it reflects passes the file set. Starting from 0, it stays 0
  // when there are no objects or when every PASSNO is 0 or below.
  SCENE.MAXPASS = 0;
  for (int32_t i = 0; SCENE.OBJ && i < SCENE.OBJECTS; ++i) {
    if (SCENE.OBJ[i].PASSNO > SCENE.MAXPASS) SCENE.MAXPASS = SCENE.OBJ[i].PASSNO;
  }
}

// Writes the camera, then every material, object and light as blocks that _3DL_LOADCFG reads back
// by name. Two items with the same name both get a block, but on reload both blocks land on the
// last of them.
void _3DL_DUMPCFG(const _3DL_SCENE& SCENE, std::string_view OUTPUTNAME) {
  kivutils::RtFile f;
  kivutils::rt_rewrite(f, OUTPUTNAME);
  kivutils::rt_write_line(f, "# 3DLoom config file");
  kivutils::rt_write_line(f, "#");
  kivutils::rt_write_line(f, "camerafov=" + float_text(SCENE.CAMFOV));
  kivutils::rt_write_line(f, "cameranear=" + float_text(SCENE.CAMNEAR));
  kivutils::rt_write_line(f, "camerafar=" + float_text(SCENE.CAMFAR));
  for (const char* text : MATERIAL_HEADER) kivutils::rt_write_line(f, text);
  // A null MATERIAL array writes only the header, whatever MATERIALS says.
  for (int32_t i = 0; SCENE.MATERIAL && i < SCENE.MATERIALS; ++i) dump_material(f, SCENE.MATERIAL[i]);
  kivutils::rt_write_line(f, "# Object Info");
  for (int32_t i = 0; SCENE.OBJ && i < SCENE.OBJECTS; ++i) dump_object(f, SCENE, SCENE.OBJ[i]);
  kivutils::rt_write_line(f, "# Light Info");
  for (const _3DL_LIGHT& light : SCENE.LIGHT) dump_light(f, light);
  kivutils::rt_close(f);
}

}  // namespace loom_io
