#include "interfaces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "content_common.h"
#include "font.h"
#include "image.h"
#include "textures.h"

namespace content {

const char* const INTERFACE_NAMES[10] = {"korok", "halottneni", "cim", "test2", "fadein",
                                         "credits3", "ongyi", "greets", "vovege", "fadeout"};

namespace {


std::string key_line(const IfeKey& k) {
  std::ostringstream s;
  s << k.time << ' ' << num(k.x) << ' ' << num(k.y) << ' ' << k.interp << ' ' << num(k.angle) << ' '
    << num(k.w) << ' ' << num(k.h) << ' ' << num(k.r) << ' ' << num(k.g) << ' ' << num(k.b) << ' '
    << num(k.a);
  return s.str();
}

struct Pic {
  std::string name;
  float w = 0, h = 0;
};

// Everything the overlays are made from: fonts, texts and the pictures made
// so far.
struct Studio {
  InterfaceSources src;
  Font light, regular, bold;
  std::map<std::string, std::string> captions;

  void save(const std::string& name, const Image& img) {
    save_tga(src.root + "/Textures/" + name, img);
  }
  Pic text(const std::string& name, const std::string& words, const Font& font, float size,
           float tracking = 0, float shadow = 0.55f, bool additive = false) {
    TextStyle st;
    st.additive = additive;
    st.size = size;
    st.tracking = tracking;
    st.shadow = shadow;
    st.shadow_radius = std::max(2, static_cast<int>(size / 14));
    std::string t = words;
    for (auto& c : t)
      if (c == '/') c = '\n';
    Text out = render_text(font, t, st);
    save(name, out.image);
    return {name, static_cast<float>(out.image.w), static_cast<float>(out.image.h)};
  }
  const std::string& caption(const std::string& key) {
    auto it = captions.find(key);
    if (it == captions.end()) fail("caption missing from captions.txt: " + key);
    return it->second;
  }
};

std::vector<std::string> source_lines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(read_text(path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    out.push_back(line);
  }
  return out;
}

IfeKey at(int time, float x, float y, float w, float h, float a, float r = 255, float g = 255,
          float b = 255, float angle = 0, int interp = 0) {
  IfeKey k;
  k.time = time;
  k.x = x;
  k.y = y;
  k.w = w;
  k.h = h;
  k.a = a;
  k.r = r;
  k.g = g;
  k.b = b;
  k.angle = angle;
  k.interp = interp;
  return k;
}

IfeLayer layer(const std::string& texture, const std::string& label, int blend) {
  IfeLayer l;
  l.texture = texture;
  l.label = label;
  l.blend = blend;
  return l;
}

// A picture that fades in over T0..T1, stays until T2 and fades out by T3,
// drifting by (DX, DY) over its whole life.
IfeLayer card(const Pic& pic, const std::string& label, float x, float y, int t0, int t1, int t2, int t3,
              float r = 255, float g = 255, float b = 255, float dx = 0, float dy = 0, float scale = 1) {
  IfeLayer l = layer(pic.name, label, 2);
  const float w = pic.w * scale, h = pic.h * scale;
  auto pos = [&](int t) { return (t - t0) / static_cast<float>(t3 - t0); };
  l.keys.push_back(at(t0, x, y, w, h, 0, r, g, b, 0, 1));
  l.keys.push_back(at(t1, x + dx * pos(t1), y + dy * pos(t1), w, h, 255, r, g, b));
  l.keys.push_back(at(t2, x + dx * pos(t2), y + dy * pos(t2), w, h, 255, r, g, b, 0, 2));
  l.keys.push_back(at(t3, x + dx, y + dy, w, h, 0, r, g, b));
  return l;
}

IfeLayer black_bar(const std::string& label, float y, float h, int t0, int t1) {
  IfeLayer l = layer("white.tga", label, 2);
  l.keys.push_back(at(t0, 512, y, 1024, 0, 255, 0, 0, 0, 0, 1));
  l.keys.push_back(at(t1, 512, y, 1024, h, 255, 0, 0, 0));
  return l;
}

// ---- the overlays ---------------------------------------------------------

// Part 1 (time = ms / 48.6, 0..601; a bar of music is 50 units): rings open
// around the group's name, then the title.
IfeInterface make_korok(Studio& s) {
  IfeInterface in;
  in.comment = "korok: part 1, the title over the dusk flight (rings)";
  s.save("ife_ring.tga", ring_sprite(512, 0.90f, 0.012f));
  s.save("ife_ring_thick.tga", ring_sprite(512, 0.80f, 0.05f));
  s.save("ife_glow.tga", glow_sprite(256, 1, 1, 1, 0.3f));
  const Pic group = s.text("ife_korok_group.tga", s.caption("group"), s.light, 64, 6);
  const Pic presents = s.text("ife_korok_presents.tga", s.caption("presents"), s.light, 34, 8);
  const Pic title = s.text("ife_korok_title.tga", s.caption("title"), s.bold, 150, 4, 0.6f);
  const Pic sub = s.text("ife_korok_sub.tga", s.caption("subtitle"), s.regular, 40, 10, 0.9f);

  struct RingDef { const char* tex; int t0; float w0, w1, turn, r, g, b, a; };
  const RingDef rings[] = {
      {"ife_ring.tga", 40, 60, 760, 40, 255, 190, 120, 150},
      {"ife_ring.tga", 70, 40, 560, -70, 255, 140, 90, 130},
      {"ife_ring_thick.tga", 100, 30, 420, 25, 200, 120, 255, 70},
      {"ife_ring.tga", 250, 900, 620, 30, 255, 220, 160, 120},
      {"ife_ring.tga", 270, 1000, 700, -45, 180, 140, 255, 100},
  };
  int n = 0;
  for (const auto& r : rings) {
    IfeLayer l = layer(r.tex, "ring " + std::to_string(++n), 1);
    const int t1 = r.t0 + 120, t2 = r.t0 + 200, t3 = r.t0 + 260;
    l.keys.push_back(at(r.t0, 512, 400, r.w0, r.w0, 255, 0, 0, 0, 0, 1));
    l.keys.push_back(at(t1, 512, 400, lerpf(r.w0, r.w1, 0.8f), lerpf(r.w0, r.w1, 0.8f), 255, r.r * r.a / 255,
                        r.g * r.a / 255, r.b * r.a / 255, r.turn * 0.6f));
    l.keys.push_back(at(t2, 512, 400, r.w1, r.w1, 255, r.r * r.a / 255, r.g * r.a / 255,
                        r.b * r.a / 255, r.turn * 0.9f, 2));
    l.keys.push_back(at(t3, 512, 400, r.w1 * 1.04f, r.w1 * 1.04f, 255, 0, 0, 0, r.turn));
    in.layers.push_back(l);
  }
  IfeLayer glow = layer("ife_glow.tga", "glow behind the title", 1);
  glow.keys = {at(250, 512, 400, 300, 120, 255, 0, 0, 0), at(330, 512, 400, 900, 300, 255, 90, 60, 40, 0, 1),
               at(520, 512, 400, 1000, 330, 255, 70, 45, 30, 0, 2), at(590, 512, 400, 1000, 330, 255, 0, 0, 0)};
  in.layers.push_back(glow);
  in.layers.push_back(card(presents, "presents", 512, 340, 110, 150, 215, 245, 255, 225, 200, 0, -6));
  in.layers.push_back(card(group, "group", 512, 410, 60, 110, 215, 245, 255, 235, 210, 0, 10));
  in.layers.push_back(card(title, "title", 512, 410, 275, 340, 520, 585, 255, 244, 230, 0, 8));
  in.layers.push_back(card(sub, "subtitle", 512, 300, 330, 380, 515, 580, 255, 228, 196, 0, 0));
  // The flight fades to black over the part's last second and a half.
  IfeLayer black = layer("white.tga", "to black", 2);
  black.keys = {at(570, 512, 384, 1024, 768, 0, 0, 0, 0), at(598, 512, 384, 1024, 768, 255, 0, 0, 0)};
  in.layers.push_back(black);
  return in;
}

IfeInterface make_fadein() {
  IfeInterface in;
  in.comment = "fadein: opens parts 1, 2 and 6 from black (time x 20, x 7, x 10 ms)";
  IfeLayer l = layer("white.tga", "black", 2);
  l.keys = {at(0, 512, 384, 1024, 768, 255, 0, 0, 0), at(15, 512, 384, 1024, 768, 255, 0, 0, 0, 0, 1),
            at(150, 512, 384, 1024, 768, 0, 0, 0, 0)};
  in.layers.push_back(l);
  return in;
}

IfeInterface make_fadeout() {
  IfeInterface in;
  in.comment = "fadeout: closes parts 3, 6 and 7; times 0..1000 span the whole part";
  IfeLayer l = layer("white.tga", "black", 2);
  l.keys = {at(0, 512, 384, 0, 0, 0, 0, 0, 0), at(899, 512, 384, 0, 0, 0, 0, 0, 0),
            at(900, 512, 384, 1024, 768, 0, 0, 0, 0, 0, 2), at(985, 512, 384, 1024, 768, 255, 0, 0, 0)};
  in.layers.push_back(l);
  return in;
}

// Part 2 (time = ms / 44, 0..609): letterbox and two captions.
IfeInterface make_halottneni(Studio& s) {
  IfeInterface in;
  in.comment = "halottneni: part 2, the six figures (letterbox and captions)";
  in.layers.push_back(black_bar("letterbox top", 768 - 36, 72, 0, 60));
  in.layers.push_back(black_bar("letterbox bottom", 36, 72, 0, 60));
  // The captions stand in the black bar at the bottom, where nothing of
  // the scene runs through them.
  const Pic part = s.text("ife_part2.tga", s.caption("part2"), s.regular, 40, 6, 0);
  const Pic sub = s.text("ife_part2b.tga", s.caption("part2b"), s.regular, 34, 3, 0);
  in.layers.push_back(card(part, "part", 512, 36, 60, 100, 230, 270, 255, 225, 190, 0, 0));
  in.layers.push_back(card(sub, "caption", 512, 36, 290, 330, 540, 580, 225, 232, 255, 0, 0));
  return in;
}

// Part 3 (time = ms / 36 = scene frame, 0..1317): tunnel 0-400, city
// 400-900, forest 900-1317.
IfeInterface make_cim(Studio& s) {
  IfeInterface in;
  in.comment = "cim: part 3, captions of the journey";
  const Pic part = s.text("ife_part3.tga", s.caption("part3"), s.bold, 50, 6, 0.9f);
  const Pic tunnel = s.text("ife_tunnel.tga", s.caption("tunnel"), s.regular, 36, 4);
  const Pic city = s.text("ife_city.tga", s.caption("city"), s.regular, 36, 4);
  const Pic forest = s.text("ife_forest.tga", s.caption("forest"), s.regular, 36, 4);
  in.layers.push_back(card(part, "part", 512, 420, 20, 70, 150, 200, 255, 230, 200, 0, 6));
  in.layers.push_back(card(tunnel, "tunnel", 512, 150, 170, 210, 300, 340, 200, 220, 255, 20, 0));
  in.layers.push_back(card(city, "city", 300, 620, 470, 510, 620, 660, 255, 210, 150, 20, 0));
  in.layers.push_back(card(forest, "forest", 724, 150, 960, 1000, 1100, 1140, 200, 255, 210, -20, 0));
  return in;
}

// Part 4 (time = ms / 49.33, 0..300; a beat is 12.5 units): additive shapes
// and type pulsing on the beat.
IfeInterface make_test2(Studio& s) {
  IfeInterface in;
  in.comment = "test2: part 4, blending (additive layers on the beat)";
  {  // a dark radial wash that breathes
    Image wash(256, 256, 3);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const float dx = (x - 127.5f) / 128, dy = (y - 127.5f) / 128;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float v = std::exp(-d * d * 2.5f);
        wash.set(x, y, 0.35f * v, 0.12f * v, 0.55f * v);
      }
    s.save("ife_wash.tga", wash);
  }
  {  // a square outline
    Image sq(256, 256, 3);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const float d = std::max(std::fabs(x - 127.5f), std::fabs(y - 127.5f));
        const float v = clampf(1.0f - std::fabs(d - 118.0f) / 4.0f, 0, 1);
        sq.set(x, y, v, v, v);
      }
    s.save("ife_square.tga", sq);
  }
  {  // a soft horizontal bar of light
    Image bar(256, 64, 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 256; ++x) {
        const float vy = std::exp(-std::pow((y - 31.5f) / 10.0f, 2.0f));
        const float vx = std::sin(PI * (x + 0.5f) / 256);
        bar.set(x, y, vx * vy, vx * vy, vx * vy);
      }
    s.save("ife_bar.tga", bar);
  }
  // A beat is 12.5 units; every beat but the last has a kick. Hits land on
  // the unit at or just before the kick, never after it.
  auto on_beat = [](int i) { return i * 25 / 2; };
  const int beats = 24, kicks = 23;
  auto bar_of = [](int beat) { return beat / 4; };
  // Each bar has its own colour and layout.
  const float palette[6][3] = {{170, 80, 255}, {60, 150, 255}, {255, 70, 170},
                               {80, 230, 200}, {255, 140, 50}, {200, 170, 255}};
  const V2 centres[6] = {{512, 384}, {330, 430}, {694, 338}, {512, 384}, {380, 300}, {512, 384}};
  const bool side_by_side[6] = {false, true, true, false, true, false};
  auto strength = [](int beat) { return beat % 4 == 0 ? 1.0f : (beat % 2 == 1 ? 0.8f : 0.6f); };

