// TL module entry points and settings: see tl.h for the module's
// description. Entry points never throw: allocation failures become
// TXNOTENOUGHMEMORY.
#include "tl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "codec.h"
#include "pixels.h"

using tl::TXBITMAP;

namespace {

// Module-wide settings, changed only by txSetByteOrder, txSetQuality, txSetVerbose and txInit, and
// read by every load, save and red-byte lookup.
struct Settings {
  int32_t byte_order = 0;
  int32_t quality = tl::TXNORMAL;
  int32_t verbose = 0;
  const tl::TXFUNCTIONS* callbacks = nullptr;
};

Settings g_settings;
// Last recorded code, returned by txGetResult and by entry points that return it after
// check_bitmap has failed.
int32_t g_result = tl::TXOK;

// Records the code and returns it, so callers can write `return report(...)`. Failures are printed
// only when verbose is on and a name is given.
int32_t report(int32_t code, const char* what = nullptr) {
  g_result = code;
  if (code != tl::TXOK && g_settings.verbose != 0 && what != nullptr)
    std::fprintf(stderr, "[tl] %s: error %d\n", what, code);
  return code;
}

int32_t bytes_per_pixel(const TXBITMAP* bmp) { return bmp->BPP / 8; }

bool is_valid(const TXBITMAP* bmp) {
  if (bmp->IMAGE == nullptr || bmp->WIDTH <= 0 || bmp->HEIGHT <= 0) return false;
  if (bmp->BPP != 8 && bmp->BPP != 24 && bmp->BPP != 32) return false;
  // Computed in 64 bits, so a product that overflows 32 bits cannot equal IMAGESIZE; for example
  // 100 x 50 at BPP 24 needs 15000.
  int64_t size = static_cast<int64_t>(bmp->WIDTH) * bmp->HEIGHT * bytes_per_pixel(bmp);
  return size == bmp->IMAGESIZE;
}

// Checks a bitmap argument and records the reason when it is unusable.
bool check_bitmap(const TXBITMAP* bmp) {
  if (bmp == nullptr) {
    report(tl::TXBITMAPNOTFOUND);
    return false;
  }
  if (!is_valid(bmp)) {
    report(tl::TXWRONGBITMAPFORMAT);
    return false;
  }
  return true;
}

int64_t pixel_count(const TXBITMAP* bmp) { return static_cast<int64_t>(bmp->WIDTH) * bmp->HEIGHT; }

TXBITMAP* new_bitmap(int32_t w, int32_t h, int32_t bpp) {
  // calloc leaves PALETTE null, and txFree frees that field. IMAGESIZE is narrowed to 32 bits, so
  // callers keep w * h * bpp / 8 within int32, as tx24to32 checks first.
  auto* bmp = static_cast<TXBITMAP*>(std::calloc(1, sizeof(TXBITMAP)));
  if (bmp == nullptr) return nullptr;
  bmp->WIDTH = w;
  bmp->HEIGHT = h;
  bmp->BPP = bpp;
  bmp->IMAGESIZE = static_cast<int32_t>(static_cast<int64_t>(w) * h * (bpp / 8));
  bmp->ALPHA = bpp == 32 ? 1 : 0;
  bmp->IMAGE = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bmp->IMAGESIZE)));
  if (bmp->IMAGE == nullptr) {
    std::free(bmp);
    return nullptr;
  }
  return bmp;
}

// Index of the red byte of a pixel in the current byte order.
int32_t red_index() { return g_settings.byte_order == 1 ? 0 : 2; }

uint8_t pixel_luminance(const uint8_t* px) {
  const int32_t r = red_index();
  // Green is always byte 1, and blue is the byte opposite red; with byte order 0 (B,G,R), red is
  // px[2] and blue is px[0].
  return tl_pixels::luminance(px[r], px[1], px[2 - r]);
}

