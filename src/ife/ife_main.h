// ife_main — interfaces: stacks of keyframed, textured 2D layers drawn over
// the 3D picture (titles, credits, fades), read from ".ife" text files.
//
// Layers are drawn on a virtual screen of 1024 x 768 units (origin bottom
// left), so an interface looks the same at every window size. Each layer is
// one quad whose centre, size, angle and colour follow its keys; between two
// keys the values move linearly or with a sine ease chosen by the earlier key.
#pragma once

#include <cstdint>
#include <string_view>

#include "kivutils/pstring.h"

namespace ife_main {

using kivutils::PString;

// Interpolation modes of a key (how the values move on to the next key).
inline constexpr uint8_t IFE_LINEAR = 0;
inline constexpr uint8_t IFE_EASE_OUT = 1;  // sine: fast start, slow end
inline constexpr uint8_t IFE_EASE_IN = 2;   // sine: slow start, fast end

struct IFE_KEYS {
  int32_t TIME;            // in the caller's time units
  float X, Y;              // centre of the quad on the virtual screen
  uint8_t INTERPOLATION;   // mode towards the next key
  float ANGLE;             // degrees, counter-clockwise
  float WIDTH, HEIGHT;     // full size of the quad
  float R, G, B, A;        // 0..255
};

struct IFE_LAYER {
  PString TEXTURENAME;  // image file, relative to the texture directory
  PString TEXTUREPATH;  // kept from the file, not used to load
  PString LAYERNAME;    // the author's label
  int32_t TEXTURE;      // GL texture name from the texture manager
  int32_t KEYS;
  uint8_t BLEND;        // 0 off, 1 one/one, 2 alpha, 3 inverted alpha, 4 colour, 5+ untouched
  IFE_KEYS* KEY;        // KEYS keys in time order ("Animation keys for interface")
};

struct IFE_INTERFACE {
  int32_t NUMOFLAYERS;
  int32_t KEYS;         // as the file states it; drawing uses the per-layer counts
  IFE_LAYER* LAYERS;    // NUMOFLAYERS layers, drawn in order ("Interface layers")
};

// Fills a zeroed (or freed) interface from the file FILENAME; the layers'
// textures come from TEXTUREDIR + "/" + name, filter linear. A missing file or
// one that ends early is a run-time I/O error; a malformed file ends the
// program through MSGBOX naming the file and the line.
void IFE_LOAD(IFE_INTERFACE& INTERFACE, std::string_view FILENAME, std::string_view TEXTUREDIR);
// Draws every layer at time T. Leaves lighting, depth test, alpha test and
// culling off and the projection matrix selected.
void IFE_RENDER(const IFE_INTERFACE& INTERFACE, float T);
// Gives back the textures and the memory; the record is an empty interface
// afterwards, so a second call does nothing.
void IFE_FREE(IFE_INTERFACE& INTERFACE);
// A + (B - A) * curve(F), the curve chosen by MODE (unknown modes: linear).
float INTERPOLATELINEAR(float A, float B, float F, uint8_t MODE);

}  // namespace ife_main
