#include "codec.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

#include "tl.h"

namespace tl_codec {
namespace {

// No supported format fits in fewer bytes than a TGA header.
constexpr size_t kSmallestImageFile = 18;
constexpr int kJpegQuality = 90;

bool fits_image_size(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  int64_t bytes = static_cast<int64_t>(w) * h * 4;
  return bytes <= std::numeric_limits<int32_t>::max();
}

int32_t code_for_decode_failure() {
  const char* reason = stb::failure_reason();
  if (reason != nullptr && std::strcmp(reason, "outofmem") == 0) return tl::TXNOTENOUGHMEMORY;
  return tl::TXFILEREADERROR;
}

// Copies `decoded` (1..4 channels) into `out` as 3 or 4 channels.
void expand_channels(const unsigned char* decoded, int channels, Picture& out) {
  const bool alpha = channels == 2 || channels == 4;
  out.channels = alpha ? 4 : 3;
  size_t count = static_cast<size_t>(out.width) * out.height;
  out.pixels.resize(count * out.channels);
  uint8_t* dst = out.pixels.data();
  for (size_t i = 0; i < count; ++i, decoded += channels) {
    const bool grey = channels < 3;
    dst[0] = decoded[0];
    dst[1] = grey ? decoded[0] : decoded[1];
    dst[2] = grey ? decoded[0] : decoded[2];
    if (alpha) dst[3] = decoded[channels - 1];
    dst += out.channels;
  }
}

struct FileSink {
  FILE* file;
  bool failed;
};

void write_to_file(void* context, void* data, int size) {
  auto* sink = static_cast<FileSink*>(context);
  if (sink->failed || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size)) sink->failed = true;
}

bool run_encoder(Format format, FileSink& sink, const Picture& p) {
  const void* px = p.pixels.data();
  switch (format) {
    case Format::Png: return stb::write_png(write_to_file, &sink, p.width, p.height, p.channels, px);
    case Format::Bmp: return stb::write_bmp(write_to_file, &sink, p.width, p.height, p.channels, px);
    case Format::Tga: return stb::write_tga(write_to_file, &sink, p.width, p.height, p.channels, px);
    case Format::Jpeg: return stb::write_jpg(write_to_file, &sink, p.width, p.height, p.channels, px, kJpegQuality);
    case Format::Unknown: break;
  }
  return false;
}

}  // namespace

int32_t decode(const std::vector<uint8_t>& file, Picture& out) {
  if (file.size() < kSmallestImageFile) return tl::TXFILEISTOSMALL;
  if (file.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return tl::TXNOTENOUGHMEMORY;
  const int size = static_cast<int>(file.size());
  int w = 0, h = 0, channels = 0;
  if (!stb::info(file.data(), size, &w, &h, &channels)) return tl::TXUNKNOWINPUTFORMAT;
  // Checked before decoding so that a forged header cannot make us
  // allocate gigabytes, and so IMAGESIZE always fits in 32 bits.
  if (!fits_image_size(w, h)) return tl::TXNOTENOUGHMEMORY;
  unsigned char* decoded = stb::load(file.data(), size, &w, &h, &channels);
  if (decoded == nullptr) return code_for_decode_failure();
  out.width = w;
  out.height = h;
  int32_t result = tl::TXOK;
  if (channels < 1 || channels > 4 || !fits_image_size(w, h)) {
    result = tl::TXWRONGBITMAPFORMAT;
  } else {
    expand_channels(decoded, channels, out);
  }
  stb::free_image(decoded);
  return result;
}

Format format_of(const char* file_name) {
  const char* dot = std::strrchr(file_name, '.');
  if (dot == nullptr || std::strchr(dot, '/') != nullptr) return Format::Unknown;
  if (strcasecmp(dot, ".tga") == 0) return Format::Tga;
  if (strcasecmp(dot, ".png") == 0) return Format::Png;
  if (strcasecmp(dot, ".bmp") == 0) return Format::Bmp;
  if (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0) return Format::Jpeg;
  return Format::Unknown;
}

int32_t encode_to_file(const char* file_name, Format format, const Picture& picture) {
  FileSink sink{std::fopen(file_name, "wb"), false};
  if (sink.file == nullptr) return tl::TXFILENOTOPEN;
  bool ok = run_encoder(format, sink, picture);
  ok = std::fclose(sink.file) == 0 && ok && !sink.failed;
  if (ok) return tl::TXOK;
  std::remove(file_name);
  return tl::TXFILEREADERROR;
}

}  // namespace tl_codec
