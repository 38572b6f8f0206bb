// The three low-poly scenes: the dusk flight (part 1), the six turning
// figures (part 2) and the journey through tunnel, city and forest (part 3).
#include <cmath>

#include "image.h"
#include "scene_kit.h"
#include "scenes.h"
#include "textures.h"

namespace content {

namespace {

// ---- part 1: dusk flight -------------------------------------------------

float valley_y(float x) { return 420.0f * std::sin(x / 1150.0f) + 150.0f * std::sin(x / 430.0f + 1.0f); }

float terrain_height(float x, float y) {
  const float n = fbm(x / 1400.0f + 10, y / 1400.0f + 10, 64, 5, 5u);
  const float ridge = 1.0f - std::fabs(fbm(x / 2300.0f + 3, y / 2300.0f + 7, 64, 3, 9u) * 2 - 1);
  float h = n * 900.0f + ridge * 350.0f - 420.0f;
  const float d = y - valley_y(x);
  h -= 420.0f * std::exp(-(d * d) / (520.0f * 520.0f));
  return h;
}

V3 ground_colour(float h, float slope, float n) {
  const V3 sand{0.55f, 0.42f, 0.30f}, grass{0.20f, 0.26f, 0.13f}, dry{0.38f, 0.33f, 0.20f},
      rock{0.36f, 0.31f, 0.30f}, snow{0.85f, 0.80f, 0.82f};
  V3 c = h < 25 ? sand : lerp(grass, dry, clampf(n, 0, 1));
  c = lerp(c, rock, smoothstep(0.45f, 0.7f, slope));
  c = lerp(c, snow, smoothstep(480.0f, 620.0f, h + n * 80) * (1 - smoothstep(0.6f, 0.85f, slope)));
  return c;
}

}  // namespace

SceneDef make_part1(const std::string& root) {
  save_texture(root, "p1_ground.tga", detail_texture(256, 0.45f, 101u));
  SceneDef s;
  s.name = "part1";
  s.frames = 602;
  s.fov = 0.95f;
  s.near = 5;
  s.far = 24000;
  const V3 sun_dir = normalize(V3{0.55f, 0.80f, 0.14f});  // towards the sun, low ahead and left
  const V3 sun_light = V3{1.0f, 0.62f, 0.36f} * 1.1f, ambient{0.30f, 0.25f, 0.40f};

  const int sky_m = s.material([] { auto m = unlit("dusk sky"); m.depthtest = 1; return m; }());
  const int sun_m = s.material([] { auto m = unlit("sun", "spark.tga"); m.depthtest = 1; m.blend = 1; m.magtype = 1; return m; }());
  // Low-contrast detail: bilinear without mipmaps costs a software renderer far
  // less than trilinear filtering and shimmers little.
  const int ground_m = s.material([] { auto m = unlit("ground", "p1_ground.tga"); m.magtype = 1; return m; }());
  const int water_m = s.material(unlit("water"));
  const int tree_m = s.material(unlit("trees"));

  ObjectDef& sky = s.object("sky", sky_dome({0, 0, -600}, 11000, {0.04f, 0.05f, 0.20f}, {0.55f, 0.33f, 0.42f},
                                            sun_dir, {0.75f, 0.42f, 0.08f}, 6.0f), sky_m);
  sky.vertex_colours = true;
  sky.cull = false;
  sky.pass = 1;  // last: only where nothing nearer was drawn
  {  // the sun: a glow sprite standing across its direction, near the horizon
    Mesh sun;
    const V3 c = sun_dir * 10000.0f + V3{0, 0, -600};
    const V3 right = normalize(cross(sun_dir, V3{0, 0, 1})), up = normalize(cross(right, sun_dir));
    const float r = 1500;
    const int32_t a = sun.add_vertex(c - right * r - up * r, sun_dir * -1.0f, {0, 0}, {1, 0.75f, 0.5f});
    sun.add_vertex(c + right * r - up * r, sun_dir * -1.0f, {1, 0}, {1, 0.75f, 0.5f});
    sun.add_vertex(c + right * r + up * r, sun_dir * -1.0f, {1, 1}, {1, 0.75f, 0.5f});
    sun.add_vertex(c - right * r + up * r, sun_dir * -1.0f, {0, 1}, {1, 0.75f, 0.5f});
    sun.add_tri(a, a + 1, a + 2);
    sun.add_tri(a, a + 2, a + 3);
    ObjectDef& o = s.object("sun", sun, sun_m);
    o.vertex_colours = true;
    o.texcoords = true;
    o.cull = false;
    o.pass = 1;
  }
  {  // the land: a faceted height field with the dusk light baked in
    const int n = 60;
    const float x0 = -4200, x1 = 4200, y0 = -4200, y1 = 4200;
    Mesh g = grid(x0, y0, x1, y1, 0, n, n, 1.0f / 600.0f);
    for (auto& p : g.pos) p.z = terrain_height(p.x, p.y);
    Mesh f = faceted(g);
    for (size_t i = 0; i < f.pos.size(); i += 3) {
      const V3 c = (f.pos[i] + f.pos[i + 1] + f.pos[i + 2]) * (1.0f / 3);
      const float slope = 1.0f - f.nrm[i].z;
      const float noise = fbm(c.x / 300.0f + 50, c.y / 300.0f + 50, 64, 2, 77u);
      const V3 col = ground_colour(c.z, slope * 2.5f, noise);
      for (int k = 0; k < 3; ++k) f.col[i + k] = col;
    }
    bake_light(f, sun_dir * -1.0f, sun_light, ambient);
    ObjectDef& o = s.object("land", f, ground_m);
    o.vertex_colours = true;
    o.texcoords = true;

  }
  {  // still water in the valley, mirroring the sky
    // Out to the far plane, so its edge never shows on the horizon.
    Mesh w = grid(-20000, -20000, 20000, 20000, 0, 24, 24, 0);
    for (size_t i = 0; i < w.pos.size(); ++i) {
      const V3 d = normalize(V3{w.pos[i].x, w.pos[i].y, 0} - V3{-3000, 0, 0});
      const float toward = std::pow(clampf(dot(d, normalize(V3{sun_dir.x, sun_dir.y, 0})), 0, 1), 4.0f);
      w.col[i] = lerp(V3{0.10f, 0.10f, 0.22f}, V3{0.62f, 0.36f, 0.30f}, toward);
    }
    ObjectDef& o = s.object("water", w, water_m);
    o.vertex_colours = true;

  }
  {  // low-poly pines on the gentle green slopes
    Rng rng(1234);
    Mesh trees;
    int placed = 0;
    for (int tries = 0; tries < 4000 && placed < 360; ++tries) {
      const float x = rng.range(-3900, 3900), y = rng.range(-3900, 3900);
      const float h = terrain_height(x, y);
      const float hx = terrain_height(x + 20, y) - h, hy = terrain_height(x, y + 20) - h;
      if (h < 40 || h > 420 || std::sqrt(hx * hx + hy * hy) > 12) continue;
      const float size = rng.range(0.7f, 1.4f);
      Mesh t = prism(5, 34 * size, 0, 0, 120 * size, false, false);
      Mesh trunk = prism(4, 6 * size, 6 * size, -20, 10, false, false);
      paint(trunk, {0.25f, 0.16f, 0.10f});
      paint(t, {0.10f, 0.20f, 0.11f});
      translate(t, {0, 0, 8 * size});
      t.append(trunk);
      rotate_z(t, rng.range(0, 2 * PI));
      translate(t, {x, y, h - 4});
      trees.append(t);
      ++placed;
    }
    bake_light(trees, sun_dir * -1.0f, sun_light, ambient);
    ObjectDef& o = s.object("pines", trees, tree_m);
    o.vertex_colours = true;

  }

  // The flight: low along the valley towards the sun, rising at the end to
  // show the land.
  auto path_x = [](float f) { return -3300.0f + f * 8.4f; };
  auto ground_under = [&](float x, float y) {
    float h = 0;
    for (float dx = -150; dx <= 150; dx += 50)
      for (float dy = -150; dy <= 150; dy += 50) h = std::max(h, terrain_height(x + dx, y + dy));
    return h;
  };
  auto pos = [&](float f) {
    const float x = path_x(f), y = valley_y(x);
    const float rise = smoothstep(420, 601, f) * 700.0f;
    return V3{x, y, ground_under(x, y) + 110.0f + rise};
  };
  auto target = [&](float f) {
    const float rise = smoothstep(420, 601, f);
    const float x = path_x(f) + 700 + 1300 * rise, y = valley_y(x);
    return V3{x, y, ground_under(x, y) + 60.0f + rise * 560.0f};
  };
  camera_path(s, 601, 40, pos, target);
  return s;
}

// ---- part 2: six figures turning ------------------------------------------

namespace {

Image sphere_map(int size, V3 top, V3 bottom, V3 spot) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
      const float r2 = u * u + v * v;
      if (r2 > 1) continue;
      V3 c = lerp(bottom, top, 0.5f + 0.5f * v);
      const float s1 = std::exp(-((u - 0.35f) * (u - 0.35f) + (v - 0.45f) * (v - 0.45f)) * 30.0f);
      const float s2 = std::exp(-((u + 0.5f) * (u + 0.5f) + (v - 0.1f) * (v - 0.1f)) * 60.0f);
      c = c + spot * s1 + V3{0.4f, 0.5f, 0.9f} * s2;
      c = c * (0.7f + 0.3f * (1 - r2));
      img.set(x, y, c.x, c.y, c.z);
    }
  return img;
}

