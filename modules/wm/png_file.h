// PNG encoding for the capture: stb_image_write, compiled into this module
// with internal linkage so that no stb symbol is exported.
#pragma once

#include <cstdint>
#include <string>

namespace wm_png {

// Writes 8-bit RGB rows given bottom row first, as glReadPixels reads them,
// to `path` as an image with the top row first: the encoder walks the rows
// backwards, so the frame is never copied. False with `error` set when the
// file cannot be written completely.
bool write_rgb_bottom_up(const std::string& path, int32_t width, int32_t height, const uint8_t* rows,
                         std::string& error);

}  // namespace wm_png
