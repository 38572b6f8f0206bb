// font — type set with stb_truetype into overlay textures.
//
// Text is rendered anti-aliased (4x vertical and 2x horizontal oversampling
// is left to stb's subpixel placement) into RGBA pictures: white letters whose
// alpha is the coverage, optionally with a soft dark shadow so that the type
// stays readable over bright pictures. Pictures are power-of-two sized, the
// text centred; Text reports the size the letters take.
#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace content {

struct Font {
  std::vector<uint8_t> data;
  std::vector<uint8_t> info;  // stbtt_fontinfo, kept opaque here
  std::string path;
};

Font load_font(const std::string& path);

struct TextStyle {
  float size = 48;        // pixel height of the font's em
  float tracking = 0;     // extra pixels between letters
  float line_gap = 1.25f; // line advance in ems
  float shadow = 0;       // shadow opacity 0..1 (0: none)
  int shadow_radius = 4;
  bool center_lines = true;
  bool additive = false;  // colour = coverage (for one/one blending); else white with alpha
};

struct Text {
  Image image;       // RGBA, power-of-two sides
  int text_w = 0;    // extent of the letters inside it
  int text_h = 0;
};

// Renders UTF-8 TEXT (lines split at '\n').
Text render_text(const Font& font, const std::string& text, const TextStyle& style);

}  // namespace content
