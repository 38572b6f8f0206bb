#include "png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../utf8_path.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace wm_png {
namespace {

// A light deflate level: a long capture writes thousands of frames, and
// the files are turned into a video right after.
constexpr int kCompressionLevel = 2;

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The whole file, or false with `error` set (a full disk shows at write or
// at close).
bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
  FILE* file = nj_path::open(path, "wb");
  if (file == nullptr) {
    error = path + " cannot be created: " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int saved = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) error = path + " cannot be written: " + std::strerror(saved);
  return ok;
}

}  // namespace

bool write_rgb_bottom_up(const std::string& path, int32_t width, int32_t height, const uint8_t* rows,
                         std::string& error) {
  stbi_write_png_compression_level = kCompressionLevel;
  stbi_flip_vertically_on_write(1);
  std::string bytes;
  if (stbi_write_png_to_func(append, &bytes, width, height, 3, rows, width * 3) == 0) {
    error = path + " cannot be encoded";
    return false;
  }
  return write_file(path, bytes, error);
}

}  // namespace wm_png
