#include "scene_kit.h"

#include <algorithm>
#include <cmath>

namespace content {

void save_texture(const std::string& root, const std::string& name, const Image& img) {
  save_tga(root + "/Textures/" + name, img);
}

Image detail_texture(int size, float contrast, uint32_t seed, float r, float g, float b) {
  Image img(size, size, 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float n = fbm(x * 8.0f / size, y * 8.0f / size, 8, 5, seed);
      const float v = 0.78f + contrast * (n - 0.5f);
      img.set(x, y, v * r, v * g, v * b);
    }
  return img;
}

MaterialDef unlit(const std::string& name, const std::string& texture) {
  MaterialDef m;
  m.name = name;
  m.texture = texture;
  m.lit = false;
  m.ambient = {1, 1, 1};
  m.diffuse = {1, 1, 1};
  return m;
}

Mesh sky_dome(V3 centre, float radius, V3 zenith, V3 horizon, V3 sun_dir, V3 sun_glow, float glow_power) {
  Mesh m = sphere(radius, 32, 16);
  for (size_t i = 0; i < m.pos.size(); ++i) {
    const V3 d = normalize(m.pos[i]);
    const float up = clampf(d.z, -0.2f, 1.0f);
    const float t = std::pow(clampf(up, 0, 1), 0.45f);
    V3 c = lerp(horizon, zenith, t);
    const float toward = std::pow(clampf(dot(d, normalize(sun_dir)), 0, 1), glow_power);
    c = c + sun_glow * (toward * (1.0f - 0.6f * t));
    if (up < 0) c = c * (1.0f + up * 3.0f);
    m.col[i] = c;
    m.pos[i] = m.pos[i] + centre;
  }
  for (auto& t : m.tri) std::swap(t[1], t[2]);
  return m;
}

Mesh emitter_mesh() {
  Mesh m;
  m.add_vertex({0, 0, 0}, {0, 0, 1});
  m.add_vertex({0.1f, 0, 0}, {0, 0, 1});
  m.add_vertex({0, 0.1f, 0}, {0, 0, 1});
  m.add_tri(0, 1, 2);
  return m;
}

void camera_path(SceneDef& s, int last, int step, const std::function<V3(float)>& pos,
                 const std::function<V3(float)>& target) {
  for (int f = 0;; f += step) {
    const int k = std::min(f, last);
    s.cam_pos.push_back({k, pos(static_cast<float>(k))});
    s.cam_target.push_back({k, target(static_cast<float>(k))});
    if (k == last) break;
  }
}

}  // namespace content