  // The wash jumps in size and brightness on every kick and settles within
  // a quarter of a second.
  IfeLayer wash = layer("ife_wash.tga", "wash", 1);
  for (int b = 0; b < beats; ++b) {
    const int t = on_beat(b);
    const float* c = palette[bar_of(b)];
    const float k = b < kicks ? strength(b) : 0.0f;
    const float w = 1300 + 150 * (bar_of(b) % 2);
    wash.keys.push_back(at(t, 512, 384, w * (1 + 0.3f * k), w * (1 + 0.3f * k), 255, c[0] * (0.3f + 0.5f * k),
                           c[1] * (0.3f + 0.5f * k), c[2] * (0.3f + 0.5f * k), b * 5.0f, 1));
    wash.keys.push_back(at(t + 5, 512, 384, w, w, 255, c[0] * 0.3f, c[1] * 0.3f, c[2] * 0.3f, b * 5.0f + 3));
  }
  in.layers.push_back(wash);

  // A flash of the whole screen on every kick, hidden in between.
  IfeLayer flash = layer("white.tga", "kick flash", 1);
  for (int b = 0; b < kicks; ++b) {
    const int t = on_beat(b);
    const float* c = palette[bar_of(b)];
    const float k = 0.4f * strength(b);
    if (t >= 2) {
      flash.keys.push_back(at(t - 2, 512, 384, 0, 0, 255, 0, 0, 0));
      flash.keys.push_back(at(t - 1, 512, 384, 1024, 768, 255, 0, 0, 0));
    }
    flash.keys.push_back(at(t, 512, 384, 1024, 768, 255, 50 + c[0] * k, 50 + c[1] * k, 50 + c[2] * k, 0, 1));
    flash.keys.push_back(at(t + 3, 512, 384, 1024, 768, 255, 0, 0, 0));
    flash.keys.push_back(at(t + 4, 512, 384, 0, 0, 255, 0, 0, 0));
  }
  in.layers.push_back(flash);

