// TL module: decoding of hand-made files, save/load round trips, byte
// order, quality, conversions and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module_entry_points.h"
#include "module_test_support.h"

using namespace module_test;

namespace {

// The records as both sides declare them.
using tl::TXBITMAP;
using tl::TXFUNCTIONS;

constexpr int32_t kNotFound = -1000, kNoMemory = -1001, kNotOpen = -1002, kReadError = -1003,
                  kUnknownFormat = -1004, kNoBitmap = -1005, kTooSmall = -1006, kWrongFormat = -1008;

using Rgba = std::array<uint8_t, 4>;

// A picture as the tests think of it: RGBA, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Rgba at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Four quadrants of distinct colours and a distinct alpha per pixel.
Picture quadrants(int w, int h) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool right = x >= w / 2, bottom = y >= h / 2;
      Rgba c = !bottom ? (right ? Rgba{0, 255, 0, 0} : Rgba{255, 0, 0, 0})
                       : (right ? Rgba{10, 20, 30, 0} : Rgba{255, 255, 0, 0});
      c[3] = static_cast<uint8_t>(40 + 9 * x + 13 * y);
      p.px.push_back(c);
    }
  return p;
}

Picture gradient(int w, int h) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.px.push_back({static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h),
                      static_cast<uint8_t>(128 + (x - y) / 2), static_cast<uint8_t>(255 - x * 3)});
  return p;
}

// ---- hand-made files ----------------------------------------------------

void put16(std::string& s, int v) {
  s += static_cast<char>(v & 255);
  s += static_cast<char>((v >> 8) & 255);
}

std::string tga_pixel(const Rgba& c, int bpp) {
  if (bpp == 8) return std::string(1, static_cast<char>(c[0]));
  std::string s{static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0])};
  if (bpp == 32) s += static_cast<char>(c[3]);
  return s;
}

// TGA writer: true colour (24/32) or grey (8; red channel), stored top-down
// or bottom-up, raw or run-length encoded.
std::string make_tga(const Picture& p, int bpp, bool top_origin, bool rle) {
  std::string s;
  s += '\0';
  s += '\0';
  s += static_cast<char>((bpp == 8 ? 3 : 2) + (rle ? 8 : 0));
  s.append(5, '\0');
  put16(s, 0);
  put16(s, 0);
  put16(s, p.w);
  put16(s, p.h);
  s += static_cast<char>(bpp);
  s += static_cast<char>((bpp == 32 ? 8 : 0) | (top_origin ? 0x20 : 0));
  std::vector<std::string> stream;
  for (int row = 0; row < p.h; ++row) {
    int y = top_origin ? row : p.h - 1 - row;
    for (int x = 0; x < p.w; ++x) stream.push_back(tga_pixel(p.at(x, y), bpp));
  }
  if (!rle) {
    for (auto& px : stream) s += px;
    return s;
  }
  for (size_t i = 0; i < stream.size();) {
    size_t run = 1;
    while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i]) ++run;
    if (run > 1) {
      s += static_cast<char>(0x80 | (run - 1));
      s += stream[i];
      i += run;
    } else {
      s += '\0';
      s += stream[i++];
    }
  }
  return s;
}

void put32be(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 255);
}

void png_chunk(std::string& s, const char* type, const std::string& data) {
  put32be(s, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  s += body;
  put32be(s, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string png_ihdr(uint32_t w, uint32_t h, int colour_type) {
  std::string ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(colour_type);
  ihdr.append(3, '\0');
  return ihdr;
}

// PNG writer, 8 bits per sample. Colour types: 0 grey, 2 RGB, 3 palette
// (two entries: 0 = red, 1 = blue; pixels pick by x parity), 4 grey+alpha,
// 6 RGBA. `transparent` adds a tRNS chunk to a palette image.
std::string make_png(const Picture& p, int colour_type, bool transparent = false) {
  std::string raw;
  for (int y = 0; y < p.h; ++y) {
    raw += '\0';
    for (int x = 0; x < p.w; ++x) {
      const Rgba c = p.at(x, y);
      switch (colour_type) {
        case 0: raw += static_cast<char>(c[0]); break;
        case 2: raw.append({static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])}); break;
        case 3: raw += static_cast<char>(x & 1); break;
        case 4: raw.append({static_cast<char>(c[0]), static_cast<char>(c[3])}); break;
        default: raw.append({static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2]), static_cast<char>(c[3])});
      }
    }
  }
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            raw.size(), 9);
  packed.resize(packed_size);
  std::string s = "\x89PNG\r\n\x1a\n";
  png_chunk(s, "IHDR", png_ihdr(static_cast<uint32_t>(p.w), static_cast<uint32_t>(p.h), colour_type));
  if (colour_type == 3) {
    png_chunk(s, "PLTE", std::string("\xff\x00\x00\x00\x00\xff", 6));
    if (transparent) png_chunk(s, "tRNS", std::string("\x80\xff", 2));
  }
  png_chunk(s, "IDAT", packed);
  png_chunk(s, "IEND", "");
  return s;
}