int32_t read_plain_file(const char* name, std::vector<uint8_t>& data) {
  struct stat st{};
  // A missing path or a missing folder in it counts as not found; any other stat failure counts as
  // not open.
  if (stat(name, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? tl::TXFILENOTFOUND : tl::TXFILENOTOPEN;
  if (!S_ISREG(st.st_mode)) return tl::TXFILENOTOPEN;
  // Too large for the decoder's int size, so it is refused before any buffer is allocated.
  if (st.st_size > std::numeric_limits<int32_t>::max()) return tl::TXNOTENOUGHMEMORY;
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return tl::TXFILENOTOPEN;
  data.resize(static_cast<size_t>(st.st_size));
  // An empty file skips fread, and decode then judges the empty buffer.
  size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), file);
  bool failed = got != data.size() || std::ferror(file) != 0;
  std::fclose(file);
  return failed ? tl::TXFILEREADERROR : tl::TXOK;
}

int32_t read_through_callbacks(const tl::TXFUNCTIONS& cb, const char* name, std::vector<uint8_t>& data) {
  // The handle from OPEN is never closed here, and a single READ must deliver the whole size or
  // the read fails.
  if (cb.FEXIST(name) == 0) return tl::TXFILENOTFOUND;
  void* handle = cb.OPEN(name);
  if (handle == nullptr) return tl::TXFILENOTOPEN;
  int32_t size = cb.FSIZE(handle);
  if (size < 0) return tl::TXFILEREADERROR;
  data.resize(static_cast<size_t>(size));
  if (size > 0 && cb.READ(handle, data.data(), size) != size) return tl::TXFILEREADERROR;
  return tl::TXOK;
}

int32_t read_file(const char* name, std::vector<uint8_t>& data) {
  if (g_settings.callbacks != nullptr) return read_through_callbacks(*g_settings.callbacks, name, data);
  return read_plain_file(name, data);
}

void apply_quality(tl_codec::Picture& picture) {
  if (g_settings.quality == tl::TXNORMAL) return;
  // The shift halves each side per level, with a floor of 1 pixel; for example 5 x 3 at quality 2
  // becomes 1 x 1.
  const int32_t nw = std::max(1, picture.width >> g_settings.quality);
  const int32_t nh = std::max(1, picture.height >> g_settings.quality);
  picture.pixels =
      tl_pixels::box_downscale(picture.pixels, picture.width, picture.height, picture.channels, nw, nh);
  picture.width = nw;
  picture.height = nh;
}

// Converts between the decoded layout (RGB, top row first) and the current
// byte order; the conversion is its own inverse.
void convert_byte_order(uint8_t* pixels, int32_t w, int32_t h, int32_t channels) {
  // Order 1 keeps RGB but stores the bottom row first, so only rows move. Order 0 keeps top-first
  // but uses BGR, so only bytes swap. Grey pixels have no third byte and are left alone.
  if (g_settings.byte_order == 1) {
    tl_pixels::flip_rows(pixels, w, h, channels);
  } else if (channels >= 3) {
    tl_pixels::swap_red_blue(pixels, static_cast<int64_t>(w) * h, channels);
  }
}

TXBITMAP* load_bitmap(const char* file) {
  std::vector<uint8_t> data;
  int32_t code = read_file(file, data);
  if (code != tl::TXOK) return report(code, file), nullptr;
  tl_codec::Picture picture;
  code = tl_codec::decode(data, picture);
  if (code != tl::TXOK) return report(code, file), nullptr;
  // Releases the file bytes before the downscale and the bitmap allocation, which lowers peak
  // memory.
  data = {};
  apply_quality(picture);
  convert_byte_order(picture.pixels.data(), picture.width, picture.height, picture.channels);
  TXBITMAP* bmp = new_bitmap(picture.width, picture.height, picture.channels * 8);
  if (bmp == nullptr) return report(tl::TXNOTENOUGHMEMORY, file), nullptr;
  // pixels.size() equals IMAGESIZE because BPP was set to channels * 8.
  std::memcpy(bmp->IMAGE, picture.pixels.data(), picture.pixels.size());
  // Clears any earlier failure left in g_result.
  report(tl::TXOK);
  return bmp;
}

