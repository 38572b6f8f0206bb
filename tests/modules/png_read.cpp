#include "png_read.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace module_test {

Image load_png(const std::string& path) {
  Image image;
  uint8_t* data = stbi_load(path.c_str(), &image.width, &image.height, &image.channels, 3);
  if (data == nullptr) return Image{};
  image.rgb.assign(data, data + static_cast<size_t>(image.width) * image.height * 3);
  stbi_image_free(data);
  return image;
}

}  // namespace module_test
