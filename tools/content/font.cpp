#include "font.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace content {

namespace {

const stbtt_fontinfo* info_of(const Font& font) {
  return reinterpret_cast<const stbtt_fontinfo*>(font.info.data());
}

std::vector<int> decode_utf8(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int cp = c, extra = 0;
    if (c >= 0xF0) { cp = c & 7; extra = 3; }
    else if (c >= 0xE0) { cp = c & 15; extra = 2; }
    else if (c >= 0xC0) { cp = c & 31; extra = 1; }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (s[i] & 63);
    out.push_back(cp);
  }
  return out;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t at = text.find('\n', start);
    lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return lines;
}

int pow2_at_least(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

float line_width(const stbtt_fontinfo* info, const std::vector<int>& cps, float scale, float tracking) {
  float x = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, cps[i], &adv, &lsb);
    x += adv * scale + tracking;
    if (i + 1 < cps.size()) x += scale * stbtt_GetCodepointKernAdvance(info, cps[i], cps[i + 1]);
  }
  return cps.empty() ? 0 : x - tracking;
}

void box_blur(std::vector<float>& v, int w, int h, int r) {
  std::vector<float> tmp(v.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) s += v[static_cast<size_t>(y) * w + std::clamp(x + k, 0, w - 1)];
        tmp[static_cast<size_t>(y) * w + x] = s / (2 * r + 1);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) s += tmp[static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
        v[static_cast<size_t>(y) * w + x] = s / (2 * r + 1);
      }
  }
}

}  // namespace

Font load_font(const std::string& path) {
  Font font;
  font.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("font not found: " + path);
  font.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  font.info.resize(sizeof(stbtt_fontinfo));
  auto* info = reinterpret_cast<stbtt_fontinfo*>(font.info.data());
  if (!stbtt_InitFont(info, font.data.data(), stbtt_GetFontOffsetForIndex(font.data.data(), 0)))
    fail("not a TrueType font: " + path);
  return font;
}

Text render_text(const Font& font, const std::string& text, const TextStyle& style) {
  const stbtt_fontinfo* info = info_of(font);
  const float scale = stbtt_ScaleForPixelHeight(info, style.size);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
  const float line_advance = style.size * style.line_gap;

  const std::vector<std::string> lines = split_lines(text);
  std::vector<std::vector<int>> cps;
  float widest = 0;
  for (const auto& line : lines) {
    cps.push_back(decode_utf8(line));
    widest = std::max(widest, line_width(info, cps.back(), scale, style.tracking));
  }
  const int pad = style.shadow > 0 ? style.shadow_radius * 3 + 2 : 2;
  const float block_h = (ascent - descent) * scale + line_advance * (lines.size() - 1);
  Text out;
  out.text_w = static_cast<int>(std::ceil(widest));
  out.text_h = static_cast<int>(std::ceil(block_h));
  const int w = pow2_at_least(out.text_w + 2 * pad);
  const int h = pow2_at_least(out.text_h + 2 * pad);
  std::vector<float> cov(static_cast<size_t>(w) * h, 0.0f);

  const float top = (h - block_h) / 2.0f;
  for (size_t li = 0; li < cps.size(); ++li) {
    const float lw = line_width(info, cps[li], scale, style.tracking);
    float x = style.center_lines ? (w - lw) / 2.0f : (w - widest) / 2.0f;
    const float baseline = top + ascent * scale + line_advance * li;
    for (size_t i = 0; i < cps[li].size(); ++i) {
      const int cp = cps[li][i];
      int adv = 0, lsb = 0;
      stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
      const float fx = x - std::floor(x), fy = baseline - std::floor(baseline);
      int x0, y0, x1, y1;
      stbtt_GetCodepointBitmapBoxSubpixel(info, cp, scale, scale, fx, fy, &x0, &y0, &x1, &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        std::vector<unsigned char> glyph(static_cast<size_t>(gw) * gh);
        stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), gw, gh, gw, scale, scale, fx, fy, cp);
        const int ox = static_cast<int>(std::floor(x)) + x0, oy = static_cast<int>(std::floor(baseline)) + y0;
        for (int gy = 0; gy < gh; ++gy)
          for (int gx = 0; gx < gw; ++gx) {
            const int px = ox + gx, py = oy + gy;
            if (px < 0 || py < 0 || px >= w || py >= h) continue;
            float& c = cov[static_cast<size_t>(py) * w + px];
            c = std::min(1.0f, c + glyph[static_cast<size_t>(gy) * gw + gx] / 255.0f);
          }
      }
      x += adv * scale + style.tracking;
      if (i + 1 < cps[li].size()) x += scale * stbtt_GetCodepointKernAdvance(info, cp, cps[li][i + 1]);
    }
  }

  std::vector<float> shadow;
  if (style.shadow > 0) {
    shadow = cov;
    box_blur(shadow, w, h, style.shadow_radius);
  }
  out.image = Image(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float c = cov[static_cast<size_t>(y) * w + x];
      const float s = shadow.empty() ? 0 : std::min(1.0f, shadow[static_cast<size_t>(y) * w + x] * 2.0f) * style.shadow;
      const float a = c + (1 - c) * s;
      const float white = style.additive ? c : (a > 0 ? c / a : 1.0f);
      out.image.set(x, y, white, white, white, a);
    }
  return out;
}

}  // namespace content
