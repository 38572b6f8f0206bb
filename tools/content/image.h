// image — pictures the tool paints (textures, type, the image sequence) and
// their TGA files.
//
// An Image is row-major, top row first, 3 (RGB) or 4 (RGBA) bytes a pixel.
// save_tga writes an uncompressed true-colour TGA with the top-left origin
// flag, which every reader turns back into the same upright picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content_common.h"

namespace content {

struct Image {
  int w = 0, h = 0, ch = 3;
  std::vector<uint8_t> px;

  Image() = default;
  Image(int width, int height, int channels) : w(width), h(height), ch(channels),
      px(static_cast<size_t>(width) * height * channels, 0) {}
  uint8_t* at(int x, int y) { return px.data() + (static_cast<size_t>(y) * w + x) * ch; }
  const uint8_t* at(int x, int y) const { return px.data() + (static_cast<size_t>(y) * w + x) * ch; }
  // Colour components 0..1 (alpha ignored on RGB images).
  void set(int x, int y, float r, float g, float b, float a = 1.0f);
  // Adds colour, saturating.
  void add(int x, int y, float r, float g, float b);
};

inline uint8_t to_byte(float v) {
  v = v < 0 ? 0 : (v > 1 ? 1 : v);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// The same picture upside down.
Image flipped(const Image& image);
// The TGA file bytes of IMAGE.
std::vector<uint8_t> tga_bytes(const Image& image);
void save_tga(const std::string& path, const Image& image);

}  // namespace content