// ---- the module -----------------------------------------------------------

struct Tl : TlEntryPoints {
  Module module;

  explicit Tl(const std::string& path) : module(path, RTLD_NOW | RTLD_LOCAL) { bind(module); }
};

struct BitmapDeleter {
  void (*free_fn)(TXBITMAP*);
  void operator()(TXBITMAP* b) const { free_fn(b); }
};
using BitmapPtr = std::unique_ptr<TXBITMAP, BitmapDeleter>;

class TlModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tl.complete()) << dlerror();
    tl.txInit(nullptr);
    tl.txSetByteOrder(0);
    tl.txSetQuality(0);
  }

  BitmapPtr own(TXBITMAP* b) { return BitmapPtr(b, BitmapDeleter{tl.txFree}); }

  BitmapPtr load(const std::string& path) { return own(tl.txLoad(path.c_str())); }

  BitmapPtr load_bytes(const std::string& bytes, const std::string& name = "picture.bin") {
    write_file(tmp.file(name), bytes);
    return load(tmp.file(name));
  }

  // A bitmap made here (malloc'd like the module's own, so txFree takes it)
  // holding `p` in the given byte order.
  BitmapPtr make(const Picture& p, int bpp, int order) {
    auto* b = static_cast<TXBITMAP*>(std::calloc(1, sizeof(TXBITMAP)));
    b->WIDTH = p.w;
    b->HEIGHT = p.h;
    b->BPP = bpp;
    b->IMAGESIZE = p.w * p.h * bpp / 8;
    b->ALPHA = bpp == 32;
    b->IMAGE = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(b->IMAGESIZE)));
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) std::memcpy(pixel(b, order, x, y), stored(p.at(x, y), order).data(), bpp / 8);
    return own(b);
  }

  // The bytes of picture pixel (x, y) (top row = 0) inside `b`.
  static uint8_t* pixel(TXBITMAP* b, int order, int x, int y) {
    int row = order == 1 ? b->HEIGHT - 1 - y : y;
    return b->IMAGE + (static_cast<size_t>(row) * b->WIDTH + x) * (b->BPP / 8);
  }

  static Rgba stored(const Rgba& c, int order) { return order == 1 ? c : Rgba{c[2], c[1], c[0], c[3]}; }

  // Compares every pixel of `b` with `p`; `tolerance` per channel.
  static void expect_picture(TXBITMAP* b, const Picture& p, int order, bool alpha, int tolerance = 0) {
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->WIDTH, p.w);
    ASSERT_EQ(b->HEIGHT, p.h);
    ASSERT_EQ(b->BPP, alpha ? 32 : 24);
    EXPECT_EQ(b->ALPHA, alpha ? 1 : 0);
    EXPECT_EQ(b->IMAGESIZE, p.w * p.h * b->BPP / 8);
    EXPECT_EQ(b->PALETTE, nullptr);
    int worst = 0;
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        Rgba want = stored(p.at(x, y), order);
        const uint8_t* got = pixel(b, order, x, y);
        for (int c = 0; c < b->BPP / 8; ++c) worst = std::max(worst, std::abs(int(got[c]) - int(want[c])));
        if (worst > tolerance) {
          ADD_FAILURE() << "pixel " << x << "," << y << " differs by " << worst;
          return;
        }
      }
  }

  Tl tl{module_path("TL")};
  TempDir tmp;
};

