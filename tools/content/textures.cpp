#include "textures.h"

#include <cmath>

namespace content {

Image glow_sprite(int size, float r, float g, float b, float core) {
  Image img(size, size, 3);
  const float half = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float edge = 1.0f - smoothstep(0.75f, 1.0f, d);
      const float glow = std::exp(-d * d * 5.0f) * edge;
      const float hot = core * std::exp(-d * d * 40.0f);
      img.set(x, y, (glow + hot) * r, (glow + hot) * g, (glow + hot) * b);
    }
  return img;
}

Image ring_sprite(int size, float radius, float width) {
  Image img(size, size, 3);
  const float half = size / 2.0f;
  const float px = 1.0f / half;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float dist = std::fabs(d - radius) - width / 2;
      const float v = clampf(0.5f - dist / px, 0.0f, 1.0f);
      const float halo = 0.25f * std::exp(-std::fabs(d - radius) * 30.0f);
      img.set(x, y, v + halo, v + halo, v + halo);
    }
  return img;
}

Image flat_image(int size, float r, float g, float b) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) img.set(x, y, r, g, b);
  return img;
}

// The motion-capture markers: a hot core and a short halo, black well inside
// the sprite, so that 80 markers and their trails stay apart.
Image marker_sprite(int size) {
  Image img(size, size, 3);
  const float half = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f - half) / half, dy = (y + 0.5f - half) / half;
      const float d2 = dx * dx + dy * dy;
      const float edge = 1.0f - smoothstep(0.5f, 0.9f, std::sqrt(d2));
      const float v = (0.95f * std::exp(-d2 * 45.0f) + 0.22f * std::exp(-d2 * 9.0f)) * edge;
      img.set(x, y, v, v * 0.93f, v * 0.82f);
    }
  return img;
}

void make_common_textures(const std::string& root) {
  save_tga(root + "/Textures/flare_rgb.tga", marker_sprite(128));
  save_tga(root + "/Textures/spark.tga", glow_sprite(64, 1.0f, 1.0f, 1.0f, 0.8f));
  save_tga(root + "/Textures/white.tga", flat_image(8, 1, 1, 1));
}

std::vector<uint8_t> zsizsa_bytes() {
  const int n = ZSIZSA_SIZE;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(ZSIZSA_FRAMES) * n * n * 3);
  for (int f = 0; f < ZSIZSA_FRAMES; ++f) {
    // Time walks once round two circles in the noise's domain, so the last
    // frame leads straight back into the first.
    const float phase = 2 * PI * f / ZSIZSA_FRAMES;
    const float ox = 1.6f * std::cos(phase), oy = 1.6f * std::sin(phase);
    const float px = 0.9f * std::cos(2 * phase + 1.0f), py = 0.9f * std::sin(2 * phase + 1.0f);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float u = x / static_cast<float>(n), v = y / static_cast<float>(n);
        // Curtains of light: noise warped by noise, stretched upward.
        const float warp = fbm(u * 3 + px, v * 1.5f + py, 64, 3, 11u);
        const float band = fbm(u * 5 + warp * 2.5f + ox, v * 1.2f + oy, 64, 4, 23u);
        const float curtain = std::pow(clampf(1.0f - std::fabs(band - 0.5f) * 4.0f, 0, 1), 2.0f);
        const float sky = smoothstep(0.05f, 0.95f, v);  // row 0 is the bottom of the screen
        const float glow = fbm(u * 2 - ox * 0.3f, v * 2 + oy * 0.3f, 64, 3, 37u);
        const float r = 0.10f * glow * sky + 0.22f * curtain * sky * (0.6f + 0.4f * std::sin(phase + u * 6));
        const float g = 0.05f * glow * sky + 0.42f * curtain * sky;
        const float b = 0.22f * glow * sky + 0.36f * curtain * sky + 0.04f;
        out.push_back(to_byte(r));
        out.push_back(to_byte(g));
        out.push_back(to_byte(b));
      }
  }
  return out;
}

void make_zsizsa(const std::string& root) { write_bytes(root + "/Data/zsizsa.dat", zsizsa_bytes()); }

}  // namespace content