  // A ring bursts out of the bar's centre on every kick, three in turn.
  for (int ring = 0; ring < 3; ++ring) {
    IfeLayer l = layer("ife_ring_thick.tga", "beat ring " + std::to_string(ring + 1), 1);
    for (int b = ring; b < kicks; b += 3) {
      const int t = on_beat(b);
      const float* c = palette[bar_of(b)];
      const V2 o = centres[bar_of(b)];
      const float k = strength(b);
      if (t >= 1) l.keys.push_back(at(t - 1, o.x, o.y, 0, 0, 255, 0, 0, 0));
      l.keys.push_back(at(t, o.x, o.y, 420, 420, 255, c[0] * k, c[1] * k, c[2] * k, b * 15.0f, 1));
      l.keys.push_back(at(t + 8, o.x, o.y, 760, 760, 255, c[0] * 0.3f, c[1] * 0.3f, c[2] * 0.3f, b * 15.0f + 10));
      l.keys.push_back(at(t + 15, o.x, o.y, 860, 860, 255, 0, 0, 0, b * 15.0f + 15));
      l.keys.push_back(at(t + 16, o.x, o.y, 0, 0, 255, 0, 0, 0));
    }
    in.layers.push_back(l);
  }
  // Squares turning against each other, nested or side by side as the bar
  // has it, jumping in size on every kick.
  for (int q = 0; q < 2; ++q) {
    IfeLayer l = layer("ife_square.tga", "square " + std::to_string(q + 1), 1);
    const float dir = q == 0 ? 1.0f : -1.0f;
    for (int b = 0; b < beats; ++b) {
      const int bar = bar_of(b);
      const int t = on_beat(b);
      const float k = b < kicks ? strength(b) : 0.0f;
      const float size = side_by_side[bar] ? 300.0f : (q == 0 ? 460.0f : 320.0f);
      const float x = side_by_side[bar] ? (q == 0 ? 256.0f : 768.0f) : 512.0f;
      const float* c = palette[(bar + 1 + q) % 6];
      const float turn = dir * b * 11.25f + 45;
      l.keys.push_back(at(t, x, 384, size * (1 + 0.22f * k), size * (1 + 0.22f * k), 255, c[0] * (0.4f + 0.6f * k),
                          c[1] * (0.4f + 0.6f * k), c[2] * (0.4f + 0.6f * k), turn, 1));
      l.keys.push_back(at(t + 5, x, 384, size, size, 255, c[0] * 0.4f, c[1] * 0.4f, c[2] * 0.4f, turn + dir * 6));
      l.keys.push_back(at(on_beat(b + 1) - 1, x, 384, size, size, 255, c[0] * 0.35f, c[1] * 0.35f, c[2] * 0.35f,
                          turn + dir * 11));
    }
    in.layers.push_back(l);
  }
  // Bars of light sweeping over the screen, across in one bar and up the
  // next.
  for (int k = 0; k < 2; ++k) {
    IfeLayer l = layer("ife_bar.tga", "sweep " + std::to_string(k + 1), 1);
    for (int bar = 0; bar < 6; ++bar) {
      const bool upright = bar % 2 == 1;
      const bool forward = (bar / 2 + k) % 2 == 0;
      const float from = forward ? 0.08f : 0.92f, to = 1 - from;
      const float r = 255, g = 140 + 60 * k, bl = 80 + 120 * k;
      auto place = [&](float f) -> V2 {
        return upright ? V2{1024 * f, 384} : V2{512, 768 * f};
      };
      const V2 p0 = place(from), p1 = place(to);
      const float len = upright ? 1000.0f : 1300.0f;
      const float angle = upright ? 90.0f : 0.0f;
      l.keys.push_back(at(on_beat(bar * 4), p0.x, p0.y, len, 90, 255, r, g, bl, angle));
      l.keys.push_back(at(on_beat(bar * 4 + 4) - 1, p1.x, p1.y, len, 90, 255, r * 0.6f, g * 0.6f, bl * 0.6f, angle));
    }
    in.layers.push_back(l);
  }
  // Type: three words, each held for two bars, jumping on every kick.
  const Pic w1 = s.text("ife_blend1.tga", s.caption("part4a"), s.bold, 110, 4, 0, true);
  const Pic w2 = s.text("ife_blend2.tga", s.caption("part4b"), s.regular, 86, 8, 0, true);
  const Pic w3 = s.text("ife_blend3.tga", s.caption("part4c"), s.regular, 76, 6, 0, true);
  const Pic words[3] = {w1, w2, w3};
  for (int i = 0; i < 3; ++i) {
    IfeLayer l = layer(words[i].name, "word " + std::to_string(i + 1), 1);
    const float w = words[i].w, h = words[i].h;
    for (int b = i * 8; b < i * 8 + 8; ++b) {
      const int t = on_beat(b);
      const float k = b < kicks ? strength(b) : 0.0f;
      const float fade = b == i * 8 + 7 ? 0.0f : 1.0f;  // the last beat of its two bars fades it out
      const float y = 384 + (b % 8 < 4 ? 0.0f : -20.0f);
      if (b == i * 8 && t >= 1) l.keys.push_back(at(t - 1, 512, y, 0, 0, 255, 0, 0, 0));
      l.keys.push_back(at(t, 512, y, w * (1 + 0.16f * k), h * (1 + 0.16f * k), 255, 255, 255, 255, 0, 1));
      l.keys.push_back(at(t + 5, 512, y, w, h, 255, 215, 205, 235));
      l.keys.push_back(at(on_beat(b + 1) - 1, 512, y, w * 0.99f, h * 0.99f, 255, 200 * fade, 190 * fade, 225 * fade));
    }
    in.layers.push_back(l);
  }
  return in;
}