Picture opaque(Picture p) {
  for (auto& c : p.px) c[3] = 255;
  return p;
}

Picture grey_of_red(Picture p) {
  for (auto& c : p.px) c = {c[0], c[0], c[0], c[3]};
  return p;
}

// ---- decoding -------------------------------------------------------------

TEST_F(TlModule, VersionIsFour) { EXPECT_EQ(tl.txGetVersion(), 4u); }

struct TgaCase {
  const char* what;
  int bpp;
  bool top_origin;
  bool rle;
};

TEST_F(TlModule, TgaFilesDecodeInBothByteOrders) {
  const TgaCase cases[] = {
      {"raw 24 top-down", 24, true, false}, {"raw 24 bottom-up", 24, false, false},
      {"rle 24", 24, true, true},           {"raw 32", 32, false, false},
      {"rle 32", 32, false, true},          {"grey", 8, true, false},
      {"rle grey", 8, false, true},
  };
  const Picture p = quadrants(6, 4);
  for (const auto& c : cases) {
    for (int order : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", byte order " + std::to_string(order));
      ASSERT_EQ(tl.txSetByteOrder(order), 0);
      auto b = load_bytes(make_tga(p, c.bpp, c.top_origin, c.rle), "picture.tga");
      EXPECT_EQ(tl.txGetResult(), 0);
      Picture want = c.bpp == 8 ? grey_of_red(p) : p;
      expect_picture(b.get(), want, order, c.bpp == 32);
    }
  }
}

TEST_F(TlModule, ByteOrderOneIsGlReadyRgbBottomRowFirst) {
  auto bytes = make_tga(quadrants(2, 2), 24, true, false);
  ASSERT_EQ(tl.txSetByteOrder(1), 0);
  auto gl = load_bytes(bytes);
  ASSERT_NE(gl, nullptr);
  // Memory starts with the bottom-left pixel (yellow) as R,G,B and ends
  // with the top-right one (green).
  EXPECT_EQ(std::vector<uint8_t>(gl->IMAGE, gl->IMAGE + 3), (std::vector<uint8_t>{255, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(gl->IMAGE + 9, gl->IMAGE + 12), (std::vector<uint8_t>{0, 255, 0}));
  ASSERT_EQ(tl.txSetByteOrder(0), 0);
  auto bgr = load_bytes(bytes);
  ASSERT_NE(bgr, nullptr);
  // Top-left red as B,G,R first; bottom-right (10,20,30) last.
  EXPECT_EQ(std::vector<uint8_t>(bgr->IMAGE, bgr->IMAGE + 3), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(bgr->IMAGE + 9, bgr->IMAGE + 12), (std::vector<uint8_t>{30, 20, 10}));
}

struct PngCase {
  const char* what;
  int colour_type;
  bool transparent;
  bool alpha;  // expected result has an alpha channel
};

TEST_F(TlModule, PngColourTypesBecomeRgbOrRgba) {
  const PngCase cases[] = {
      {"grey", 0, false, false},      {"rgb", 2, false, false},         {"palette", 3, false, false},
      {"palette+tRNS", 3, true, true}, {"grey+alpha", 4, false, true}, {"rgba", 6, false, true},
  };
  const Picture p = quadrants(4, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Picture want = p;
    if (c.colour_type == 0 || c.colour_type == 4) want = grey_of_red(p);
    if (c.colour_type == 3)
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          want.px[y * p.w + x] = (x & 1) ? Rgba{0, 0, 255, 255} : Rgba{255, 0, 0, 128};
    if (!c.alpha) want = opaque(want);
    auto b = load_bytes(make_png(p, c.colour_type, c.transparent), "picture.png");
    expect_picture(b.get(), want, 0, c.alpha);
  }
}

// ---- saving -----------------------------------------------------------------

struct RoundTripCase {
  const char* extension;
  int bpp;
  int tolerance;
};

TEST_F(TlModule, SavedFilesLoadBackEqualInBothByteOrders) {
  const RoundTripCase cases[] = {
      {".png", 24, 0}, {".png", 32, 0}, {".tga", 24, 0}, {".TGA", 32, 0},
      {".bmp", 24, 0}, {".bmp", 32, 0}, {".jpg", 24, 12}, {".jpeg", 24, 12},
  };
  // Odd sizes catch row padding mistakes (BMP rows are padded to 4 bytes).
  const Picture p = gradient(37, 23);
  for (const auto& c : cases) {
    for (int order : {0, 1}) {
      SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.bpp) + " bit, order " + std::to_string(order));
      ASSERT_EQ(tl.txSetByteOrder(order), 0);
      auto original = make(p, c.bpp, order);
      const std::string file = tmp.file(std::string("saved") + c.extension);
      ASSERT_EQ(tl.txSave(file.c_str(), original.get()), 0);
      EXPECT_EQ(tl.txGetResult(), 0);
      auto back = load(file);
      expect_picture(back.get(), c.bpp == 32 ? p : opaque(p), order, c.bpp == 32, c.tolerance);
    }
  }
}

