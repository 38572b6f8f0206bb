// scene_kit — pieces several scenes share: unlit materials, sky domes,
// detail textures, hidden emitters and camera tracks sampled from a path.
#pragma once

#include <functional>
#include <string>

#include "image.h"
#include "scene_build.h"

namespace content {

void save_texture(const std::string& root, const std::string& name, const Image& img);
// Grey detail noise that tiles, around 0.78 so it modulates gently, tinted.
Image detail_texture(int size, float contrast, uint32_t seed, float r = 1, float g = 1, float b = 1);
// A material drawn without lighting in its vertex colours (times the texture).
MaterialDef unlit(const std::string& name, const std::string& texture = "");
// A sky dome around CENTRE, seen from inside: vertex colours from ZENITH down
// to HORIZON, warmer towards SUN_DIR; drawn first and without depth.
Mesh sky_dome(V3 centre, float radius, V3 zenith, V3 horizon, V3 sun_dir, V3 sun_glow, float glow_power);
// A hidden emitter still needs geometry: one tiny triangle.
Mesh emitter_mesh();
// Camera keys every STEP frames (and at LAST) from two path functions.
void camera_path(SceneDef& s, int last, int step, const std::function<V3(float)>& pos,
                 const std::function<V3(float)>& target);

}  // namespace content
