// The two "high poly" scenes: the music studio with the playing keyboard
// (part 5 and the synthesiser mode) and the crystal field of part 6.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image.h"
#include "keyboard.h"
#include "scene_kit.h"
#include "scenes.h"
#include "textures.h"

namespace content {

namespace {

// ---- the studio ------------------------------------------------------------

constexpr float KEY_PITCH = 22.0f;      // white key spacing
constexpr float WHITE_LEN = 150.0f;
constexpr float BLACK_LEN = 95.0f;
constexpr float KEY_TOP_Z = 100.0f;     // white key tops; hinges lie on this line
constexpr int WHITE_KEYS = 29;

Image wood_texture(int size) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int plank = x / (size / 4);
      const float n = fbm(x * 2.0f / size + plank * 3.1f, y * 16.0f / size, 32, 4, 600u + plank);
      const float grain = 0.5f + 0.5f * std::sin((y * 0.18f + n * 14.0f));
      const float seam = (x % (size / 4)) < 2 ? 0.5f : 1.0f;
      const float v = (0.55f + 0.25f * grain + 0.2f * n) * seam;
      img.set(x, y, v * 0.78f, v * 0.52f, v * 0.32f);
    }
  return img;
}

Image foam_texture(int size) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int cell = size / 4;
      const bool across = ((x / cell) + (y / cell)) % 2 == 0;
      const float t = static_cast<float>(across ? x % cell : y % cell) / cell;
      const float ridge = 0.55f + 0.45f * std::fabs(std::sin(t * PI * 3));
      const float n = fbm(x * 16.0f / size, y * 16.0f / size, 16, 3, 700u);
      const float v = ridge * (0.8f + 0.2f * n);
      img.set(x, y, v * 0.75f, v * 0.78f, v * 0.9f);
    }
  return img;
}

Image screen_texture(int w, int h) {
  Image img(w, h, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = x / static_cast<float>(w), v = y / static_cast<float>(h);
      V3 c{0.02f, 0.05f, 0.08f};
      if ((x % 16) == 0 || (y % 16) == 0) c = c + V3{0.03f, 0.08f, 0.1f};
      // two waveforms and a row of meters
      const float wave1 = 0.35f + 0.12f * std::sin(u * 40) * std::sin(u * 7 + 1);
      const float wave2 = 0.62f + 0.08f * std::sin(u * 90) * std::cos(u * 11);
      c = c + V3{0.2f, 0.9f, 1.0f} * std::exp(-std::pow((v - wave1) * h / 2.0f, 2.0f));
      c = c + V3{1.0f, 0.6f, 0.2f} * std::exp(-std::pow((v - wave2) * h / 2.0f, 2.0f));
      if (v > 0.8f && v < 0.92f) {
        const int bar = static_cast<int>(u * 24);
        const float level = 0.3f + 0.6f * std::fabs(std::sin(bar * 1.7f));
        if (std::fmod(u * 24, 1.0f) < 0.7f && u * 24 - bar < 1 && (bar + 0.5f) / 24 < 1 &&
            u < level + 0.02f * bar)
          c = c + (bar > 18 ? V3{1, 0.3f, 0.2f} : V3{0.3f, 1, 0.4f}) * 0.8f;
      }
      img.set(x, y, c.x, c.y, c.z);
    }
  return img;
}

MaterialDef lit(const std::string& name, V3 colour, float spec = 0.2f, int shine = 20,
                const std::string& texture = "") {
  MaterialDef m;
  m.name = name;
  m.texture = texture;
  m.ambient = colour * 0.45f;
  m.diffuse = colour;
  m.specular = {spec, spec, spec};
  m.shine = shine;
  return m;
}

MaterialDef glow(const std::string& name, const std::string& texture = "") {
  MaterialDef m = unlit(name, texture);
  return m;
}