// Part 5 (time = ms / 43.6 = scene frame, 0..1003): the credits, on the top
// of the screen while the keyboard plays below.
IfeInterface make_credits3(Studio& s) {
  IfeInterface in;
  in.comment = "credits3: part 5, credits over the studio";
  const Pic part = s.text("ife_part5.tga", s.caption("part5"), s.bold, 48, 6, 0.9f);
  in.layers.push_back(card(part, "part", 512, 600, 10, 50, 130, 170, 255, 225, 190, 0, 0));
  {  // a dark band along the bottom keeps the type readable over the floor;
     // clear at its top and bottom rows alike, so the filter's wrap from one
     // edge to the other draws no line (its lower half lies below the screen)
    Image band(8, 64, 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 8; ++x) {
        const float v = (y + 0.5f) / 64;
        band.set(x, y, 0, 0, 0, 0.75f * smoothstep(0.0f, 0.5f, std::min(v, 1 - v)));
      }
    s.save("ife_band.tga", band);
  }
  IfeLayer band = layer("ife_band.tga", "band", 2);
  band.keys = {at(160, 512, 0, 1024, 440, 0), at(190, 512, 0, 1024, 440, 255),
               at(960, 512, 0, 1024, 440, 255), at(990, 512, 0, 1024, 440, 0)};
  in.layers.push_back(band);
  const auto lines = source_lines(s.src.text_dir + "/credits.txt");
  const int start = 180, span = 160;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto bar = lines[i].find('|');
    if (bar == std::string::npos) fail("credits.txt: a line without '|': " + lines[i]);
    const std::string role = lines[i].substr(0, bar), name = lines[i].substr(bar + 1);
    const Pic r = s.text("ife_credit" + std::to_string(i) + "r.tga", role, s.bold, 36, 5, 0.8f);
    const Pic n = s.text("ife_credit" + std::to_string(i) + "n.tga", name, s.bold, 54, 2, 0.8f);
    const int t0 = start + static_cast<int>(i) * span;
    in.layers.push_back(card(r, "role " + role, 512, 134, t0, t0 + 30, t0 + span - 40, t0 + span - 10,
                             255, 196, 110, 0, 4));
    in.layers.push_back(card(n, "name " + name, 512, 80, t0 + 10, t0 + 40, t0 + span - 40, t0 + span - 10,
                             255, 255, 255, 0, 4));
  }
  return in;
}

