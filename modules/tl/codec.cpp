#include "codec.h"

#include <algorithm>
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

uint32_t le16(const std::vector<uint8_t>& d, size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& d, size_t at) { return le16(d, at) | (le16(d, at + 2) << 16); }

// Walks the run-length packets; the end of the last one needed.
uint64_t end_of_tga_packets(const std::vector<uint8_t>& d, uint64_t at, uint64_t pixels, uint64_t pixel_bytes) {
  while (pixels > 0) {
    if (at >= d.size()) return d.size() + 1;
    const uint8_t packet = d[at];
    const uint64_t count = std::min<uint64_t>((packet & 127u) + 1u, pixels);
    at += 1 + ((packet & 128u) != 0 ? pixel_bytes : ((packet & 127u) + 1u) * pixel_bytes);
    pixels -= count;
  }
  return at;
}

uint64_t smallest_tga(const std::vector<uint8_t>& d, uint64_t pixels) {
  const uint64_t id_bytes = d[0];
  const uint64_t map_bytes = d[1] == 1 ? le16(d, 5) * ((d[7] + 7u) / 8u) : 0;
  const uint64_t pixel_bytes = std::max(1u, (d[16] + 7u) / 8u);
  const uint64_t data_start = 18 + id_bytes + map_bytes;
  if ((d[2] & 8) != 0) return end_of_tga_packets(d, data_start, pixels, pixel_bytes);
  return data_start + pixels * pixel_bytes;
}

uint64_t smallest_bmp(const std::vector<uint8_t>& d, uint64_t w, uint64_t h) {
  if (d.size() < 34) return 0;
  const uint32_t header = le32(d, 14);
  const uint32_t bits = header == 12 ? le16(d, 24) : le16(d, 28);
  const uint32_t compression = header == 12 ? 0 : le32(d, 30);
  if (compression != 0 && compression != 3 && compression != 6) return 0;
  const uint64_t stride = (w * bits + 31) / 32 * 4;
  return le32(d, 10) + stride * h;
}

// Deflate packs at most 1032 bytes into one.
uint64_t smallest_png(const std::vector<uint8_t>& d, uint64_t w, uint64_t h) {
  static const uint32_t kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint32_t depth = d[24], type = d[25];
  const uint64_t samples = type < 7 && kSamples[type] != 0 ? kSamples[type] : 1;
  const uint64_t raw = ((w * samples * depth + 7) / 8 + 1) * h;
  return raw / 1032;
}

// Each 8x8 block of a JPEG costs at least one bit (its DC code).
uint64_t smallest_jpeg(uint64_t w, uint64_t h) { return (w + 7) / 8 * ((h + 7) / 8) / 8; }

// The smallest file that can hold a w x h picture as the header describes
// it; 0 when nothing can be said.
uint64_t smallest_file(Format format, const std::vector<uint8_t>& d, int w, int h) {
  const uint64_t uw = static_cast<uint64_t>(w), uh = static_cast<uint64_t>(h);
  switch (format) {
    case Format::Tga: return smallest_tga(d, uw * uh);
    case Format::Bmp: return smallest_bmp(d, uw, uh);
    case Format::Png: return smallest_png(d, uw, uh);
    case Format::Jpeg: return smallest_jpeg(uw, uh);
    case Format::Unknown: break;
  }
  return 0;
}

// stb's own words for a declared size it will not decode.
bool refused_as_too_large() {
  const char* reason = stb::failure_reason();
  return reason != nullptr && std::strcmp(reason, "too large") == 0;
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
  const Format format = stb::detect(file.data(), size);
  if (format == Format::Unknown) return tl::TXUNKNOWINPUTFORMAT;
  if (!stb::info(format, file.data(), size, &w, &h, &channels))
    return refused_as_too_large() ? tl::TXNOTENOUGHMEMORY : tl::TXUNKNOWINPUTFORMAT;
  // Checked before decoding so that a forged header cannot make us
  // allocate gigabytes, and so IMAGESIZE always fits in 32 bits.
  if (!fits_image_size(w, h)) return tl::TXNOTENOUGHMEMORY;
  if (file.size() < smallest_file(format, file, w, h)) return tl::TXFILEREADERROR;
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