Image floor_tiles(int size) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float n = fbm(x * 6.0f / size, y * 6.0f / size, 6, 5, 303u);
      const float vein = std::pow(1.0f - std::fabs(std::sin((x + n * 90.0f) * 0.05f)), 8.0f);
      const int tx = x % (size / 2), ty = y % (size / 2);
      const float groove = (tx < 2 || ty < 2) ? 0.45f : 1.0f;
      const float v = (0.55f + 0.25f * n + 0.2f * vein) * groove;
      img.set(x, y, v * 0.95f, v * 0.92f, v);
    }
  return img;
}

Mesh sculpture(int i) {
  switch (i) {
    case 0: return torus_knot(2, 3, 62, 13, 120, 8);
    case 1: {  // a star: an icosahedron with a spike on every face
      Mesh core = icosphere(40, 0);
      Mesh star;
      for (size_t v = 0; v < core.pos.size(); v += 3) {
        const V3 a = core.pos[v], b = core.pos[v + 1], c = core.pos[v + 2];
        const V3 tip = normalize(a + b + c) * 88.0f;
        Mesh spike;
        spike.add_vertex(a, {});
        spike.add_vertex(b, {});
        spike.add_vertex(c, {});
        spike.add_vertex(tip, {});
        spike.add_tri(0, 1, 3);
        spike.add_tri(1, 2, 3);
        spike.add_tri(2, 0, 3);
        star.append(faceted(spike));
      }
      return star;
    }
    case 2: {  // gyroscope: three rings at right angles
      Mesh g = torus(70, 6, 40, 8);
      Mesh r2 = torus(58, 6, 36, 8);
      rotate_x(r2, PI / 2);
      Mesh r3 = torus(46, 6, 32, 8);
      rotate_y(r3, PI / 2);
      g.append(r2);
      g.append(r3);
      g.append(icosphere(18, 1));
      return g;
    }
    case 3: {  // a twisted column of stacked plates
      Mesh col;
      for (int k = 0; k < 9; ++k) {
        Mesh plate = box({-38, -38, -7}, {38, 38, 7});
        rotate_z(plate, k * 0.2f);
        translate(plate, {0, 0, -80.0f + k * 20.0f});
        col.append(plate);
      }
      return col;
    }
    case 4: {  // a geode: a rough faceted ball
      Mesh g = icosphere(60, 2);
      Rng rng(44);
      for (size_t v = 0; v < g.pos.size(); v += 3) {
        const float k = rng.range(0.88f, 1.1f);
        for (int j = 0; j < 3; ++j) g.pos[v + j] = g.pos[v + j] * k;
      }
      return faceted(g);
    }
    default: {  // a crown of cubes round a ring
      Mesh c = torus(55, 5, 40, 6);
      for (int k = 0; k < 8; ++k) {
        Mesh cube = box({-13, -13, -13}, {13, 13, 13});
        rotate_x(cube, 0.6f);
        rotate_z(cube, 0.4f + k);
        translate(cube, rot_z({55, 0, 0}, k * PI / 4));
        c.append(cube);
      }
      return c;
    }
  }
}

}  // namespace

