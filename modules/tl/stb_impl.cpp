// The stb decoder and encoder, compiled into this module with internal
// linkage so that no stb symbol is exported or clashes with another copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_NO_STDIO
// Only the formats this module promises: less code exposed to bad files.
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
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

// Asks the one format's reader, so that its failure reason is kept.
bool info(Format format, const unsigned char* data, int size, int* w, int* h, int* channels) {
  stbi__context ctx;
  stbi__start_mem(&ctx, data, size);
  switch (format) {
    case Format::Jpeg: return stbi__jpeg_info(&ctx, w, h, channels) != 0;
    case Format::Png: return stbi__png_info(&ctx, w, h, channels) != 0;
    case Format::Bmp: return stbi__bmp_info(&ctx, w, h, channels) != 0;
    case Format::Tga: return stbi__tga_info(&ctx, w, h, channels) != 0;
    case Format::Unknown: break;
  }
  return false;
}

Format detect(const unsigned char* data, int size) {
  // The same tests, in the same order, as the decoder's own dispatch.
  stbi__context ctx;
  stbi__start_mem(&ctx, data, size);
  if (stbi__jpeg_test(&ctx)) return Format::Jpeg;
  if (stbi__png_test(&ctx)) return Format::Png;
  if (stbi__bmp_test(&ctx)) return Format::Bmp;
  if (stbi__tga_test(&ctx)) return Format::Tga;
  return Format::Unknown;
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
