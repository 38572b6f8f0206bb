// The stb decoder and encoder, compiled into this module with internal
// linkage so that no stb symbol is exported or clashes with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "codec.h"

// Wrappers with external (hidden) linkage for codec.cpp.
namespace tl_codec::stb {

unsigned char* load(const unsigned char* data, int size, int* w, int* h, int* channels) {
  return stbi_load_from_memory(data, size, w, h, channels, 0);
}

bool info(const unsigned char* data, int size, int* w, int* h, int* channels) {
  return stbi_info_from_memory(data, size, w, h, channels) != 0;
}

const char* failure_reason() { return stbi_failure_reason(); }

void free_image(void* pixels) { stbi_image_free(pixels); }

using WriteFn = void (*)(void* context, void* data, int size);

bool write_png(WriteFn fn, void* ctx, int w, int h, int comp, const void* px) {
  return stbi_write_png_to_func(fn, ctx, w, h, comp, px, w * comp) != 0;
}
bool write_bmp(WriteFn fn, void* ctx, int w, int h, int comp, const void* px) {
  return stbi_write_bmp_to_func(fn, ctx, w, h, comp, px) != 0;
}
bool write_tga(WriteFn fn, void* ctx, int w, int h, int comp, const void* px) {
  return stbi_write_tga_to_func(fn, ctx, w, h, comp, px) != 0;
}
bool write_jpg(WriteFn fn, void* ctx, int w, int h, int comp, const void* px, int quality) {
  return stbi_write_jpg_to_func(fn, ctx, w, h, comp, px, quality) != 0;
}

}  // namespace tl_codec::stb
