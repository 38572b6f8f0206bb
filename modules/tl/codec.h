// File formats of the TL module: decoding a file image in memory into
// RGB(A) pixels, and encoding pixels into a file by extension.
#pragma once

#include <cstdint>
#include <vector>

namespace tl_codec {

enum class Format { Unknown, Tga, Png, Bmp, Jpeg };

// Pixels as decoded: R,G,B(,A) bytes, top row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;  // 3 or 4 after decode; 1, 3 or 4 for encode
  std::vector<uint8_t> pixels;
};

// Decodes TGA (incl. RLE), PNG, JPEG or BMP; grey becomes RGB, grey + alpha
// RGBA. Returns 0 or a TL result code. A file too short for the size its
// header declares is refused as a read error before anything is allocated:
// the decoder would otherwise fill the missing part with zeros, and a few
// forged header bytes could make it allocate gigabytes.
int32_t decode(const std::vector<uint8_t>& file, Picture& out);

Format format_of(const char* file_name);

// Writes the picture to `file_name`; 0 or a TL result code.
int32_t encode_to_file(const char* file_name, Format format, const Picture& picture);

namespace stb {
using WriteFn = void (*)(void* context, void* data, int size);
unsigned char* load(const unsigned char* data, int size, int* w, int* h, int* channels);
bool info(Format format, const unsigned char* data, int size, int* w, int* h, int* channels);
Format detect(const unsigned char* data, int size);
const char* failure_reason();
void free_image(void* pixels);
bool write_png(WriteFn fn, void* ctx, int w, int h, int comp, const void* px);
bool write_bmp(WriteFn fn, void* ctx, int w, int h, int comp, const void* px);
bool write_tga(WriteFn fn, void* ctx, int w, int h, int comp, const void* px);
bool write_jpg(WriteFn fn, void* ctx, int w, int h, int comp, const void* px, int quality);
}  // namespace stb

}  // namespace tl_codec