// Part 6 (time = ms / 66, 0..653).
IfeInterface make_ongyi(Studio& s) {
  IfeInterface in;
  in.comment = "ongyi: part 6, deep night";
  const Pic part = s.text("ife_part6.tga", s.caption("part6"), s.bold, 46, 6, 0.9f);
  const Pic a = s.text("ife_part6a.tga", s.caption("part6a"), s.bold, 80, 8);
  const Pic b = s.text("ife_part6b.tga", s.caption("part6b"), s.regular, 40, 3, 0.9f);
  // Soft dark bands behind the type keep it clear of the crystals.
  const Pic band{"ife_band.tga", 1024, 190};
  in.layers.push_back(card(band, "band behind the part", 512, 110, 30, 70, 180, 220, 0, 0, 0));
  in.layers.push_back(card(part, "part", 200, 110, 30, 70, 180, 220, 200, 220, 255, 12, 0));
  in.layers.push_back(card(band, "band behind deep night", 512, 426, 80, 140, 240, 300, 0, 0, 0, 0, 12));
  in.layers.push_back(card(a, "deep night", 512, 420, 80, 140, 240, 300, 190, 210, 255, 0, 12));
  in.layers.push_back(card(band, "band behind the nightjar", 512, 180, 340, 390, 520, 570, 0, 0, 0, 0, 8, 1.2f));
  in.layers.push_back(card(b, "the nightjar", 512, 180, 340, 390, 520, 570, 220, 225, 255, 0, 8));
  return in;
}