int32_t save_bitmap(const char* file, const TXBITMAP* bmp) {
  const auto format = tl_codec::format_of(file);
  if (format == tl_codec::Format::Unknown) return report(tl::TXUNKNOWINPUTFORMAT, file);
  tl_codec::Picture picture;
  picture.width = bmp->WIDTH;
  picture.height = bmp->HEIGHT;
  picture.channels = bytes_per_pixel(bmp);
  // Works on a copy, so converting the byte order never alters the caller's bitmap.
  picture.pixels.assign(bmp->IMAGE, bmp->IMAGE + bmp->IMAGESIZE);
  convert_byte_order(picture.pixels.data(), picture.width, picture.height, picture.channels);
  return report(tl_codec::encode_to_file(file, format, picture), file);
}

}  // namespace

int32_t txGetResult(void) { return g_result; }

uint32_t txGetVersion(void) {
#ifdef NIGHTJAR_TL_FAKE_VERSION
  // Test build only: a module that reports another version.
  const char* fake = std::getenv("NIGHTJAR_FAKE_TL_VERSION");
  // An unset or empty variable falls back to 3; otherwise the decimal text is parsed.
  return fake != nullptr && *fake != '\0' ? static_cast<uint32_t>(std::strtoul(fake, nullptr, 10)) : 3u;
#else
  return tl::TXVERSION;
#endif
}

void txFree(TXBITMAP* bmp) {
  if (bmp == nullptr) return;
  std::free(bmp->IMAGE);
  std::free(bmp->PALETTE);
  std::free(bmp);
}

int32_t txGetDepth(TXBITMAP* bmp) {
  // The comma expression records the code and then returns 0.
  if (bmp == nullptr) return report(tl::TXBITMAPNOTFOUND), 0;
  return bmp->BPP;
}

TXBITMAP* txDup(TXBITMAP* bmp) {
  if (!check_bitmap(bmp)) return nullptr;
  TXBITMAP* copy = new_bitmap(bmp->WIDTH, bmp->HEIGHT, bmp->BPP);
  if (copy == nullptr) return report(tl::TXNOTENOUGHMEMORY), nullptr;
  // new_bitmap derives ALPHA from BPP, so the source's flag is copied over it.
  copy->ALPHA = bmp->ALPHA;
  std::memcpy(copy->IMAGE, bmp->IMAGE, static_cast<size_t>(bmp->IMAGESIZE));
  report(tl::TXOK);
  return copy;
}

TXBITMAP* tx24to32(TXBITMAP* bmp) {
  if (!check_bitmap(bmp)) return nullptr;
  if (bmp->BPP == 32) return txDup(bmp);
  // Four bytes per pixel must still fit the 32-bit IMAGESIZE; for example 30000 x 20000 x 4 =
  // 2.4e9 exceeds INT32_MAX.
  if (static_cast<int64_t>(bmp->WIDTH) * bmp->HEIGHT * 4 > std::numeric_limits<int32_t>::max())
    return report(tl::TXNOTENOUGHMEMORY), nullptr;
  TXBITMAP* out = new_bitmap(bmp->WIDTH, bmp->HEIGHT, 32);
  if (out == nullptr) return report(tl::TXNOTENOUGHMEMORY), nullptr;
  const int32_t in_bpp = bytes_per_pixel(bmp);
  const uint8_t* src = bmp->IMAGE;
  uint8_t* dst = out->IMAGE;
  for (int64_t i = pixel_count(bmp); i > 0; --i, src += in_bpp, dst += 4) {
    const bool grey = in_bpp == 1;
    // Bytes are copied in their existing order, so B,G,R input stays B,G,R with alpha 255
    // appended. A grey byte is repeated into all three colour bytes.
    dst[0] = src[0];
    dst[1] = grey ? src[0] : src[1];
    dst[2] = grey ? src[0] : src[2];
    dst[3] = 255;
  }
  report(tl::TXOK);
  return out;
}