SceneDef make_part2(const std::string& root) {
  save_texture(root, "p2_floor.tga", floor_tiles(256));
  save_texture(root, "p2_env.tga", sphere_map(128, {0.5f, 0.45f, 0.6f}, {0.08f, 0.05f, 0.1f}, {1.0f, 0.8f, 0.5f}));
  save_texture(root, "p2_stone.tga", detail_texture(128, 0.5f, 211u));
  SceneDef s;
  s.name = "part2";
  s.frames = 610;
  s.fov = 0.85f;
  s.near = 5;
  s.far = 12000;

  const V3 tints[6] = {{0.85f, 0.55f, 0.30f}, {0.55f, 0.65f, 0.90f}, {0.80f, 0.75f, 0.60f},
                       {0.75f, 0.40f, 0.55f}, {0.45f, 0.75f, 0.70f}, {0.90f, 0.80f, 0.45f}};
  int metal[6];
  for (int i = 0; i < 6; ++i) {
    MaterialDef m;
    m.name = "figure " + std::to_string(i);
    m.env_texture = "p2_env.tga";
    m.ambient = tints[i] * 0.25f;
    m.diffuse = tints[i] * 0.8f;
    m.specular = {0.9f, 0.9f, 0.9f};
    m.shine = 40;
    metal[i] = s.material(m);
  }
  const int stone_m = s.material([] {
    MaterialDef m;
    m.name = "pedestal";
    m.texture = "p2_stone.tga";
    m.ambient = {0.25f, 0.22f, 0.24f};
    m.diffuse = {0.55f, 0.5f, 0.52f};
    m.specular = {0.2f, 0.2f, 0.2f};
    m.shine = 10;
    return m;
  }());
  const int floor_m = s.material(unlit("floor", "p2_floor.tga"));
  const int glow_m = s.material([] { auto m = unlit("glow"); m.blend = 1; m.depthtest = 1; return m; }());
  const int pillar_m = s.material(unlit("pillars"));

  const float ring = 380;
  // Objects 0-5: the figures, modelled round their origin, placed by tracks.
  for (int i = 0; i < 6; ++i) {
    const float a = i * PI / 3 + PI / 6;
    // Each figure turns about its own Y axis, so its lowest point reaches as
    // far down as its farthest point in the X-Z plane: it floats just that
    // far (and a hand's breadth) above its pedestal's cap at 142.
    Mesh shape = sculpture(i);
    float reach = 0;
    for (const V3& v : shape.pos) reach = std::max(reach, std::sqrt(v.x * v.x + v.z * v.z));
    const V3 at = rot_z({ring, 0, 0}, a) + V3{0, 0, 142 + reach + 14};
    ObjectDef& o = s.object("figure" + std::to_string(i), std::move(shape), metal[i]);
    o.cull = i != 0 && i != 2 && i != 5;
    o.pos = at;
    const float phase = i * 1.3f;
    for (int k = 0; k <= 6; ++k) {
      const int f = k * 609 / 6;
      o.track.push_back({f, at + V3{0, 0, 6.0f * std::sin(phase + k * 1.4f)}});
    }
  }
  // Pedestals with sparks rising from their tops.
  for (int i = 0; i < 6; ++i) {
    const float a = i * PI / 3 + PI / 6;
    const V3 at = rot_z({ring, 0, 0}, a);
    Mesh p = prism(8, 52, 44, 0, 130, false);
    Mesh cap = prism(8, 58, 58, 130, 142, false);
    p.append(cap);
    translate(p, at);
    ObjectDef& o = s.object("pedestal" + std::to_string(i), p, stone_m);
    o.pos = at + V3{0, 0, 145};
    o.emitter = {
        .enabled = true,
        .velocity = {0, 0, 1.5f},
        .velocity_spread = {1.4f, 1.4f, 1.0f},
        .colour = {1.0f, 0.55f + 0.05f * i, 0.2f},
        .colour_spread = {0.1f, 0.3f, 0.2f},
        .delta_power = 0.014f,
        .per_call = 2,
        .size = 3.5f
    };
  }
  {  // the floor, with pools of light under the figures baked in
    Mesh f = grid(-1600, -1600, 1600, 1600, 0, 32, 32, 1.0f / 200.0f);
    for (size_t v = 0; v < f.pos.size(); ++v) {
      V3 c{0.06f, 0.05f, 0.08f};
      for (int i = 0; i < 6; ++i) {
        const V3 at = rot_z({ring, 0, 0}, i * PI / 3 + PI / 6);
        const float d = length(f.pos[v] - at);
        c = c + tints[i] * (0.55f * std::exp(-d * d / (180.0f * 180.0f)));
      }
      const float r = length(f.pos[v]);
      c = c + V3{0.20f, 0.16f, 0.22f} * std::exp(-r * r / (700.0f * 700.0f));
      f.col[v] = c;
    }
    ObjectDef& o = s.object("floor", f, floor_m);
    o.vertex_colours = true;
    o.texcoords = true;
  }
  {  // a ring of tall dark pillars with glowing seams, far round the hall
    Mesh pillars;
    for (int k = 0; k < 16; ++k) {
      Mesh p = prism(6, 40, 40, 0, 1100, false, false);
      for (size_t v = 0; v < p.pos.size(); ++v) {
        const float z = p.pos[v].z / 1100.0f;
        p.col[v] = lerp(V3{0.22f, 0.14f, 0.26f}, V3{0.02f, 0.02f, 0.05f}, z);
      }
      translate(p, rot_z({1250, 0, 0}, k * PI / 8));
      pillars.append(p);
    }
    ObjectDef& o = s.object("pillars", pillars, pillar_m);
    o.vertex_colours = true;
  }
  {  // the hall's far wall behind the pillars: a dusk glow low down, night
     // above (unlit and untextured, the cheapest fill there is)
    Mesh wall = prism(32, 1550, 1550, 0, 1500, false, false);
    for (size_t v = 0; v < wall.pos.size(); ++v) {
      const float z = wall.pos[v].z / 1500.0f;
      const float bearing = std::atan2(wall.pos[v].y, wall.pos[v].x);
      const float glow = 0.6f + 0.4f * std::sin(bearing * 3);
      wall.col[v] = lerp(V3{0.16f, 0.08f, 0.20f} * glow, V3{0.01f, 0.01f, 0.03f}, std::sqrt(z));
    }
    ObjectDef& o = s.object("far wall", wall, pillar_m);
    o.vertex_colours = true;
    o.cull = false;
  }
  {  // soft halos on the floor under each figure (additive, after the floor)
    Mesh halo;
    for (int i = 0; i < 6; ++i) {
      const V3 at = rot_z({ring, 0, 0}, i * PI / 3 + PI / 6);
      Mesh d = grid(-120, -120, 120, 120, 1.5f, 6, 6, 0);
      for (size_t v = 0; v < d.pos.size(); ++v) {
        const float r = length(V3{d.pos[v].x, d.pos[v].y, 0}) / 120.0f;
        d.col[v] = tints[i] * (0.35f * std::max(0.0f, 1 - r));
      }
      translate(d, at);
      halo.append(d);
      // A beam of light from the cap holds the figure up.
      Mesh beam = prism(12, 46, 30, 142, 330, false, false);
      for (size_t v = 0; v < beam.pos.size(); ++v) {
        const float up = (beam.pos[v].z - 142) / 188.0f;
        beam.col[v] = tints[i] * (0.45f * (1 - up) * (1 - up));
      }
      translate(beam, at);
      halo.append(beam);
    }
    ObjectDef& o = s.object("halos", halo, glow_m);
    o.vertex_colours = true;
    o.pass = 1;
  }
  s.lights[0] = {"key", true, {600, -900, 1200}, {0.15f, 0.13f, 0.12f}, {1.0f, 0.85f, 0.7f}, {1, 0.95f, 0.9f}, {}};
  s.lights[1] = {"fill", true, {-900, 700, 500}, {0.05f, 0.05f, 0.08f}, {0.35f, 0.45f, 0.85f}, {0.4f, 0.5f, 0.9f}, {}};
  LightDef orbit{"orbit", true, {}, {0, 0, 0}, {0.7f, 0.3f, 0.6f}, {0.8f, 0.4f, 0.8f}, {}};
  for (int k = 0; k <= 12; ++k) orbit.track.push_back({k * 609 / 12, rot_z({900, 0, 350}, k * PI / 6)});
  s.lights[2] = orbit;

  // The camera circles the hall, drops in towards the figures and climbs out.
  auto pos = [](float f) {
    const float a = -PI / 2 + f / 609.0f * PI * 0.9f;
    const float r = 1080 - 260 * std::sin(PI * f / 609.0f);
    const float z = 430 - 110 * std::sin(PI * f / 609.0f) + 50 * std::sin(f / 80.0f);
    return V3{r * std::cos(a), r * std::sin(a), z};
  };
  auto target = [](float f) {
    const float a = -PI / 2 + f / 609.0f * PI * 0.9f + 0.5f * std::sin(PI * f / 609.0f);
    return rot_z({120.0f * std::sin(PI * f / 609.0f), 0, 0}, a) + V3{0, 0, 170};
  };
  camera_path(s, 609, 40, pos, target);
  return s;
}

