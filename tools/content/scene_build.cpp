#include "scene_build.h"

#include <cstring>

#include "3dloom/_3dl_io.h"

namespace content {

using namespace loom_format;

size_t SceneDef::triangles() const {
  size_t n = 0;
  for (const auto& o : objects) n += o.mesh.triangles();
  return n;
}

namespace {

_3DL_RGB rgb(V3 v) { return {v.x, v.y, v.z}; }
_3DL_VECTOR vec(V3 v) { return {v.x, v.y, v.z}; }

// The arrays a saved scene points into.
struct Arrays {
  std::vector<_3DL_MATERIAL> materials;
  std::vector<_3DL_OBJECT> objects;
  std::vector<std::vector<_3DL_VECTOR>> vertex, normal;
  std::vector<std::vector<_3DL_RGB>> colour;
  std::vector<std::vector<_3DL_TEXTCOORD>> uv;
  std::vector<std::vector<_3DL_FACE>> face;
  std::vector<std::vector<_3DL_KEYVECTOR>> track;
  std::vector<_3DL_KEYVECTOR> cam_pos, cam_target;
  std::vector<std::vector<_3DL_KEYVECTOR>> light_track;
};

std::vector<_3DL_KEYVECTOR> keys(const std::vector<Key>& in, const std::string& what) {
  std::vector<_3DL_KEYVECTOR> out;
  for (const auto& k : in) {
    if (!out.empty() && k.frame <= out.back().KEY) fail(what + ": key frames must increase");
    out.push_back({k.frame, k.at.x, k.at.y, k.at.z});
  }
  return out;
}

_3DL_MATERIAL material_record(const MaterialDef& d) {
  _3DL_MATERIAL m;
  std::memset(&m, 0, sizeof m);
  m.NAME = kivutils::make_pstring(d.name);
  m.TEXTNAME = kivutils::make_pstring(d.texture);
  m.ENVTEXTNAME = kivutils::make_pstring(d.env_texture);
  m.TRANSPARENCY = d.transparency;
  m.UTILE = d.utile;
  m.VTILE = d.vtile;
  m.TEXTURETYPE = 24;
  m.TEXTURED = d.texture.empty() ? 0 : 1;
  m.AMBIENT = rgb(d.ambient);
  m.DIFFUSE = rgb(d.diffuse);
  m.SPECULAR = rgb(d.specular);
  m.SHINE = d.shine;
  m.ENVMAP = d.env_texture.empty() ? 0 : 1;
  m.MAGTYPE = d.magtype;
  m.RECEIVELIGHT = d.lit ? 1 : 0;
  m.ALPHATEST = d.alphatest;
  m.DEPTHTEST = d.depthtest;
  m.BLEND = d.blend;
  m.TEXTUREWRAP = d.wrap;
  m.CONSTANTALPHA = d.constant_alpha;
  m.FLARESIZE = 0;
  m.DEPTHMODE = d.depthmode;
  return m;
}

}  // namespace

void save_scene(const SceneDef& def, const std::string& path) {
  Arrays a;
  for (const auto& m : def.materials) a.materials.push_back(material_record(m));
  const size_t n = def.objects.size();
  a.vertex.resize(n);
  a.normal.resize(n);
  a.colour.resize(n);
  a.uv.resize(n);
  a.face.resize(n);
  a.track.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const ObjectDef& d = def.objects[i];
    if (d.material < 0 || d.material >= static_cast<int>(def.materials.size()))
      fail(def.name + ": object " + d.name + " names a material that does not exist");
    const Mesh& mesh = d.mesh;
    for (size_t v = 0; v < mesh.pos.size(); ++v) {
      a.vertex[i].push_back(vec(mesh.pos[v]));
      a.normal[i].push_back(vec(mesh.nrm[v]));
      a.colour[i].push_back(rgb(mesh.col[v]));
      a.uv[i].push_back({mesh.uv[v].x, mesh.uv[v].y});
    }
    for (const auto& t : mesh.tri) {
      for (int k = 0; k < 3; ++k)
        if (t[k] < 0 || t[k] >= static_cast<int32_t>(mesh.pos.size())) fail(def.name + ": bad index in " + d.name);
      a.face[i].push_back({t[0], t[1], t[2]});
    }
    a.track[i] = keys(d.track, def.name + " " + d.name);

    _3DL_OBJECT o;
    std::memset(&o, 0, sizeof o);
    o.RENDERMODE = 0;
    o.NORMALS = 1;
    o.TEXTURE = d.texcoords ? 1 : 0;
    o.COLOR = d.vertex_colours ? 1 : 0;
    o.VISIBLE = d.visible ? 1 : 0;
    o.NAME = kivutils::make_pstring(d.name);
    o.VERTICES = static_cast<int32_t>(mesh.pos.size());
    o.FACES = static_cast<int32_t>(mesh.tri.size());
    o.MATERIAL = d.material;
    o.POSKEYS = static_cast<int32_t>(a.track[i].size());
    o.BACKFACECULL = d.cull ? 1 : 0;
    o.PASSNO = d.pass;
    o.LOD = d.lod;
    for (int r = 0; r < 4; ++r) o.INITMATRIX[r][r] = 1.0f;
    o.POS = vec(d.pos);
    const EmitterDef& e = d.emitter;
    o.PARTICLE.ENABLED = e.enabled ? 1 : 0;
    o.PARTICLE.DELTAVECTOR = vec(e.velocity);
    o.PARTICLE.DELTAVECTORSPREAD = vec(e.velocity_spread);
    o.PARTICLE.COLOR = rgb(e.colour);
    o.PARTICLE.COLORSPREAD = rgb(e.colour_spread);
    o.PARTICLE.COLORATTRIB = e.colour_attrib;
    o.PARTICLE.POWER = e.power;
    o.PARTICLE.DELTAPOWER = e.delta_power;
    o.PARTICLE.NEWPARTICLE = e.enabled ? e.per_call : 0;
    o.PARTICLE.TEXTURENAME = kivutils::make_pstring(e.enabled ? e.texture : "");
    o.PARTICLE.SIZE = e.size;
    a.objects.push_back(o);
  }
  for (size_t i = 0; i < n; ++i) {
    _3DL_OBJECT& o = a.objects[i];
    o.VERTEX = a.vertex[i].data();
    o.VERTEXNORMAL = a.normal[i].data();
    o.CVERTEX = o.COLOR ? a.colour[i].data() : nullptr;
    o.TEXCOORD = o.TEXTURE ? a.uv[i].data() : nullptr;
    o.FACE = a.face[i].data();
    o.POSITION = a.track[i].empty() ? nullptr : a.track[i].data();
  }
  a.cam_pos = keys(def.cam_pos, def.name + " camera");
  a.cam_target = keys(def.cam_target, def.name + " camera target");