// Key bodies, modelled round their hinge: the origin is the top of the key's
// back end; the key reaches forward along -Y.
Mesh white_key() {
  Mesh k = box({-KEY_PITCH / 2 + 0.6f, -WHITE_LEN, -18}, {KEY_PITCH / 2 - 0.6f, 0, 0}, 0.02f, false);
  return k;
}
Mesh black_key() {
  Mesh k = box({-6.5f, -BLACK_LEN, 1.0f}, {6.5f, 0, 14}, 0.02f, false);
  // a slight slope on the front of the top
  for (auto& p : k.pos)
    if (p.y < -BLACK_LEN + 1 && p.z > 10) p.y += 4;
  return k;
}

// Position of the hinge of note NOTE on the keyboard (x along the keys).
V3 hinge_of(int note) {
  int whites_before = 0;
  for (int n = KEY_LOW_NOTE; n < note; ++n)
    if (!is_black_note(n)) ++whites_before;
  const float left = -KEY_PITCH * WHITE_KEYS / 2;
  if (!is_black_note(note)) return {left + KEY_PITCH * (whites_before + 0.5f), 0, KEY_TOP_Z};
  return {left + KEY_PITCH * whites_before, 0, KEY_TOP_Z};
}

// A knob: eight sides and a top (its bottom always rests on a panel), with a
// pointer line across the top. Knobs are the most numerous objects of the
// studio, so they stay lean.
Mesh knob(float r, float h) {
  Mesh k = prism(8, r, r * 0.85f, 0, h, false, false);
  const float top = r * 0.85f;
  const int32_t c = k.add_vertex({0, 0, h}, {0, 0, 1});
  for (int i = 0; i < 8; ++i) k.add_vertex({top * std::cos(i * PI / 4), top * std::sin(i * PI / 4), h}, {0, 0, 1});
  for (int i = 0; i < 8; ++i) k.add_tri(c, c + 1 + i, c + 1 + (i + 1) % 8);
  const int32_t m = k.add_vertex({-0.7f, -top, h + 0.3f}, {0, 0, 1});
  k.add_vertex({0.7f, -top, h + 0.3f}, {0, 0, 1});
  k.add_vertex({0.7f, -top * 0.2f, h + 0.3f}, {0, 0, 1});
  k.add_vertex({-0.7f, -top * 0.2f, h + 0.3f}, {0, 0, 1});
  k.add_tri(m, m + 1, m + 2);
  k.add_tri(m, m + 2, m + 3);
  return k;
}

}  // namespace