TXBITMAP* tx24to8(TXBITMAP* bmp) {
  if (!check_bitmap(bmp)) return nullptr;
  if (bmp->BPP == 8) return txDup(bmp);
  TXBITMAP* out = new_bitmap(bmp->WIDTH, bmp->HEIGHT, 8);
  if (out == nullptr) return report(tl::TXNOTENOUGHMEMORY), nullptr;
  const int32_t in_bpp = bytes_per_pixel(bmp);
  const uint8_t* src = bmp->IMAGE;
  uint8_t* dst = out->IMAGE;
  for (int64_t i = pixel_count(bmp); i > 0; --i, src += in_bpp) *dst++ = pixel_luminance(src);
  report(tl::TXOK);
  return out;
}

int32_t txIntensity(TXBITMAP* bmp) {
  // check_bitmap has already stored the reason in g_result.
  if (!check_bitmap(bmp)) return g_result;
  if (bmp->BPP != 32) return report(tl::TXWRONGBITMAPFORMAT);
  uint8_t* px = bmp->IMAGE;
  // Each pixel's alpha becomes the luminance of its own colour bytes, read in the current byte
  // order.
  for (int64_t i = pixel_count(bmp); i > 0; --i, px += 4) px[3] = pixel_luminance(px);
  bmp->ALPHA = 1;
  return report(tl::TXOK);
}

int32_t txSetByteOrder(int32_t order) {
  // A rejected value leaves the current setting in place.
  if (order != 0 && order != 1) return report(tl::TXWRONGBITMAPFORMAT);
  g_settings.byte_order = order;
  return report(tl::TXOK);
}

int32_t txSetVerbose(int32_t verbose) {
  g_settings.verbose = verbose;
  return report(tl::TXOK);
}

int32_t txSetQuality(int32_t quality) {
  if (quality < tl::TXNORMAL || quality > tl::TXQUATER) return report(tl::TXWRONGBITMAPFORMAT);
  g_settings.quality = quality;
  return report(tl::TXOK);
}

int32_t txHFlip(TXBITMAP* bmp) {
  if (!check_bitmap(bmp)) return g_result;
  tl_pixels::flip_rows(bmp->IMAGE, bmp->WIDTH, bmp->HEIGHT, bytes_per_pixel(bmp));
  return report(tl::TXOK);
}

int32_t txBGR2RGB(TXBITMAP* bmp) {
  if (!check_bitmap(bmp)) return g_result;
  // An 8-bit grey bitmap has no third byte to swap.
  if (bmp->BPP < 24) return report(tl::TXWRONGBITMAPFORMAT);
  tl_pixels::swap_red_blue(bmp->IMAGE, pixel_count(bmp), bytes_per_pixel(bmp));
  return report(tl::TXOK);
}

int32_t txInit(void* callbacks) {
  auto* table = static_cast<const tl::TXFUNCTIONS*>(callbacks);
  // A table missing any of the four functions is refused and the previous table is kept; null
  // returns the module to plain files.
  if (table != nullptr && (!table->OPEN || !table->READ || !table->FSIZE || !table->FEXIST))
    return report(tl::TXFILENOTOPEN);
  g_settings.callbacks = table;
  return report(tl::TXOK);
}

TXBITMAP* txLoad(const char* file) {
  if (file == nullptr || *file == '\0') return report(tl::TXFILENOTFOUND), nullptr;
  // Vector growth may throw, and no exception leaves an entry point: memory failures become
  // TXNOTENOUGHMEMORY and anything else becomes a read error.
  try {
    return load_bitmap(file);
  } catch (const std::bad_alloc&) {
    return report(tl::TXNOTENOUGHMEMORY, file), nullptr;
  } catch (...) {
    return report(tl::TXFILEREADERROR, file), nullptr;
  }
}

int32_t txSave(const char* file, TXBITMAP* bmp) {
  if (file == nullptr || *file == '\0') return report(tl::TXFILENOTOPEN);
  if (!check_bitmap(bmp)) return g_result;
  try {
    return save_bitmap(file, bmp);
  } catch (const std::bad_alloc&) {
    return report(tl::TXNOTENOUGHMEMORY, file);
  } catch (...) {
    return report(tl::TXFILEREADERROR, file);
  }
}
