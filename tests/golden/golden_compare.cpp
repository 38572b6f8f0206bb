#include "golden_compare.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_ZLIB_COMPRESS golden_zlib_compress
static unsigned char* golden_zlib_compress(unsigned char* data, int length, int* out_length, int);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// stb_image_write's own deflate makes files half again as big as zlib's.
static unsigned char* golden_zlib_compress(unsigned char* data, int length, int* out_length, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(STBIW_MALLOC(size));
  if (out == nullptr || compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    STBIW_FREE(out);
    return nullptr;
  }
  *out_length = static_cast<int>(size);
  return out;
}

namespace nj::golden {

namespace fs = std::filesystem;
using nj::test::Picture;

namespace {

const GoldenFrame FRAMES[] = {
    {2000, "part1_fade_in"},        {14000, "part1_title"},          {28000, "part1_end"},
    {30000, "part2_fade_in"},       {42000, "part2_sparks"},         {54000, "part2_caption"},
    {60000, "part3_tunnel"},        {80000, "part3_city"},           {100000, "part3_fade_out"},
    {104000, "part4_blending"},     {110000, "part4_pulse"},         {116000, "part4_end"},
    {124000, "part5_studio"},       {140000, "part5_keys"},          {156000, "part5_credits"},
    {170000, "part6_image_sequence"}, {184000, "part6_crystals"},    {202000, "part6_fade_out"},
    {206000, "part7_figure"},       {234000, "part7_greetings"},     {260000, "part7_fade_out"},
    {266000, "part8_dawn"},         {274000, "part8_the_end"},       {280000, "part8_last"},
};

}  // namespace

std::span<const GoldenFrame> frames() { return FRAMES; }

void PrintTo(const GoldenFrame& frame, std::ostream* out) { *out << frame.name << " (" << frame.ms << " ms)"; }

std::string test_name(const GoldenFrame& frame) { return frame.name; }

std::string capture_name(const GoldenFrame& frame) {
  char name[64];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame.ms * CAPTURE_FPS / 1000);
  return name;
}

std::string reference_path(const GoldenFrame& frame) {
  return std::string(NIGHTJAR_GOLDEN_DIR) + "/" + frame.name + ".png";
}

Picture halve(const Picture& full) {
  Picture half;
  half.width = full.width / 2;
  half.height = full.height / 2;
  half.rgb.resize(static_cast<std::size_t>(half.width) * half.height * 3);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum = full.at(2 * x, 2 * y)[c] + full.at(2 * x + 1, 2 * y)[c] + full.at(2 * x, 2 * y + 1)[c] +
                        full.at(2 * x + 1, 2 * y + 1)[c];
        half.rgb[(static_cast<std::size_t>(y) * half.width + x) * 3 + c] = static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return half;
}

bool write_png(const std::string& path, const Picture& picture) {
  return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

Difference compare(const Picture& actual, const Picture& expected, int pixel_tolerance) {
  Difference d;
  d.picture = actual;
  long total = 0;
  const std::size_t pixels = actual.rgb.size() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(actual.rgb[i * 3 + c] - expected.rgb[i * 3 + c]);
      total += delta;
      worst = std::max(worst, delta);
      d.picture.rgb[i * 3 + c] = static_cast<unsigned char>(std::min(255, delta * 8));
    }
    d.largest = std::max(d.largest, worst);
    d.differing += worst > pixel_tolerance;
  }
  d.mean = pixels ? static_cast<double>(total) / (pixels * 3) : 0.0;
  return d;
}

void expect_matches_reference(const Picture& full, const GoldenFrame& frame, const Tolerance& tolerance,
                              const std::string& out_dir) {
  ASSERT_EQ(full.width, WIDTH) << frame.name << ": frame not captured";
  ASSERT_EQ(full.height, HEIGHT) << frame.name;
  const Picture actual = halve(full);
  const Picture expected = nj::test::load_png(reference_path(frame));
  ASSERT_EQ(expected.width, actual.width) << reference_path(frame) << " missing or of another size";
  ASSERT_EQ(expected.height, actual.height) << reference_path(frame);
  const Difference d = compare(actual, expected, tolerance.pixel);
  const long budget = static_cast<long>(tolerance.differing_share * actual.width * actual.height);
  const bool matches = d.differing <= budget && d.mean <= tolerance.mean;
  std::printf("%-22s %6ld pixels beyond %d, mean %.3f, largest %d\n", frame.name, d.differing, tolerance.pixel,
              d.mean, d.largest);
  if (!matches) {
    fs::create_directories(out_dir);
    write_png((fs::path(out_dir) / (std::string(frame.name) + ".png")).string(), actual);
    write_png((fs::path(out_dir) / (std::string(frame.name) + "_diff.png")).string(), d.picture);
  }
  EXPECT_TRUE(matches) << frame.name << " at " << frame.ms << " ms: " << d.differing << " pixels differ by more than "
                       << tolerance.pixel << " (budget " << budget << "), mean difference " << d.mean << ", largest "
                       << d.largest << "; see " << out_dir;
}

}  // namespace nj::golden