// ---- part 3: tunnel, city, forest ----------------------------------------

namespace {

constexpr float TUNNEL_END = 3000;
constexpr float CITY_END = 7200;
constexpr float TUNNEL_R = 120;
constexpr float TUNNEL_Z = 110;

Image windows_texture(int size, uint32_t seed) {
  Image img(size, size, 3);
  Rng rng(seed);
  const int cells = 16, cell = size / cells;
  for (int cy = 0; cy < cells; ++cy)
    for (int cx = 0; cx < cells; ++cx) {
      const float lit = rng.uniform();
      V3 glass{0.05f, 0.06f, 0.10f};
      if (lit < 0.28f) glass = V3{1.0f, 0.78f, 0.45f} * rng.range(0.6f, 1.0f);
      else if (lit < 0.36f) glass = V3{0.6f, 0.8f, 1.0f} * rng.range(0.5f, 0.9f);
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
          const bool frame = x < 3 || y < 4 || x >= cell - 2;
          const V3 c = frame ? V3{0.16f, 0.15f, 0.17f} : glass;
          img.set(cx * cell + x, cy * cell + y, c.x, c.y, c.z);
        }
    }
  return img;
}

Image panel_texture(int size) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float n = fbm(x * 4.0f / size, y * 4.0f / size, 4, 4, 404u);
      const bool seam = (x % (size / 4)) < 2 || (y % (size / 2)) < 2;
      const float v = seam ? 0.35f : 0.7f + 0.3f * n;
      img.set(x, y, v, v, v);
    }
  return img;
}