TEST_F(TlModule, JpegDropsAlpha) {
  auto original = make(gradient(48, 48), 32, 0);
  const std::string file = tmp.file("alpha.jpg");
  ASSERT_EQ(tl.txSave(file.c_str(), original.get()), 0);
  auto back = load(file);
  expect_picture(back.get(), opaque(gradient(48, 48)), 0, false, 12);
}

TEST_F(TlModule, GreyBitmapSavesAsGrey) {
  auto rgb = make(quadrants(4, 2), 24, 0);
  auto grey = own(tl.tx24to8(rgb.get()));
  ASSERT_NE(grey, nullptr);
  const std::string file = tmp.file("grey.png");
  ASSERT_EQ(tl.txSave(file.c_str(), grey.get()), 0);
  auto back = load(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->BPP, 24);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(back->IMAGE[i * 3], grey->IMAGE[i]);
    EXPECT_EQ(back->IMAGE[i * 3 + 2], grey->IMAGE[i]);
  }
}

TEST_F(TlModule, FailedSavesReportAndLeaveNoFile) {
  auto good = make(quadrants(4, 4), 24, 0);
  auto bad_size = make(quadrants(4, 4), 24, 0);
  bad_size->IMAGESIZE = 7;
  auto no_pixels = make(quadrants(4, 4), 24, 0);
  std::free(no_pixels->IMAGE);
  no_pixels->IMAGE = nullptr;
  struct Case {
    const char* what;
    std::string file;
    TXBITMAP* bmp;
    int32_t code;
  } cases[] = {
      {"unknown extension", tmp.file("picture.gif"), good.get(), kUnknownFormat},
      {"no extension", tmp.file("picture"), good.get(), kUnknownFormat},
      {"missing folder", tmp.file("no/such/folder/x.png"), good.get(), kNotOpen},
      {"no bitmap", tmp.file("x.png"), nullptr, kNoBitmap},
      {"size mismatch", tmp.file("x.png"), bad_size.get(), kWrongFormat},
      {"no pixels", tmp.file("x.png"), no_pixels.get(), kWrongFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tl.txSave(c.file.c_str(), c.bmp), c.code);
    EXPECT_EQ(tl.txGetResult(), c.code);
    struct stat st{};
    EXPECT_NE(stat(c.file.c_str(), &st), 0) << "file left behind";
  }
  EXPECT_NE(tl.txSave(nullptr, good.get()), 0);
}

// ---- quality ----------------------------------------------------------------

