#include "image.h"

#include <cstring>

namespace content {

void Image::set(int x, int y, float r, float g, float b, float a) {
  uint8_t* p = at(x, y);
  p[0] = to_byte(r);
  p[1] = to_byte(g);
  p[2] = to_byte(b);
  if (ch == 4) p[3] = to_byte(a);
}

void Image::add(int x, int y, float r, float g, float b) {
  uint8_t* p = at(x, y);
  p[0] = to_byte(p[0] / 255.0f + r);
  p[1] = to_byte(p[1] / 255.0f + g);
  p[2] = to_byte(p[2] / 255.0f + b);
}

Image flipped(const Image& image) {
  Image out = image;
  const size_t row = static_cast<size_t>(image.w) * image.ch;
  for (int y = 0; y < image.h; ++y)
    std::memcpy(out.px.data() + row * y, image.px.data() + row * (image.h - 1 - y), row);
  return out;
}

std::vector<uint8_t> tga_bytes(const Image& image) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(image.w & 255);
  out[13] = static_cast<uint8_t>(image.w >> 8);
  out[14] = static_cast<uint8_t>(image.h & 255);
  out[15] = static_cast<uint8_t>(image.h >> 8);
  out[16] = static_cast<uint8_t>(image.ch * 8);
  out[17] = static_cast<uint8_t>(0x20 | (image.ch == 4 ? 8 : 0));  // top-left origin, alpha bits
  out.reserve(out.size() + image.px.size());
  for (size_t i = 0; i < image.px.size(); i += image.ch) {
    out.push_back(image.px[i + 2]);  // TGA stores B, G, R(, A)
    out.push_back(image.px[i + 1]);
    out.push_back(image.px[i]);
    if (image.ch == 4) out.push_back(image.px[i + 3]);
  }
  return out;
}

void save_tga(const std::string& path, const Image& image) { write_bytes(path, tga_bytes(image)); }

}  // namespace content