// Part 7 (time = ms / 60, 0..983): the figure fills the left 60%, the
// greetings the right.
IfeInterface make_greets(Studio& s) {
  IfeInterface in;
  in.comment = "greets: part 7, greetings beside the dancer";
  // A dim stage: a pool of light on the floor where the dancer stands and a
  // panel behind the greetings. Two small quads rather than one over the
  // whole screen: every pixel of an overlay costs a software renderer.
  {  // the pool: broad and flat, so little of its quad is spent on black
    Image pool(64, 64, 3);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1;
        const float v = 1 - smoothstep(0.15f, 1.0f, std::sqrt(dx * dx + dy * dy));
        pool.set(x, y, v, v, v);
      }
    s.save("ife_pool.tga", pool);
  }
  {  // the panel: violet haze with a seam of light down its left edge; every
     // edge the same black, so the stretched picture never shows the opposite one
    Image panel(32, 128, 3);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 32; ++x) {
        const float u = (x + 0.5f) / 32, v = (y + 0.5f) / 128;
        const float body = smoothstep(0.0f, 0.25f, u) * smoothstep(0.0f, 0.12f, v) * smoothstep(0.0f, 0.12f, 1 - v);
        const float seam = std::exp(-std::pow((u - 0.1f) / 0.035f, 2.0f)) * smoothstep(0.05f, 0.3f, v) *
                           smoothstep(0.05f, 0.3f, 1 - v);
        const float haze = body * (0.55f + 0.45f * v);
        panel.set(x, y, 0.13f * haze + 0.35f * seam, 0.09f * haze + 0.25f * seam, 0.30f * haze + 0.6f * seam);
      }
    s.save("ife_panel.tga", panel);
  }
  // Both rise in the first bars, then breathe with the bars (a bar is 32.8 units).
  auto breathing = [](const std::string& texture, const std::string& label, float x, float y, float w, float h,
                      V3 colour) {
    IfeLayer l = layer(texture, label, 1);
    const float bar = 1967.2f / 60.0f;
    l.keys.push_back(at(0, x, y, w, h, 255, 0, 0, 0));
    for (int b = 2; b <= 30; ++b) {
      const float level = b < 4 ? 0.6f + 0.12f * b : ((b % 2 == 0) ? 1.0f : 0.8f);
      l.keys.push_back(at(static_cast<int>(std::lround(b * bar)), x, y, w, h, 255, colour.x * level,
                          colour.y * level, colour.z * level, 0, 1));
    }
    return l;
  };
  in.layers.push_back(breathing("ife_pool.tga", "pool of light", 307, 150, 660, 300, {90, 52, 180}));
  in.layers.push_back(breathing("ife_panel.tga", "panel", 826, 384, 372, 660, {255, 255, 255}));
  const Pic head = s.text("ife_greets.tga", s.caption("greets"), s.bold, 52, 6);
  in.layers.push_back(card(head, "greetings", 800, 660, 20, 60, 920, 960, 255, 210, 140, 0, 0));
  const auto lines = source_lines(s.src.text_dir + "/greets.txt");
  const int start = 70;
  const int span = (880 - start) / static_cast<int>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Pic g = s.text("ife_greet" + std::to_string(i) + ".tga", lines[i], s.regular, 34, 1);
    const int t0 = start + static_cast<int>(i) * span;
    const float y = 520 - static_cast<float>(i % 4) * 95;
    const int t3 = std::min(t0 + span * 3, 975);
    in.layers.push_back(card(g, "greet " + lines[i], 800, y, t0, t0 + 25, t3 - 30, t3, 220, 230, 255, 0, 14));
  }
  return in;
}