TEST_F(TlModule, QualityHalvesEachSideWithABoxFilter) {
  struct Case {
    int w, h, quality, want_w, want_h;
  } cases[] = {
      {64, 32, 0, 64, 32}, {64, 32, 1, 32, 16}, {64, 32, 2, 16, 8},
      {1, 1, 2, 1, 1},     {3, 1, 2, 1, 1},     {5, 3, 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality));
    const std::string bytes = make_tga(gradient(c.w, c.h), 24, true, false);
    ASSERT_EQ(tl.txSetQuality(c.quality), 0);
    auto b = load_bytes(bytes);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->WIDTH, c.want_w);
    EXPECT_EQ(b->HEIGHT, c.want_h);
    EXPECT_EQ(b->IMAGESIZE, c.want_w * c.want_h * 3);
  }
  // Averages: greys 0, 100, 200, 60 make one pixel of 90.
  Picture square{2, 2, {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 200, 200, 255}, {60, 60, 60, 255}}};
  ASSERT_EQ(tl.txSetQuality(1), 0);
  auto one = load_bytes(make_tga(square, 24, true, false));
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->WIDTH, 1);
  EXPECT_EQ(one->IMAGE[0], 90);
  EXPECT_EQ(one->IMAGE[1], 90);
  // Quadrant colours survive a quarter-size load of a large picture.
  ASSERT_EQ(tl.txSetQuality(2), 0);
  ASSERT_EQ(tl.txSetByteOrder(1), 0);
  auto quarter = load_bytes(make_tga(quadrants(64, 32), 24, true, true));
  ASSERT_NE(quarter, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(quarter->IMAGE, quarter->IMAGE + 3), (std::vector<uint8_t>{255, 255, 0}));
}

TEST_F(TlModule, SettersRefuseOutOfRangeValues) {
  EXPECT_EQ(tl.txSetQuality(3), kWrongFormat);
  EXPECT_EQ(tl.txSetQuality(-1), kWrongFormat);
  EXPECT_EQ(tl.txSetByteOrder(2), kWrongFormat);
  EXPECT_EQ(tl.txSetVerbose(1), 0);
  EXPECT_EQ(tl.txSetVerbose(0), 0);
  // The refused values changed nothing.
  auto b = load_bytes(make_tga(quadrants(8, 8), 24, true, false));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->WIDTH, 8);
  EXPECT_EQ(b->IMAGE[2], 255);  // B,G,R order: red's R byte third
}

// ---- bad input ----------------------------------------------------------------

TEST_F(TlModule, BadFilesGiveNullAndACode) {
  const std::string good_png = make_png(gradient(64, 64), 6);
  std::string huge_png = "\x89PNG\r\n\x1a\n";
  png_chunk(huge_png, "IHDR", png_ihdr(60000, 60000, 6));
  png_chunk(huge_png, "IDAT", std::string(64, 'x'));
  std::string huge_tga = make_tga(quadrants(2, 2), 32, true, false);
  huge_tga[12] = huge_tga[13] = huge_tga[14] = huge_tga[15] = '\xff';  // 65535 x 65535
  std::string big_tga = make_tga(quadrants(2, 2), 24, true, false);
  big_tga[12] = big_tga[14] = '\x00';
  big_tga[13] = big_tga[15] = '\x08';  // 2048 x 2048 from a few bytes
  const std::string good_tga = make_tga(gradient(20, 10), 24, false, false);
  const std::string good_rle = make_tga(gradient(20, 10), 24, false, true);
  auto bmp_source = make(gradient(20, 10), 24, 0);
  ASSERT_EQ(tl.txSave(tmp.file("good.bmp").c_str(), bmp_source.get()), 0);
  const std::string good_bmp = read_file(tmp.file("good.bmp"));
  std::string zero_png = "\x89PNG\r\n\x1a\n";
  png_chunk(zero_png, "IHDR", png_ihdr(0, 16, 2));
  mkdir(tmp.file("folder.png").c_str(), 0755);
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: the path is used as it is
    std::string content;
    std::string path;
    std::vector<int32_t> codes;
  } cases[] = {
      {"missing", nullptr, "", tmp.file("missing.png"), {kNotFound}},
      {"missing folder", nullptr, "", tmp.file("nope/missing.png"), {kNotFound}},
      {"folder", nullptr, "", tmp.file("folder.png"), {kNotOpen}},
      {"empty", "", "", tmp.file("empty.tga"), {kTooSmall}},
      {"ten bytes", "", "0123456789", tmp.file("ten.tga"), {kTooSmall}},
      {"garbage", "", std::string(200, '\xff'), tmp.file("garbage.bmp"), {kUnknownFormat}},
      {"text", "", std::string(300, 'a'), tmp.file("text.jpg"), {kUnknownFormat}},
      {"truncated png", "", good_png.substr(0, good_png.size() / 2), tmp.file("cut.png"), {kReadError}},
      {"forged huge png", "", huge_png, tmp.file("huge.png"), {kNoMemory}},
      {"forged huge tga", "", huge_tga, tmp.file("huge.tga"), {kNoMemory}},
      {"tga header of a big picture", "", big_tga, tmp.file("big.tga"), {kReadError}},
      {"truncated tga", "", good_tga.substr(0, good_tga.size() - 1), tmp.file("cut.tga"), {kReadError}},
      {"truncated rle tga", "", good_rle.substr(0, 40), tmp.file("cutrle.tga"), {kReadError}},
      {"truncated bmp", "", good_bmp.substr(0, good_bmp.size() - 1), tmp.file("cut.bmp"), {kReadError}},
      {"zero width png", "", zero_png, tmp.file("zero.png"), {kUnknownFormat}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes != nullptr) write_file(c.path, c.content);
    auto b = load(c.path);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), tl.txGetResult()), c.codes.end())
        << "code " << tl.txGetResult();
  }
  EXPECT_EQ(tl.txLoad(nullptr), nullptr);
  EXPECT_EQ(tl.txGetResult(), kNotFound);
  // A good load clears the last error.
  EXPECT_NE(load_bytes(good_png), nullptr);
  EXPECT_EQ(tl.txGetResult(), 0);
}