float path_y3(float x) {
  if (x < TUNNEL_END) return 40.0f * std::sin(x / 500.0f);
  if (x < CITY_END) return 0;
  return 260.0f * std::sin((x - CITY_END) / 700.0f);
}

}  // namespace

SceneDef make_part3(const std::string& root) {
  save_texture(root, "p3_windows.tga", windows_texture(256, 31));
  save_texture(root, "p3_panel.tga", panel_texture(128));
  save_texture(root, "p3_stone.tga", detail_texture(128, 0.6f, 517u, 0.9f, 0.95f, 1.0f));
  SceneDef s;
  s.name = "part3";
  s.frames = 1318;
  s.fov = 1.0f;
  s.near = 4;
  s.far = 20000;

  const int sky_m = s.material([] { auto m = unlit("night sky"); m.depthtest = 1; return m; }());
  const int tunnel_m = s.material([] { auto m = unlit("tunnel", "p3_panel.tga"); m.magtype = 1; return m; }());
  const int city_m = s.material(unlit("towers", "p3_windows.tga"));
  const int street_m = s.material(unlit("streets"));
  const int column_m = s.material([] { auto m = unlit("columns", "p3_stone.tga"); m.magtype = 1; return m; }());
  const int star_m = s.material([] { auto m = unlit("stars"); m.depthtest = 1; m.blend = 1; return m; }());

  ObjectDef& sky = s.object("sky", sky_dome({5000, 0, -500}, 12000, {0.01f, 0.01f, 0.05f}, {0.10f, 0.08f, 0.20f},
                                            {1, 0, 0.05f}, {0.12f, 0.06f, 0.10f}, 3.0f), sky_m);
  sky.vertex_colours = true;
  sky.cull = false;
  sky.pass = 1;  // last: only where nothing nearer was drawn
  {  // stars: tiny quads on the dome
    Rng rng(808);
    Mesh stars;
    for (int i = 0; i < 500; ++i) {
      const float az = rng.range(0, 2 * PI), el = std::asin(rng.range(0.12f, 1.0f));
      const V3 d{std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
      const V3 c = d * 11000.0f + V3{5000, 0, -500};
      const V3 r = normalize(cross(d, {0, 0, 1})) * 18.0f, u = normalize(cross(r, d)) * 18.0f;
      const float b = rng.range(0.3f, 1.0f);
      const V3 col{b, b, b * 1.1f};
      const int32_t a = stars.add_vertex(c - r, d, {}, col);
      stars.add_vertex(c - u, d, {}, col);
      stars.add_vertex(c + r, d, {}, col);
      stars.add_vertex(c + u, d, {}, col);
      stars.add_tri(a, a + 1, a + 2);
      stars.add_tri(a, a + 2, a + 3);
    }
    ObjectDef& o = s.object("stars", stars, star_m);
    o.vertex_colours = true;
    o.cull = false;
    o.pass = 1;
  }
  {  // the tunnel: a bent tube seen from inside, rings of light every 300
    const int sides = 16, segs = 60;
    Mesh t;
    for (int j = 0; j <= segs; ++j) {
      const float x = TUNNEL_END * j / segs;
      const float ring = std::fmod(x, 300.0f);
      const float glow = std::exp(-std::pow((ring - 150.0f) / 22.0f, 2.0f));
      const bool warm = static_cast<int>(x / 300.0f) % 2 == 0;
      const V3 light = warm ? V3{1.0f, 0.55f, 0.25f} : V3{0.3f, 0.7f, 1.0f};
      for (int i = 0; i <= sides; ++i) {
        const float a = 2 * PI * i / sides;
        const V3 n{0, -std::cos(a), -std::sin(a)};  // pointing inwards
        const V3 p{x, path_y3(x) + TUNNEL_R * std::cos(a), TUNNEL_Z + TUNNEL_R * std::sin(a)};
        const float floorish = 0.5f + 0.5f * std::max(0.0f, -std::sin(a));
        const V3 base = V3{0.10f, 0.10f, 0.14f} * (0.6f + 0.6f * floorish);
        const float end_fade = 1.0f - 0.7f * smoothstep(TUNNEL_END - 500, TUNNEL_END, x);
        t.add_vertex(p, n, {x / 240.0f, i / 4.0f}, (base + light * glow) * end_fade + light * 0.06f);
      }
    }
    for (int j = 0; j < segs; ++j)
      for (int i = 0; i < sides; ++i) {
        const int32_t a = j * (sides + 1) + i, b = a + sides + 1;
        t.add_tri(a, a + 1, b + 1);
        t.add_tri(a, b + 1, b);
      }
    ObjectDef& o = s.object("tunnel", t, tunnel_m);
    o.vertex_colours = true;
    o.texcoords = true;
    o.cull = false;
  }
  {  // the city: towers along the avenue, window light fading up into the dark
    Rng rng(2024);
    Mesh towers[4];
    for (float gx = TUNNEL_END + 200; gx < CITY_END - 100; gx += 170)
      for (float gy = -1500; gy <= 1500; gy += 170) {
        if (std::fabs(gy) < 150) continue;
        const float w = rng.range(95, 135), d = rng.range(95, 135);
        const float near_avenue = 1.0f - smoothstep(150, 1200, std::fabs(gy));
        const float h = rng.range(90, 260) + rng.range(0, 520) * near_avenue * rng.uniform();
        Mesh b = box({gx - w / 2, gy - d / 2, 0}, {gx + w / 2, gy + d / 2, h}, 1.0f / 160.0f, false);
        for (size_t v = 0; v < b.pos.size(); ++v) {
          const float z = b.pos[v].z / 700.0f;
          const bool roof = b.nrm[v].z > 0.5f;
          // Roofs catch the glow of the city below: dim violet, not black.
          const V3 c = roof ? V3{0.30f, 0.24f, 0.42f} : lerp(V3{1.0f, 0.95f, 0.9f}, V3{0.45f, 0.5f, 0.7f}, z);
          b.col[v] = c;
        }
        const int chunk = std::min(3, static_cast<int>((gx - TUNNEL_END) / ((CITY_END - TUNNEL_END) / 4)));
        towers[chunk].append(b);
      }
    for (int c = 0; c < 4; ++c) {
      ObjectDef& o = s.object("towers" + std::to_string(c), towers[c], city_m);
      o.vertex_colours = true;
      o.texcoords = true;
    }
    Mesh street = grid(TUNNEL_END - 200, -1700, CITY_END + 5200, 1700, 0, 44, 20, 0);
    for (size_t v = 0; v < street.pos.size(); ++v) {
      const V3 p = street.pos[v];
      const float lamp = 0.5f + 0.5f * std::cos(p.x / 85.0f * PI);
      const float avenue = std::exp(-p.y * p.y / (90.0f * 90.0f)) * (p.x < CITY_END ? 1.0f : 0.0f);
      const float forest = smoothstep(CITY_END - 300, CITY_END + 300, p.x);
      const float path = std::exp(-std::pow((p.y - path_y3(p.x)) / 200.0f, 2.0f)) * forest;
      street.col[v] = V3{0.03f, 0.03f, 0.05f} + V3{0.45f, 0.30f, 0.15f} * (avenue * lamp) +
                      V3{0.02f, 0.08f, 0.08f} * forest + V3{0.08f, 0.2f, 0.16f} * path;
    }
    ObjectDef& o = s.object("streets", street, street_m);
    o.vertex_colours = true;
  }
  {  // the forest of columns, lit from the ground by a green-blue glow
    Rng rng(99);
    Mesh cols[2];
    int placed = 0;
    for (int tries = 0; tries < 4000 && placed < 300; ++tries) {
      const float x = rng.range(CITY_END + 200, CITY_END + 4600), y = rng.range(-1500, 1500);
      if (std::fabs(y - path_y3(x)) < 110) continue;
      const float r = rng.range(18, 42), h = rng.range(500, 1100);
      // Set into the ground, and wider at the foot, so they stand on it.
      Mesh c = prism(10, r * 1.35f, r * 0.8f, -40, h, true, false);
      // The glow turns from green-blue to violet to amber along the forest.
      const float along = (x - CITY_END) / 4600.0f;
      const V3 glow = along < 0.5f ? lerp(V3{0.55f, 0.95f, 0.85f}, V3{0.65f, 0.5f, 1.0f}, along * 2)
                                   : lerp(V3{0.65f, 0.5f, 1.0f}, V3{1.0f, 0.7f, 0.35f}, along * 2 - 1);
      for (size_t v = 0; v < c.pos.size(); ++v) {
        const float z = std::max(0.0f, c.pos[v].z) / h;
        c.col[v] = lerp(glow, V3{0.04f, 0.05f, 0.10f}, std::pow(z, 0.6f));
        c.uv[v] = {c.uv[v].x * 2, z * h / 200.0f};
      }
      translate(c, {x, y, 0});
      cols[placed % 2].append(c);
      ++placed;
    }
    for (int k = 0; k < 2; ++k) {
      ObjectDef& o = s.object("columns" + std::to_string(k), cols[k], column_m);
      o.vertex_colours = true;
      o.texcoords = true;
    }
  }

  // The journey: through the tunnel (frames 0-400), down the avenue
  // (400-900), between the columns (900-1317).
  auto x_at = [](float f) {
    if (f <= 400) return -150.0f + f / 400.0f * (TUNNEL_END + 150.0f);
    if (f <= 900) return TUNNEL_END + (f - 400) / 500.0f * (CITY_END - TUNNEL_END);
    return CITY_END + (f - 900) / 417.0f * 3100.0f;
  };
  auto z_at = [](float f) {
    if (f <= 400) return TUNNEL_Z - 20;
    if (f <= 900) return TUNNEL_Z - 20 + 220.0f * std::sin(PI * (f - 400) / 500.0f);
    // The last stretch rises among the columns, looking up their glow.
    return 90.0f + 60.0f * std::sin((f - 900) / 70.0f) + 320.0f * smoothstep(1080, 1317, f);
  };
  auto pos = [&](float f) {
    const float x = x_at(f);
    return V3{x, path_y3(x), z_at(f)};
  };
  auto target = [&](float f) {
    const float x = x_at(f) + 500;
    float z = z_at(f) - 10;
    if (f > 520 && f < 800) z += 60;
    z += 80.0f * smoothstep(1080, 1317, f);
    return V3{x, path_y3(x), z};
  };
  camera_path(s, 1317, 25, pos, target);

  // Sparks streaming past in the tunnel, fireflies in the forest.
  {
    ObjectDef& o = s.object("tunnel sparks", emitter_mesh(), street_m);
    o.visible = false;
    for (int f = 0; f <= 420; f += 20) o.track.push_back({f, pos(static_cast<float>(f) + 25) + V3{0, 0, 10}});
    o.track.push_back({440, {TUNNEL_END - 400, 0, TUNNEL_Z}});
    o.emitter = {
        .enabled = true,
        .velocity = {-2.0f, 0, 0},
        .velocity_spread = {3.0f, 3.5f, 3.5f},
        .colour = {1.0f, 0.6f, 0.25f},
        .colour_spread = {0.1f, 0.4f, 0.3f},
        .delta_power = 0.02f,
        .per_call = 3,
        .size = 1.6f
    };
  }
  {
    ObjectDef& o = s.object("fireflies", emitter_mesh(), street_m);
    o.visible = false;
    o.track.push_back({0, {CITY_END + 200, 0, 80}});
    for (int f = 860; f <= 1317; f += 20) o.track.push_back({f, pos(static_cast<float>(f) + 40) + V3{0, 0, 20}});
    o.emitter = {
        .enabled = true,
        .velocity = {0, 0, 0.3f},
        .velocity_spread = {4.0f, 4.0f, 2.0f},
        .colour = {0.55f, 1.0f, 0.45f},
        .colour_spread = {0.3f, 0.2f, 0.4f},
        .delta_power = 0.008f,
        .per_call = 3,
        .size = 3.0f
    };
  }
  return s;
}

}  // namespace content
