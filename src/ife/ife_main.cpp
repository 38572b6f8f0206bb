#include "ife/ife_main.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "3dloom/txman.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "ife/ife_parse.h"
#include "kivutils/kivmem.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace ife_main {

namespace {

constexpr double HALF_PI = 1.5707963267948966;
constexpr double SCREEN_WIDTH = 1024.0;
constexpr double SCREEN_HEIGHT = 768.0;

std::string read_whole_file(std::string_view name) {
  kivutils::RtFile file;
  kivutils::rt_reset(file, name);
  const int64_t size = kivutils::rt_size(file);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (size > 0) kivutils::rt_read(file, text.data(), text.size());
  kivutils::rt_close(file);
  return text;
}

void fill_layer(IFE_LAYER& layer, const ParsedLayer& parsed, std::string_view texture_dir) {
  layer.TEXTURENAME.set(parsed.texture_name);
  layer.TEXTUREPATH.set(parsed.texture_path);
  layer.LAYERNAME.set(parsed.layer_name);
  layer.TEXTURE = txman::TXMAN_LOAD(std::string(texture_dir) + "/" + parsed.texture_name, txman::LINEAR);
  layer.KEYS = static_cast<int32_t>(parsed.keys.size());
  layer.BLEND = parsed.blend;
  kivmem::MEM_GET(layer.KEY, static_cast<int32_t>(parsed.keys.size() * sizeof(IFE_KEYS)),
                  "Animation keys for interface");
  std::memcpy(layer.KEY, parsed.keys.data(), parsed.keys.size() * sizeof(IFE_KEYS));
}

// Blending modes 0 to 4 as GL factors; 5 and above keep what was set.
constexpr uint8_t KEEP_BLEND = 5;
constexpr int UNKNOWN_BLEND = -1;

void set_blend(uint8_t mode) {
  switch (mode) {
    case 0: gl::GLDISABLE(GL_BLEND); break;
    case 1: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_ONE, GL_ONE); break;
    case 2: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 3: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA); break;
    case 4: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR); break;
    default: break;  // the previous layer's (or the caller's) blending stays
  }
}

void virtual_screen() {
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLLOADIDENTITY();
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLLOADIDENTITY();
  glu::GLUORTHO2D(0.0, SCREEN_WIDTH, 0.0, SCREEN_HEIGHT);
}

// The layer's values at time T: the keys around T, interpolated with the
// earlier key's mode. Keys sharing one time make a cut: at that time the
// later of them holds.
IFE_KEYS key_at(const IFE_LAYER& layer, float t) {
  int32_t prev = 0;
  int32_t next = layer.KEYS - 1;
  bool next_found = false;
  for (int32_t k = 0; k < layer.KEYS; ++k) {
    if (layer.KEY[k].TIME <= t) prev = k;
    if (!next_found && layer.KEY[k].TIME >= t) {
      next = k;
      next_found = true;
    }
  }
  const IFE_KEYS& a = layer.KEY[prev];
  const IFE_KEYS& b = layer.KEY[next];
  float f = 0.0f;
  if (prev != next && b.TIME != a.TIME) {
    f = static_cast<float>((static_cast<double>(t) - a.TIME) / (static_cast<double>(b.TIME) - a.TIME));
  }
  const uint8_t mode = a.INTERPOLATION;
  IFE_KEYS v = a;
  v.ANGLE = INTERPOLATELINEAR(a.ANGLE, b.ANGLE, f, mode);
  v.X = INTERPOLATELINEAR(a.X, b.X, f, mode);
  v.Y = INTERPOLATELINEAR(a.Y, b.Y, f, mode);
  v.WIDTH = INTERPOLATELINEAR(a.WIDTH, b.WIDTH, f, mode);
  v.HEIGHT = INTERPOLATELINEAR(a.HEIGHT, b.HEIGHT, f, mode);
  v.R = INTERPOLATELINEAR(a.R, b.R, f, mode) / 255.0f;
  v.G = INTERPOLATELINEAR(a.G, b.G, f, mode) / 255.0f;
  v.B = INTERPOLATELINEAR(a.B, b.B, f, mode) / 255.0f;
  v.A = INTERPOLATELINEAR(a.A, b.A, f, mode) / 255.0f;
  return v;
}

// True when the quad cannot change a visible pixel: it has no area, or its
// blending leaves the colour underneath exactly as it is (no opacity with
// transparency, black with adding or colour blending). Only the alpha
// channel, which nothing shows or reads, may differ.
bool changes_nothing(const IFE_KEYS& v, int blend) {
  if (v.WIDTH == 0.0f || v.HEIGHT == 0.0f) return true;
  const bool black = v.R <= 0.0f && v.G <= 0.0f && v.B <= 0.0f;
  switch (blend) {
    case 1: return black;
    case 2: return v.A <= 0.0f;
    case 4: return black;
    default: return false;
  }
}

// True when the layer replaces every pixel of the virtual screen (no
// blending, upright, reaching past every edge): what lies under it is hidden.
bool covers_screen(const IFE_LAYER& layer, float t) {
  if (layer.BLEND != 0 || layer.KEYS < 1 || layer.KEY == nullptr) return false;
  const IFE_KEYS v = key_at(layer, t);
  const double w = std::fabs(v.WIDTH) / 2.0, h = std::fabs(v.HEIGHT) / 2.0;
  return v.ANGLE == 0.0f && v.X - w <= 0.0 && v.X + w >= SCREEN_WIDTH && v.Y - h <= 0.0 &&
         v.Y + h >= SCREEN_HEIGHT;
}