TEST_F(TlModule, CorruptedFilesNeverCrash) {
  tl.txSetVerbose(0);
  const std::string originals[] = {
      make_png(gradient(24, 16), 6),
      make_png(quadrants(9, 7), 3, true),
      make_tga(gradient(24, 16), 32, false, true),
      make_tga(gradient(13, 5), 8, true, true),
  };
  // Also the encoder's own BMP and JPEG output.
  auto source = make(gradient(21, 11), 24, 0);
  std::vector<std::string> files(std::begin(originals), std::end(originals));
  for (const char* name : {"c.bmp", "c.jpg"}) {
    ASSERT_EQ(tl.txSave(tmp.file(name).c_str(), source.get()), 0);
    files.push_back(read_file(tmp.file(name)));
  }
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int loaded = 0, refused = 0;
  for (const auto& original : files) {
    for (int round = 0; round < 60; ++round) {
      std::string bytes = original;
      if (round % 3 == 0) bytes.resize(next() % bytes.size());
      for (int flips = 1 + next() % 8; flips > 0 && !bytes.empty(); --flips)
        bytes[next() % bytes.size()] = static_cast<char>(next() & 255);
      auto b = load_bytes(bytes);
      if (b == nullptr) {
        EXPECT_LT(tl.txGetResult(), 0);
        ++refused;
        continue;
      }
      ++loaded;
      EXPECT_EQ(b->IMAGESIZE, int64_t{b->WIDTH} * b->HEIGHT * b->BPP / 8);
      // Nothing larger than the file could possibly describe.
      EXPECT_LE(b->IMAGESIZE, 4 * 1032 * static_cast<int64_t>(bytes.size()));
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(loaded + refused, static_cast<int>(files.size()) * 60);
}

// ---- conversions ------------------------------------------------------------

TEST_F(TlModule, ConversionsMakeNewBitmapsOrWorkInPlace) {
  Picture p = quadrants(4, 2);
  auto rgb = make(p, 24, 0);

  auto rgba = own(tl.tx24to32(rgb.get()));
  expect_picture(rgba.get(), opaque(p), 0, true);

  auto dup = own(tl.txDup(rgb.get()));
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup->IMAGE, rgb->IMAGE);
  expect_picture(dup.get(), opaque(p), 0, false);
  EXPECT_EQ(tl.txGetDepth(dup.get()), 24);
  EXPECT_EQ(tl.txGetDepth(rgba.get()), 32);

  // Luminance (0.299 R + 0.587 G + 0.114 B) read in the current byte order.
  auto grey = own(tl.tx24to8(rgb.get()));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->BPP, 8);
  EXPECT_EQ(grey->IMAGESIZE, 8);
  EXPECT_EQ(grey->ALPHA, 0);
  EXPECT_EQ(grey->IMAGE[0], 77);   // red
  EXPECT_EQ(grey->IMAGE[2], 149);  // green
  EXPECT_EQ(grey->IMAGE[4], 226);  // yellow

  ASSERT_EQ(tl.txIntensity(rgba.get()), 0);
  EXPECT_EQ(rgba->IMAGE[3], 77);
  EXPECT_EQ(rgba->IMAGE[4 * 4 + 3], 226);
  EXPECT_EQ(tl.txIntensity(rgb.get()), kWrongFormat);

  ASSERT_EQ(tl.txHFlip(dup.get()), 0);  // rows top <-> bottom
  EXPECT_EQ(std::memcmp(dup->IMAGE, rgb->IMAGE + 12, 12), 0);
  EXPECT_EQ(std::memcmp(dup->IMAGE + 12, rgb->IMAGE, 12), 0);

  ASSERT_EQ(tl.txBGR2RGB(rgb.get()), 0);
  EXPECT_EQ(std::vector<uint8_t>(rgb->IMAGE, rgb->IMAGE + 3), (std::vector<uint8_t>{255, 0, 0}));
}

