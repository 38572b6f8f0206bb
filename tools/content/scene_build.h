// scene_build — describing a 3DLoom scene in code and writing it with the
// engine's own writer (_3DL_SAVE).
//
// A SceneDef holds materials, objects (a Mesh, a material, a position track,
// an emitter), the two camera tracks and up to eight lights. save_scene turns
// it into a _3DL_SCENE whose arrays point into the definition and saves it.
#pragma once

#include <string>
#include <vector>

#include "3dloom/_3dl_format.h"
#include "mesh.h"

namespace content {

struct Key {
  int frame = 0;
  V3 at;
};

struct MaterialDef {
  std::string name;
  std::string texture;      // empty: untextured
  std::string env_texture;  // empty: no environment map
  V3 ambient{0.2f, 0.2f, 0.2f}, diffuse{0.8f, 0.8f, 0.8f}, specular{0, 0, 0};
  int shine = 0;
  float utile = 1, vtile = 1;
  int magtype = 3;
  bool lit = true;
  float alphatest = 0;
  uint8_t depthtest = 0;   // 0 write+test, 1 test, 2 write, 3 neither
  uint8_t depthmode = 0;   // 0 less, 1 less or equal
  uint8_t blend = 0;       // 0 off, 1 add, 2 alpha
  uint8_t wrap = 0;        // 1 clamp
  float constant_alpha = 1;
  float transparency = 0;
};

struct EmitterDef {
  bool enabled = false;
  V3 velocity, velocity_spread;
  V3 colour{1, 1, 1}, colour_spread;
  uint8_t colour_attrib = 1;  // 1 fade out, 2 shrink, 4 fade in, 8 grow
  float power = 1, delta_power = 0.02f;
  int per_call = 1;
  std::string texture = "spark.tga";
  float size = 4;
};

struct ObjectDef {
  std::string name;
  Mesh mesh;
  int material = 0;
  bool vertex_colours = false;  // supply the colour array (shows on unlit materials)
  bool texcoords = false;
  bool cull = true;
  int pass = 0;
  uint8_t lod = 0;
  V3 pos;                  // reference point (distance test, emitter offset)
  std::vector<Key> track;  // position track; empty: drawn where modelled
  EmitterDef emitter;
  bool visible = true;
};

struct LightDef {
  std::string name;
  bool enabled = false;
  V3 pos;
  V3 ambient, diffuse{1, 1, 1}, specular{1, 1, 1};
  std::vector<Key> track;
};

struct SceneDef {
  std::string name;
  int frames = 0;
  float fov = 1.0f;  // radians
  float near = 1, far = 10000;
  float draw_distance = 100000;
  std::vector<MaterialDef> materials;
  std::vector<ObjectDef> objects;
  std::vector<Key> cam_pos, cam_target;
  LightDef lights[8];

  int material(const MaterialDef& m) {
    materials.push_back(m);
    return static_cast<int>(materials.size() - 1);
  }
  ObjectDef& object(const std::string& name, Mesh mesh, int material) {
    objects.push_back({});
    objects.back().name = name;
    objects.back().mesh = std::move(mesh);
    objects.back().material = material;
    return objects.back();
  }
  size_t triangles() const;
};

// Writes DEF to PATH with _3DL_SAVE.
void save_scene(const SceneDef& def, const std::string& path);

}  // namespace content