  _3DL_SCENE s;
  std::memset(&s, 0, sizeof s);
  s.MAJORVERSION = 1;
  s.MINORVERSION = 1;
  s.NAME = kivutils::make_pstring(def.name);
  s.FRAMES = def.frames;
  s.MATERIALS = static_cast<int32_t>(a.materials.size());
  s.OBJECTS = static_cast<int32_t>(a.objects.size());
  s.CAMFOV = def.fov;
  s.CAMNEAR = def.near;
  s.CAMFAR = def.far;
  s.CAMPOSKEYS = static_cast<int32_t>(a.cam_pos.size());
  s.CAMTARGETKEYS = static_cast<int32_t>(a.cam_target.size());
  s.MATERIAL = a.materials.data();
  s.OBJ = a.objects.data();
  s.CAMPOSITION = a.cam_pos.data();
  s.CAMTARGET = a.cam_target.data();
  s.DRAWDISTANCE = def.draw_distance;
  a.light_track.resize(8);
  for (int l = 0; l < 8; ++l) {
    const LightDef& d = def.lights[l];
    _3DL_LIGHT& L = s.LIGHT[l];
    L.NAME = kivutils::make_pstring(d.name.empty() ? "light" + std::to_string(l) : d.name);
    L.POS = vec(d.pos);
    a.light_track[l] = keys(d.track, def.name + " light");
    L.POSKEYS = static_cast<int32_t>(a.light_track[l].size());
    L.POSITION = a.light_track[l].empty() ? nullptr : a.light_track[l].data();
    L.AMBIENT = rgb(d.ambient);
    L.DIFFUSE = rgb(d.diffuse);
    L.SPECULAR = rgb(d.specular);
    L.ENABLED = d.enabled ? 1 : 0;
  }
  make_dirs(path);
  loom_io::_3DL_SAVE(s, path);
}

}  // namespace content