TEST_F(TlModule, NullBitmapsAreReportedNotDereferenced) {
  tl.txFree(nullptr);
  EXPECT_EQ(tl.txDup(nullptr), nullptr);
  EXPECT_EQ(tl.txGetResult(), kNoBitmap);
  EXPECT_EQ(tl.tx24to32(nullptr), nullptr);
  EXPECT_EQ(tl.tx24to8(nullptr), nullptr);
  EXPECT_EQ(tl.txIntensity(nullptr), kNoBitmap);
  EXPECT_EQ(tl.txHFlip(nullptr), kNoBitmap);
  EXPECT_EQ(tl.txBGR2RGB(nullptr), kNoBitmap);
  EXPECT_EQ(tl.txGetDepth(nullptr), 0);
}

// ---- callbacks and versions ---------------------------------------------------

struct MemoryFiles {
  static inline std::string name;
  static inline std::string bytes;
  static inline int opened = 0;
  static void* open(const char* n) { return name == n ? (++opened, &bytes) : nullptr; }
  static int32_t read(void* h, void* buf, int32_t size) {
    auto* s = static_cast<std::string*>(h);
    int32_t n = std::min<int32_t>(size, static_cast<int32_t>(s->size()));
    std::memcpy(buf, s->data(), static_cast<size_t>(n));
    return n;
  }
  static int32_t size(void* h) { return static_cast<int32_t>(static_cast<std::string*>(h)->size()); }
  static int32_t exists(const char* n) { return name == n; }
};

TEST_F(TlModule, CallbackTableReplacesPlainFiles) {
  MemoryFiles::name = "memory:picture";
  MemoryFiles::bytes = make_tga(quadrants(4, 4), 24, true, true);
  TXFUNCTIONS table{MemoryFiles::open, MemoryFiles::read, MemoryFiles::size, MemoryFiles::exists};
  ASSERT_EQ(tl.txInit(&table), 0);
  auto b = load("memory:picture");
  expect_picture(b.get(), opaque(quadrants(4, 4)), 0, false);
  EXPECT_EQ(MemoryFiles::opened, 1);
  EXPECT_EQ(load("memory:other"), nullptr);
  EXPECT_EQ(tl.txGetResult(), kNotFound);

  TXFUNCTIONS incomplete{MemoryFiles::open, nullptr, MemoryFiles::size, MemoryFiles::exists};
  EXPECT_NE(tl.txInit(&incomplete), 0);
  EXPECT_NE(load("memory:picture"), nullptr) << "a refused table keeps the previous one";

  ASSERT_EQ(tl.txInit(nullptr), 0);
  EXPECT_EQ(load("memory:picture"), nullptr);
  EXPECT_EQ(tl.txGetResult(), kNotFound);
}

TEST(TlFakeVersion, ReportsTheVersionFromTheEnvironment) {
  const std::string fake = std::string(NIGHTJAR_TESTMODS_DIR) + "/TL.so";
  ScopedEnv unset("NIGHTJAR_FAKE_TL_VERSION", nullptr);
  Tl tl(fake);
  ASSERT_TRUE(tl.complete()) << dlerror();
  EXPECT_EQ(tl.txGetVersion(), 3u);
  ScopedEnv five("NIGHTJAR_FAKE_TL_VERSION", "5");
  EXPECT_EQ(tl.txGetVersion(), 5u);
}

}  // namespace