SceneDef make_studio(const std::string& root) {
  save_texture(root, "st_wood.tga", wood_texture(256));
  save_texture(root, "st_foam.tga", foam_texture(128));
  save_texture(root, "st_screen.tga", screen_texture(256, 128));
  save_texture(root, "st_metal.tga", detail_texture(128, 0.25f, 808u, 0.95f, 0.97f, 1.0f));
  SceneDef s;
  s.name = "studio_test4";
  s.frames = 1004;
  s.fov = 0.8f;
  s.near = 5;
  s.far = 8000;

  const int m_floor = s.material(lit("floor", {0.8f, 0.7f, 0.6f}, 0.25f, 20, "st_wood.tga"));
  s.materials[m_floor].utile = 1;
  const int m_wall = s.material(lit("foam", {0.35f, 0.36f, 0.45f}, 0.0f, 1, "st_foam.tga"));
  const int m_foam_accent = s.material(lit("foam accent", {0.45f, 0.22f, 0.30f}, 0.0f, 1, "st_foam.tga"));
  const int m_case = s.material(lit("case", {0.16f, 0.16f, 0.19f}, 0.5f, 40, "st_metal.tga"));
  const int m_panel = s.material(lit("panel", {0.55f, 0.56f, 0.6f}, 0.6f, 50, "st_metal.tga"));
  const int m_knob = s.material(lit("knob", {0.08f, 0.08f, 0.09f}, 0.7f, 60));
  const int m_knob_red = s.material(lit("knob red", {0.7f, 0.12f, 0.1f}, 0.7f, 60));
  const int m_screen = s.material(glow("screen", "st_screen.tga"));
  const int m_led_green = s.material(glow("led green"));
  const int m_led_amber = s.material(glow("led amber"));
  const int m_speaker = s.material(lit("speaker", {0.12f, 0.12f, 0.13f}, 0.3f, 20));
  const int m_cone = s.material(lit("cone", {0.05f, 0.05f, 0.05f}, 0.8f, 80));
  const int m_wood = s.material(lit("desk", {0.55f, 0.38f, 0.25f}, 0.3f, 30, "st_wood.tga"));
  const int m_steel = s.material(lit("steel", {0.5f, 0.5f, 0.55f}, 0.9f, 90));
  const int m_lamp = s.material(glow("lamp"));
  const int m_fader = s.material(lit("fader", {0.85f, 0.85f, 0.8f}, 0.5f, 40));
  while (s.materials.size() < static_cast<size_t>(MAT_WHITE_UP))
    s.material(lit("spare " + std::to_string(s.materials.size()), {0.5f, 0.5f, 0.5f}));
  {
    MaterialDef w = lit("key white", {0.92f, 0.9f, 0.84f}, 0.5f, 30);
    w.ambient = {0.45f, 0.44f, 0.42f};
    MaterialDef b = lit("key black", {0.05f, 0.05f, 0.06f}, 0.7f, 60);
    MaterialDef bd = lit("key black down", {1.0f, 0.45f, 0.1f}, 0.6f, 40);
    bd.ambient = {0.7f, 0.3f, 0.05f};
    MaterialDef wd = lit("key white down", {1.0f, 0.66f, 0.3f}, 0.5f, 30);
    wd.ambient = {0.85f, 0.5f, 0.2f};
    s.material(w);   // 39
    s.material(b);   // 40
    s.material(bd);  // 41
    s.material(wd);  // 42
  }

  auto add = [&](const std::string& name, Mesh m, int mat) -> ObjectDef& {
    ObjectDef& o = s.object(name, std::move(m), mat);
    o.texcoords = !s.materials[mat].texture.empty();
    return o;
  };
  auto add_glow = [&](const std::string& name, Mesh m, int mat, V3 colour) -> ObjectDef& {
    paint(m, colour);
    ObjectDef& o = add(name, std::move(m), mat);
    o.vertex_colours = true;
    return o;
  };

  // The room.
  {
    Mesh floor = grid(-1600, -1600, 1600, 900, 0, 16, 12, 1.0f / 300.0f);
    add("floor", floor, m_floor);
    Mesh back = grid(-1600, 0, 1600, 700, 0, 16, 6, 1.0f / 150.0f);
    rotate_x(back, PI / 2);
    translate(back, {0, 900, 0});
    add("back wall", back, m_wall);
    // The side walls face into the room and run from the front of the
    // floor to the back wall; a ceiling closes the room above the lamps.
    Mesh left = grid(-1600, 0, 900, 700, 0, 12, 6, 1.0f / 150.0f);
    rotate_x(left, PI / 2);
    rotate_z(left, PI / 2);
    translate(left, {-1600, 0, 0});
    add("left wall", left, m_wall);
    Mesh right = grid(-900, 0, 1600, 700, 0, 12, 6, 1.0f / 150.0f);
    rotate_x(right, PI / 2);
    rotate_z(right, -PI / 2);
    translate(right, {1600, 0, 0});
    add("right wall", right, m_wall);
    Mesh ceiling = grid(-1600, -900, 1600, 1600, 0, 8, 6, 1.0f / 150.0f);
    rotate_x(ceiling, PI);
    translate(ceiling, {0, 0, 700});
    add("ceiling", ceiling, m_wall);
  }
  // The keyboard's body: base, cheeks, back panel with display and knobs.
  const float kb_half = KEY_PITCH * WHITE_KEYS / 2;
  add("keyboard base", box({-kb_half - 30, -WHITE_LEN - 12, 70}, {kb_half + 30, 72, 81}), m_case);
  add("cheek left", box({-kb_half - 30, -WHITE_LEN - 12, 81}, {-kb_half - 2, 72, 114}), m_case);
  add("cheek right", box({kb_half + 2, -WHITE_LEN - 12, 81}, {kb_half + 30, 72, 114}), m_case);
  add("back panel", box({-kb_half - 2, 2, 81}, {kb_half + 2, 72, 122}), m_panel);
  {
    Mesh d = box({-70, 14, 122}, {70, 58, 124}, 1.0f / 140.0f, false);
    for (size_t v = 0; v < d.uv.size(); ++v) d.uv[v] = {(d.pos[v].x + 70) / 140.0f, (d.pos[v].y - 14) / 44.0f};
    add_glow("display", d, m_screen, {1, 1, 1});
  }
  add("stand leg left", box({-kb_half + 20, -60, 0}, {-kb_half + 40, 20, 70}), m_steel);
  add("stand leg right", box({kb_half - 40, -60, 0}, {kb_half - 20, 20, 70}), m_steel);
  add("stand bar", box({-kb_half + 20, -30, 30}, {kb_half - 20, -18, 40}), m_steel);
  for (int row = 0; row < 2; ++row)
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < 7; ++k) {
        const float x = (side == 0 ? -kb_half + 20 : 95) + k * 32.0f;
        Mesh kn = knob(7, 8);
        translate(kn, {x, 24.0f + row * 28, 122});
        add("panel knob " + std::to_string(row * 14 + side * 7 + k), kn, (k == 3 && row == 0) ? m_knob_red : m_knob);
      }
  // The desk behind the keyboard with the monitor, speakers and mixer.
  add("desk top", box({-700, 110, 92}, {700, 330, 100}), m_wood);
  for (int l = 0; l < 4; ++l) {
    const float x = l % 2 == 0 ? -680.0f : 660.0f, y = l < 2 ? 115.0f : 305.0f;
    add("desk leg " + std::to_string(l), box({x, y, 0}, {x + 20, y + 20, 92}), m_steel);
  }
  add("monitor stand", box({-15, 260, 100}, {15, 280, 170}), m_steel);
  add("monitor frame", box({-150, 250, 150}, {150, 262, 320}), m_case);
  {
    Mesh scr = grid(-140, 0, 140, 160, 0, 1, 1, 0);
    for (size_t v = 0; v < scr.uv.size(); ++v) scr.uv[v] = {(scr.pos[v].x + 140) / 280.0f, 1 - scr.pos[v].y / 160.0f};
    rotate_x(scr, PI / 2);
    translate(scr, {0, 249, 155});
    add_glow("monitor screen", scr, m_screen, {1, 1, 1}).cull = false;
  }
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -520.0f : 520.0f;
    const std::string tag = side == 0 ? " left" : " right";
    Mesh stand = prism(6, 14, 14, 100, 150, false);
    translate(stand, {x, 220, 0});
    add("speaker stand" + tag, stand, m_steel);
    Mesh cab = box({-70, -60, 0}, {70, 60, 220});
    translate(cab, {x, 220, 150});
    add("speaker" + tag, cab, m_speaker);
    Mesh woofer = prism(16, 48, 30, 0, 6, false);
    rotate_x(woofer, PI / 2);
    translate(woofer, {x, 159, 215});
    add("woofer" + tag, woofer, m_cone);
    Mesh tweeter = prism(12, 16, 8, 0, 5, false);
    rotate_x(tweeter, PI / 2);
    translate(tweeter, {x, 159, 318});
    add("tweeter" + tag, tweeter, m_cone);
  }
  add("mixer", box({260, 130, 100}, {480, 240, 110}), m_panel);
  for (int ch = 0; ch < 12; ++ch) {
    const float x = 270 + ch * 17.5f;
    add("fader " + std::to_string(ch), box({x, 140.0f + (ch * 7 % 30), 110}, {x + 9, 150.0f + (ch * 7 % 30), 118}), m_fader);
    Mesh k1 = knob(5, 5);
    translate(k1, {x + 4.5f, 200, 110});
    add("mixer knob a" + std::to_string(ch), k1, ch % 4 == 0 ? m_knob_red : m_knob);
    Mesh k2 = knob(5, 5);
    translate(k2, {x + 4.5f, 222, 110});
    add("mixer knob b" + std::to_string(ch), k2, m_knob);
  }
  // Two racks of synthesiser modules at the sides.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -900.0f : 900.0f;
    const std::string tag = side == 0 ? "L" : "R";
    add("rack " + tag, box({x - 90, 80, 0}, {x + 90, 280, 420}), m_case);
    for (int mod = 0; mod < 6; ++mod) {
      const float z = 40 + mod * 62.0f;
      add("module " + tag + std::to_string(mod), box({x - 84, 74, z}, {x + 84, 80, z + 56}), m_panel);
      for (int k = 0; k < 8; ++k) {
        Mesh kn = knob(6, 7);
        rotate_x(kn, PI / 2);
        translate(kn, {x - 70 + k * 20.0f, 74, z + 36});
        add("rack knob " + tag + std::to_string(mod * 8 + k), kn, (k + mod) % 5 == 0 ? m_knob_red : m_knob);
      }
      Mesh leds;
      for (int l = 0; l < 8; ++l) leds.append(box({x - 72 + l * 20.0f, 72, z + 10}, {x - 66 + l * 20.0f, 74, z + 16}));
      add_glow("leds " + tag + std::to_string(mod), leds, (mod + side) % 2 == 0 ? m_led_green : m_led_amber,
               (mod + side) % 2 == 0 ? V3{0.3f, 1.0f, 0.4f} : V3{1.0f, 0.65f, 0.15f});
    }
  }
  // Lamps hanging over the keyboard.
  for (int l = 0; l < 2; ++l) {
    Mesh lamp = prism(16, 60, 20, 0, 30, false);
    rotate_x(lamp, PI);
    translate(lamp, {l == 0 ? -300.0f : 300.0f, -60, 640});
    add_glow("lamp " + std::to_string(l), lamp, m_lamp, {1.0f, 0.9f, 0.7f});
  }
  // Foam panels on the walls until the studio has its 294 objects.
  {
    int k = 0;
    auto panel = [&](V3 at, bool on_back, int mat) {
      Mesh p = on_back ? box({-70, -12, -70}, {70, 0, 70}, 1.0f / 140.0f) : box({0, -70, -70}, {12, 70, 70}, 1.0f / 140.0f);
      translate(p, at);
      add("foam " + std::to_string(k++), p, mat);
    };
    for (int row = 0; row < 3 && s.objects.size() < static_cast<size_t>(FIRST_KEY_OBJECT); ++row)
      for (int col = 0; col < 12 && s.objects.size() < static_cast<size_t>(FIRST_KEY_OBJECT); ++col)
        panel({-1210 + col * 220.0f, 899, 180 + row * 170.0f}, true, (row + col) % 5 == 0 ? m_foam_accent : m_wall);
    for (int side = 0; side < 2; ++side)
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 10 && s.objects.size() < static_cast<size_t>(FIRST_KEY_OBJECT); ++col) {
          const float x = side == 0 ? -1599.0f : 1587.0f;
          panel({x, -1400 + col * 220.0f, 180 + row * 170.0f}, false, (row + col) % 4 == 0 ? m_foam_accent : m_wall);
        }
    while (s.objects.size() < static_cast<size_t>(FIRST_KEY_OBJECT)) {
      Mesh p = box({-25, -25, 0}, {25, 25, 4});
      translate(p, {-1000 + static_cast<float>(k % 10) * 60, -1200, 0.0f});
      add("floor tile " + std::to_string(k++), p, m_case);
    }
  }
  if (s.objects.size() != static_cast<size_t>(FIRST_KEY_OBJECT)) fail("studio: too many objects before the keys");
  // Objects 294-342: the keys, in the order of the keyboard table.
  s.objects.resize(STUDIO_OBJECTS);
  for (int i = 0; i < KEY_COUNT; ++i) {
    const int note = KEY_LOW_NOTE + i;
    const bool black = is_black_note(note);
    ObjectDef& o = s.objects[GOMB[i]];
    o.name = "key " + std::to_string(note);
    o.mesh = black ? black_key() : white_key();
    o.material = black ? MAT_BLACK_UP : MAT_WHITE_UP;
    o.pos = hinge_of(note);
    o.track = {{0, o.pos}};
  }
  for (int i = FIRST_KEY_OBJECT; i < STUDIO_OBJECTS; ++i)
    if (s.objects[i].mesh.pos.empty()) fail("studio: object " + std::to_string(i) + " is not a key");

  // Sparkles rising behind the keyboard, dust under the lamps.
  {
    ObjectDef& o = *std::find_if(s.objects.begin(), s.objects.end(), [](const ObjectDef& d) { return d.name == "display"; });
    o.pos = {0, 36, 126};
    o.emitter = {
        .enabled = true,
        .velocity = {0, 0.1f, 0.7f},
        .velocity_spread = {2.4f, 0.4f, 0.5f},
        .colour = {0.35f, 0.8f, 1.0f},
        .colour_spread = {0.3f, 0.3f, 0.1f},
        .delta_power = 0.01f,
        .per_call = 2,
        .size = 2.2f
    };
  }
  for (int l = 0; l < 2; ++l) {
    ObjectDef* lamp = nullptr;
    for (auto& o : s.objects)
      if (o.name == "lamp " + std::to_string(l)) lamp = &o;
    lamp->pos = {l == 0 ? -300.0f : 300.0f, -60, 600};
    lamp->emitter = {
        .enabled = true,
        .velocity = {0, 0, -0.5f},
        .velocity_spread = {1.0f, 1.0f, 0.4f},
        .colour = {0.35f, 0.3f, 0.22f},
        .colour_spread = {0.1f, 0.1f, 0.1f},
        .delta_power = 0.008f,
        .per_call = 1,
        .size = 2.0f
    };
  }

  s.lights[0] = {"key light", true, {200, -900, 900}, {0.12f, 0.11f, 0.1f}, {1.0f, 0.9f, 0.78f}, {1, 0.95f, 0.9f}, {}};
  s.lights[1] = {"rim", true, {-800, 800, 600}, {0.02f, 0.02f, 0.04f}, {0.3f, 0.4f, 0.85f}, {0.5f, 0.6f, 1.0f}, {}};
  s.lights[2] = {"accent", true, {1200, -300, 250}, {0, 0, 0}, {0.45f, 0.2f, 0.4f}, {0.5f, 0.3f, 0.5f}, {}};

  // The camera: the room, then the whole keyboard (held round frame 330),
  // along the keys, from above, and out again.
  const struct { int f; V3 pos, target; } shots[] = {
      {0, {-1000, -1150, 620}, {0, 80, 150}},
      {120, {-650, -1000, 520}, {0, 40, 140}},
      {230, {-220, -820, 480}, {0, -40, 110}},
      {300, {-40, -720, 460}, {0, -70, 100}},
      {330, {0, -700, 455}, {0, -70, 100}},
      {360, {40, -690, 450}, {0, -70, 100}},
      {460, {-330, -420, 270}, {-170, -70, 100}},
      {570, {-40, -400, 250}, {60, -70, 100}},
      {660, {320, -420, 270}, {180, -70, 100}},
      {760, {60, -300, 620}, {0, -70, 100}},
      {870, {780, -520, 320}, {0, -20, 130}},
      {1003, {120, -1250, 560}, {0, 0, 160}},
  };
  for (const auto& shot : shots) {
    s.cam_pos.push_back({shot.f, shot.pos});
    s.cam_target.push_back({shot.f, shot.target});
  }
  return s;
}