// Sets the layer's state and draws its quad unless HIDDEN or it would change
// nothing; the state is set either way, as later drawing inherits it.
// BLEND is the blending in force (UNKNOWN_BLEND when the caller's), updated.
void draw_layer(const IFE_LAYER& layer, float t, bool hidden, int& blend) {
  virtual_screen();
  set_blend(layer.BLEND);
  if (layer.BLEND < KEEP_BLEND) blend = layer.BLEND;
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(layer.TEXTURE));
  const IFE_KEYS v = key_at(layer, t);
  gl::GLCOLOR4F(v.R, v.G, v.B, v.A);
  gl::GLTRANSLATEF(v.X, v.Y, 0.0f);
  gl::GLROTATEF(v.ANGLE, 0.0f, 0.0f, 1.0f);
  if (hidden || changes_nothing(v, blend)) return;
  const float w = v.WIDTH / 2.0f;
  const float h = v.HEIGHT / 2.0f;
  // Upright: the picture's top row along the top edge. Textures hold their
  // rows bottom row first, so the top row is at t = 1.
  gl::GLBEGIN(GL_QUADS);
  gl::GLTEXCOORD2F(1.0f, 1.0f);
  gl::GLVERTEX2F(w, h);
  gl::GLTEXCOORD2F(1.0f, 0.0f);
  gl::GLVERTEX2F(w, -h);
  gl::GLTEXCOORD2F(0.0f, 0.0f);
  gl::GLVERTEX2F(-w, -h);
  gl::GLTEXCOORD2F(0.0f, 1.0f);
  gl::GLVERTEX2F(-w, h);
  gl::GLEND();
}

}  // namespace

[[noreturn]] void parse_failed(ParseFault fault, const std::string& message) {
  if (fault == ParseFault::EndOfFile) kivutils::run_error(kivutils::RTE_DISK_READ_ERROR);
  kivutils::MSGBOX(message);
}

void IFE_LOAD(IFE_INTERFACE& INTERFACE, std::string_view FILENAME, std::string_view TEXTUREDIR) {
  const ParsedInterface parsed = parse_interface(read_whole_file(FILENAME), FILENAME);
  const std::size_t layers = parsed.layers.size();
  if (layers * sizeof(IFE_LAYER) > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    kivutils::MSGBOX("Error occoured ! Interface file error. ( " + std::string(FILENAME) +
                     ": too many layers )");
  }
  INTERFACE.NUMOFLAYERS = static_cast<int32_t>(layers);
  INTERFACE.KEYS = parsed.keys;
  INTERFACE.LAYERS = nullptr;
  if (layers == 0) return;  // nothing to hold: IFE_FREE releases nothing either
  kivmem::MEM_GET(INTERFACE.LAYERS, static_cast<int32_t>(layers * sizeof(IFE_LAYER)), "Interface layers");
  std::memset(static_cast<void*>(INTERFACE.LAYERS), 0, layers * sizeof(IFE_LAYER));
  for (std::size_t i = 0; i < layers; ++i) fill_layer(INTERFACE.LAYERS[i], parsed.layers[i], TEXTUREDIR);
}

void IFE_RENDER(const IFE_INTERFACE& INTERFACE, float T) {
  gl::GLDISABLE(GL_LIGHTING);
  gl::GLDISABLE(GL_DEPTH_TEST);
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLDISABLE(GL_CULL_FACE);
  // Layers under the last one that covers the screen are never seen.
  int32_t first_seen = 0;
  for (int32_t i = INTERFACE.NUMOFLAYERS - 1; i > 0 && first_seen == 0; --i) {
    if (covers_screen(INTERFACE.LAYERS[i], T)) first_seen = i;
  }
  int blend = UNKNOWN_BLEND;
  for (int32_t i = 0; i < INTERFACE.NUMOFLAYERS; ++i) {
    const IFE_LAYER& layer = INTERFACE.LAYERS[i];
    if (layer.KEYS < 1 || layer.KEY == nullptr) continue;  // nothing to place it by
    draw_layer(layer, T, i < first_seen, blend);
  }
}

void IFE_FREE(IFE_INTERFACE& INTERFACE) {
  if (INTERFACE.NUMOFLAYERS <= 0) return;
  for (int32_t i = 0; i < INTERFACE.NUMOFLAYERS; ++i) {
    IFE_LAYER& layer = INTERFACE.LAYERS[i];
    txman::TXMAN_UNLOAD(layer.TEXTURE);
    kivmem::MEM_FREE(layer.KEY);
  }
  kivmem::MEM_FREE(INTERFACE.LAYERS);
  INTERFACE.LAYERS = nullptr;
  INTERFACE.NUMOFLAYERS = 0;
}

float INTERPOLATELINEAR(float A, float B, float F, uint8_t MODE) {
  double curve = F;
  if (MODE == IFE_EASE_OUT) curve = std::sin(F * HALF_PI);
  if (MODE == IFE_EASE_IN) curve = 1.0 - std::sin(HALF_PI + F * HALF_PI);
  return static_cast<float>(A + (static_cast<double>(B) - A) * curve);
}

}  // namespace ife_main
