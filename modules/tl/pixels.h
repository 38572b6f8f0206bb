// Pixel work of the TL module on plain byte buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace tl_pixels {

// Box-filters `src` (w x h, `channels` bytes per pixel) down to nw x nh.
std::vector<uint8_t> box_downscale(const std::vector<uint8_t>& src, int32_t w, int32_t h, int32_t channels,
                                   int32_t nw, int32_t nh);

// Reverses the order of the rows in place.
void flip_rows(uint8_t* pixels, int32_t w, int32_t h, int32_t channels);

// Swaps the first and third byte of every pixel (RGB <-> BGR).
void swap_red_blue(uint8_t* pixels, int64_t count, int32_t channels);

// Rec. 601 luminance of one pixel given as red, green, blue.
uint8_t luminance(uint8_t r, uint8_t g, uint8_t b);

}  // namespace tl_pixels