// Part 8 (time = ms / 59, 0..305): dawn, full-screen layers, the end.
IfeInterface make_vovege(Studio& s) {
  IfeInterface in;
  in.comment = "vovege: part 8, dawn and the end (full-screen layers)";
  {  // the dawn sky, night blue at the top to rose at the horizon
    Image sky(64, 256, 3);
    for (int y = 0; y < 256; ++y) {
      const float v = y / 255.0f;  // 0 at the top
      const V3 top{0.03f, 0.04f, 0.16f}, mid{0.30f, 0.22f, 0.45f}, low{0.95f, 0.55f, 0.35f};
      const V3 c = v < 0.6f ? lerp(top, mid, v / 0.6f) : lerp(mid, low, (v - 0.6f) / 0.4f);
      for (int x = 0; x < 64; ++x) sky.set(x, y, c.x, c.y, c.z);
    }
    s.save("ife_dawnsky.tga", sky);
  }
  {  // wisps of cloud, white with alpha, thinning out towards every edge so
     // that neither the quad's edges nor the wrapped picture show
    Image cloud(256, 256, 4);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const float n = fbm(x / 64.0f, y / 24.0f, 4, 5, 71u);
        const float u = (x + 0.5f) / 256, v = (y + 0.5f) / 256;
        const float window = smoothstep(0.0f, 0.3f, std::min(u, 1 - u)) * smoothstep(0.0f, 0.2f, std::min(v, 1 - v));
        const float a = smoothstep(0.45f, 0.75f, n) * window;
        cloud.set(x, y, 1, 0.85f, 0.8f, a * 0.8f);
      }
    s.save("ife_clouds.tga", cloud);
  }
  // The sun stays below white in every channel once added to the sky, so
  // that it keeps its colour while the picture fades to black.
  s.save("ife_sun.tga", glow_sprite(256, 0.8f, 0.55f, 0.3f, 0.25f));
  const Pic end = s.text("ife_theend.tga", s.caption("theend"), s.bold, 120, 6, 0.5f);
  const Pic closing = s.text("ife_closing.tga", s.caption("closing"), s.regular, 32, 4, 0.6f);

  // Opaque: it fades in by its colour over the black screen.
  IfeLayer sky = layer("ife_dawnsky.tga", "sky", 0);
  // A little larger than the screen: its top and bottom rows, which the
  // filter would blend with each other, stay off the screen.
  // Every layer fades to black by its own colour from 250 to 296 (14.75 to
  // 17.5 s): darkening the finished picture instead would keep the hue of
  // whatever had clipped to full red and turn the sun's centre green.
  sky.keys = {at(0, 512, 384, 1044, 800, 255, 0, 0, 0), at(60, 512, 390, 1044, 820, 255, 255, 255, 255, 0, 1),
              at(250, 512, 414, 1088, 882, 255), at(296, 512, 420, 1100, 900, 255, 0, 0, 0),
              at(305, 512, 420, 1100, 900, 255, 0, 0, 0)};
  in.layers.push_back(sky);
  IfeLayer sun = layer("ife_sun.tga", "sun", 1);
  sun.keys = {at(0, 640, 40, 380, 380, 255, 0, 0, 0, 0, 1), at(150, 640, 140, 560, 560, 255, 255, 200, 150, 0, 0),
              at(250, 640, 180, 600, 600, 255, 255, 215, 170), at(296, 640, 196, 616, 616, 255, 0, 0, 0)};
  in.layers.push_back(sun);
  for (int c = 0; c < 2; ++c) {
    IfeLayer cl = layer("ife_clouds.tga", "clouds " + std::to_string(c + 1), 2);
    const float y = 200 + c * 160.0f, dx = 120.0f + c * 60;
    const float tint = 1.0f - c * 0.2f;
    cl.keys = {at(0, 512 - dx, y, 1500, 420, 0, 255, 190 * tint, 170 * tint),
               at(80, 512 - dx * 0.5f, y, 1500, 420, 150 - c * 30.0f, 255, 190 * tint, 170 * tint),
               at(250, 512 + dx * 0.6f, y + 15, 1500, 420, 165 - c * 30.0f, 255, 215 * tint, 195 * tint),
               at(296, 512 + dx * 0.9f, y + 19, 1500, 420, 0, 255, 220 * tint, 200 * tint)};
    in.layers.push_back(cl);
  }
  // The type stands in the clear sky above the sun.
  in.layers.push_back(card(end, "the end", 512, 560, 100, 150, 270, 296, 255, 250, 240, 0, 10));
  in.layers.push_back(card(closing, "closing", 512, 470, 140, 180, 270, 296, 255, 240, 225, 0, 6));
  return in;
}

}  // namespace

