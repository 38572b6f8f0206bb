/*
 * Helpers for tightly packed pixel buffers with no row padding, where each pixel is `channels`
 * bytes: a box-filter downscale, an in-place reversal of row order, a swap of the first and third
 * byte, and an integer luminance. They hold no state and do not call each other, so callers may
 * use them in any order.
 */
#include "pixels.h"

#include <algorithm>
#include <cstring>

namespace tl_pixels {

std::vector<uint8_t> box_downscale(const std::vector<uint8_t>& src, int32_t w, int32_t h, int32_t channels,
                                   int32_t nw, int32_t nh) {
  std::vector<uint8_t> dst(static_cast<size_t>(nw) * nh * channels);
  std::vector<uint32_t> sum(channels);
  for (int32_t y = 0; y < nh; ++y) {
    // Destination row y averages source rows [y0, y1); for example h = 5 and nh = 2 give rows 0–1
    // for y = 0 and rows 2–4 for y = 1. The 64-bit product keeps y * h from overflowing.
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * h / nh);
    // The max keeps each range at least one row wide, so n below is never zero even when nh
    // exceeds h.
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(static_cast<int64_t>(y + 1) * h / nh));
    for (int32_t x = 0; x < nw; ++x) {
      const int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(x) * w / nw);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(static_cast<int64_t>(x + 1) * w / nw));
      std::fill(sum.begin(), sum.end(), 0u);
      for (int32_t sy = y0; sy < y1; ++sy) {
        const uint8_t* p = src.data() + (static_cast<size_t>(sy) * w + x0) * channels;
        for (int32_t sx = x0; sx < x1; ++sx)
          for (int32_t c = 0; c < channels; ++c) sum[c] += *p++;
      }
      const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* d = dst.data() + (static_cast<size_t>(y) * nw + x) * channels;
      // Adding n / 2 rounds to the nearest value instead of truncating; for example sums of 10
      // over n = 4 give (10 + 2) / 4 = 3.
      for (int32_t c = 0; c < channels; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return dst;
}

void flip_rows(uint8_t* pixels, int32_t w, int32_t h, int32_t channels) {
  const size_t row = static_cast<size_t>(w) * channels;
  std::vector<uint8_t> tmp(row);
  for (int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = pixels + row * top;
    uint8_t* b = pixels + row * bottom;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

void swap_red_blue(uint8_t* pixels, int64_t count, int32_t channels) {
  for (int64_t i = 0; i < count; ++i, pixels += channels) std::swap(pixels[0], pixels[2]);
}

uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
  // The weights sum to 256, so the shift by 8 rescales, and the extra 128 rounds; white (255, 255,
  // 255) stays 255.
  return static_cast<uint8_t>((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

}  // namespace tl_pixels
