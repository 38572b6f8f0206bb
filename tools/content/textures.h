// textures — pictures shared by several scenes and overlays, and the image
// sequence of part 6.
#pragma once

#include <string>

#include "image.h"

namespace content {

// A soft round glow, black outside the circle (RGB).
Image glow_sprite(int size, float r, float g, float b, float core);
// A thin anti-aliased ring of radius RADIUS and width WIDTH (fractions of the
// half size), white on black (RGB).
Image ring_sprite(int size, float radius, float width);
// Uniform colour.
Image flat_image(int size, float r, float g, float b);

// Textures/flare_rgb.tga, Textures/spark.tga, Textures/white.tga under ROOT.
void make_common_textures(const std::string& root);

inline constexpr int ZSIZSA_FRAMES = 100;
inline constexpr int ZSIZSA_SIZE = 64;
// Data/zsizsa.dat under ROOT: 100 frames of 64 x 64 RGB, first row first
// (the bottom of the screen), looping seamlessly.
void make_zsizsa(const std::string& root);
// The bytes of that file.
std::vector<uint8_t> zsizsa_bytes();

}  // namespace content