namespace {

bool invisible(const IfeLayer& l, const IfeKey& k) {
  return k.w == 0 || k.h == 0 || (l.blend == 2 && k.a == 0) || (l.blend == 1 && k.r + k.g + k.b == 0);
}

// A layer is drawn every frame, even while it shows nothing, and a full-screen
// quad costs a software renderer dearly: while a layer is invisible before its
// first key or after its last, it shrinks to nothing.
void shrink_when_hidden(IfeLayer& l) {
  if (l.keys.empty()) return;
  const IfeKey first = l.keys.front(), last = l.keys.back();
  if (invisible(l, first) && first.w > 0 && first.time > 0) {
    IfeKey k = first;
    k.time = first.time - 1;
    k.w = k.h = 0;
    k.interp = 0;
    l.keys.insert(l.keys.begin(), k);
  }
  if (invisible(l, last) && last.w > 0) {
    IfeKey k = last;
    k.time = last.time + 1;
    k.w = k.h = 0;
    l.keys.push_back(k);
  }
}

}  // namespace

std::string ife_text(const IfeInterface& iface) {
  std::ostringstream s;
  s << "# " << iface.comment << "\n";
  s << "# made by nightjar-content; layers: texture, path, label, keys, blend, then\n";
  s << "# TIME X Y INTERPOLATION ANGLE WIDTH HEIGHT R G B A per key\n";
  s << iface.layers.size() << "\n";
  int keys = 0;
  for (const auto& l : iface.layers) keys += static_cast<int>(l.keys.size());
  s << keys << "\n";
  for (const auto& l : iface.layers) {
    if (l.keys.empty()) fail("layer without keys: " + l.label);
    for (size_t k = 1; k < l.keys.size(); ++k)
      if (l.keys[k].time <= l.keys[k - 1].time)
        fail("layer " + l.label + ": key times must increase (" + std::to_string(l.keys[k].time) + ")");
    s << "# layer: " << l.label << "\n";
    s << l.texture << "\n" << "Textures" << "\n" << l.label << "\n" << l.keys.size() << "\n" << l.blend << "\n";
    for (const auto& k : l.keys) s << key_line(k) << "\n";
  }
  return s.str();
}

void make_interfaces(const InterfaceSources& sources) {
  Studio s;
  s.src = sources;
  s.light = load_font(sources.font_dir + "/DejaVuSans-ExtraLight.ttf");
  s.regular = load_font(sources.font_dir + "/DejaVuSans.ttf");
  s.bold = load_font(sources.font_dir + "/DejaVuSans-Bold.ttf");
  for (const auto& line : source_lines(sources.text_dir + "/captions.txt")) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) fail("captions.txt: a line without '|': " + line);
    s.captions[line.substr(0, bar)] = line.substr(bar + 1);
  }
  const std::map<std::string, IfeInterface> all = {
      {"korok", make_korok(s)},       {"fadein", make_fadein()},       {"fadeout", make_fadeout()},
      {"halottneni", make_halottneni(s)}, {"cim", make_cim(s)},        {"test2", make_test2(s)},
      {"credits3", make_credits3(s)}, {"ongyi", make_ongyi(s)},        {"greets", make_greets(s)},
      {"vovege", make_vovege(s)}};
  for (auto [name, iface] : all) {
    for (auto& l : iface.layers) shrink_when_hidden(l);
    write_text(sources.root + "/Interfaces/" + name + ".ife", ife_text(iface));
  }
}

}  // namespace content
