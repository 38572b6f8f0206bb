// Reading the PNGs capture mode writes, for pixel probes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace module_test {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// 8-bit RGB, top row first; empty (0 x 0) when the file cannot be read.
struct Image {
  int width = 0, height = 0;
  int channels = 0;  // the file's own: 3 for RGB
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Image load_png(const std::string& path);

}  // namespace module_test