// ---- part 6: the crystal field ---------------------------------------------

namespace {

float path6(float x) { return 220.0f * std::sin(x / 900.0f); }

Mesh crystal(Rng& rng) {
  const float r = rng.range(10, 32), h = rng.range(90, 380);
  Mesh c = prism(6, r, r * 0.9f, -20, h, false, false);
  Mesh tip = prism(6, r * 0.9f, 0, h, h + r * rng.range(1.2f, 2.4f), false, false);
  c.append(tip);
  rotate_z(c, rng.range(0, PI));
  rotate_x(c, rng.range(-0.4f, 0.4f));
  rotate_y(c, rng.range(-0.4f, 0.4f));
  return c;
}

}  // namespace

SceneDef make_ongyi1(const std::string& root) {
  save_texture(root, "on_ground.tga", detail_texture(128, 0.7f, 919u, 0.8f, 0.85f, 1.0f));
  save_texture(root, "on_env.tga", [] {
    Image img(128, 128, 3);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const float u = (x + 0.5f) / 64 - 1, v = (y + 0.5f) / 64 - 1;
        const float r2 = u * u + v * v;
        if (r2 > 1) continue;
        const float s = std::exp(-((u - 0.3f) * (u - 0.3f) + (v - 0.4f) * (v - 0.4f)) * 12.0f);
        const float band = 0.5f + 0.5f * std::sin(v * 9 + u * 3);
        img.set(x, y, 0.15f * band + 0.6f * s, 0.1f + 0.2f * band * (1 - v) * 0.5f + 0.5f * s, 0.35f * band + 0.6f * s);
      }
    return img;
  }());
  SceneDef s;
  s.name = "ongyi1";
  s.frames = 608;
  s.fov = 0.9f;
  s.near = 60;
  s.far = 12000;

  MaterialDef ground = lit("ground", {0.25f, 0.25f, 0.35f}, 0.1f, 8, "on_ground.tga");
  ground.magtype = 1;  // low-contrast detail: bilinear is enough and far cheaper
  const int m_ground = s.material(ground);
  s.materials[m_ground].utile = 1;
  const V3 hues[4] = {{0.55f, 0.35f, 0.95f}, {0.3f, 0.8f, 0.9f}, {0.9f, 0.4f, 0.7f}, {0.6f, 0.7f, 1.0f}};
  int m_crystal[4];
  for (int i = 0; i < 4; ++i) {
    MaterialDef m = lit("crystal " + std::to_string(i), hues[i] * 0.7f, 1.0f, 70);
    m.ambient = hues[i] * 0.18f;
    if (i == 0) m.env_texture = "on_env.tga";
    m_crystal[i] = s.material(m);
  }
  const int m_arch = s.material(lit("arch", {0.6f, 0.55f, 0.5f}, 0.9f, 60));
  const int m_orb = s.material([] { auto m = unlit("orb"); m.blend = 1; m.depthtest = 1; return m; }());

  {
    Mesh g = grid(-3200, -3200, 3200, 3200, 0, 28, 28, 1.0f / 400.0f);
    Rng rng(5);
    for (auto& p : g.pos) p.z = -30.0f * fbm(p.x / 800.0f + 20, p.y / 800.0f + 20, 64, 3, 31u) - rng.range(0, 6);
    Mesh f = faceted(g);
    ObjectDef& o = s.object("ground", f, m_ground);
    o.texcoords = true;
  }
  {
    Rng rng(606);
    Mesh groups[4];
    int placed = 0;
    for (int tries = 0; tries < 6000 && placed < 300; ++tries) {
      const float x = rng.range(-3000, 3000), y = rng.range(-2600, 2600);
      const float dist = std::fabs(y - path6(x));
      if (dist < 210) continue;  // nearer ones fill the screen as a smear
      if (x > 200 && x < 1300 && dist < 420) continue;  // where the camera swings widest
      // denser near the path, so the camera brushes past crystals
      if (dist > 700 && rng.uniform() < 0.6f) continue;
      Mesh c = crystal(rng);
      translate(c, {x, y, 0});
      groups[placed % 4].append(c);
      ++placed;
    }
    for (int i = 0; i < 4; ++i) s.object("crystals " + std::to_string(i), groups[i], m_crystal[i]);
  }
  for (int a = 0; a < 4; ++a) {
    const float x = -1500 + a * 1000.0f;
    Mesh arch = torus(260, 16, 32, 6);
    rotate_x(arch, PI / 2);
    rotate_z(arch, PI / 2 + std::atan(220.0f / 900.0f * std::cos(x / 900.0f)));
    translate(arch, {x, path6(x), 150});
    s.object("arch " + std::to_string(a), arch, m_arch);
  }
  {
    Rng rng(77);
    for (int k = 0; k < 10; ++k) {
      // Subdivided twice for a round outline; lighter towards the top, so
      // the glow reads as a ball even without lighting.
      Mesh orb = icosphere(rng.range(14, 26), 2);
      const V3 c = hues[k % 4] * 0.9f;
      paint(orb, c);
      for (size_t v = 0; v < orb.pos.size(); ++v) orb.col[v] = c * (0.55f + 0.45f * normalize(orb.pos[v]).z);
      const float x = -2600 + k * 560.0f + rng.range(-100, 100);
      const V3 at{x, path6(x) + rng.range(-350, 350), rng.range(180, 320)};
      ObjectDef& o = s.object("orb " + std::to_string(k), orb, m_orb);
      o.vertex_colours = true;
      o.pos = at;
      for (int f = 0; f <= 600; f += 100) o.track.push_back({f, at + V3{0, 0, 25.0f * std::sin(k + f / 60.0f)}});
    }
  }
  // Spores drifting up round the camera's way.
  for (int e = 0; e < 3; ++e) {
    ObjectDef& o = s.object("spores " + std::to_string(e), emitter_mesh(), m_orb);
    o.visible = false;
    for (int f = 0; f <= 607; f += 40) {
      const float x = -2400 + (f + 60 + e * 30) * 4800.0f / 607;
      o.track.push_back({f, {x, path6(x) + (e - 1) * 220.0f, 10}});
    }
    o.emitter = {
        .enabled = true,
        .velocity = {0, 0, 0.7f},
        .velocity_spread = {2.5f, 2.5f, 0.6f},
        .colour = hues[e] * 0.8f,
        .colour_spread = {0.2f, 0.2f, 0.2f},
        .delta_power = 0.01f,
        .per_call = 2,
        .size = 3.0f
    };
  }
  // Two coloured lights travel with the camera; a faint moon from above.
  s.lights[0] = {"moon", true, {-2000, -3000, 4000}, {0.05f, 0.05f, 0.1f}, {0.25f, 0.3f, 0.5f}, {0.3f, 0.3f, 0.5f}, {}};
  const V3 light_cols[2] = {{1.0f, 0.3f, 0.8f}, {0.2f, 0.8f, 1.0f}};
  for (int l = 0; l < 2; ++l) {
    LightDef L{"wanderer " + std::to_string(l), true, {}, {0, 0, 0}, light_cols[l] * 0.8f, light_cols[l], {}};
    for (int f = 0; f <= 607; f += 50) {
      const float x = -2400 + (f + 120) * 4800.0f / 607;
      L.track.push_back({f, {x, path6(x) + 400.0f * std::sin(f / 90.0f + l * 2.1f), 220.0f + 80 * l}});
    }
    s.lights[l + 1] = L;
  }
  auto pos = [](float f) {
    const float x = -2500 + f * 4800.0f / 607;
    return V3{x, path6(x), 150.0f + 50.0f * std::sin(f / 95.0f)};
  };
  auto target = [](float f) {
    const float x = -2500 + f * 4800.0f / 607 + 600;
    return V3{x, path6(x) + 80.0f * std::sin(f / 120.0f), 150.0f + 40.0f * std::sin(f / 70.0f)};
  };
  camera_path(s, 607, 40, pos, target);
  return s;
}

void make_scene(const std::string& name, const std::string& root) {
  SceneDef s;
  if (name == "part1") s = make_part1(root);
  else if (name == "part2") s = make_part2(root);
  else if (name == "part3") s = make_part3(root);
  else if (name == "studio_test4") s = make_studio(root);
  else if (name == "ongyi1") s = make_ongyi1(root);
  else fail("unknown scene: " + name);
  save_scene(s, root + "/3DData/" + name + ".3dl");
  std::printf("nightjar-content: %s: %zu objects, %zu triangles\n", name.c_str(), s.objects.size(), s.triangles());
}

}  // namespace content
