#include "checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "3dloom/_3dl_io.h"
#include "content_common.h"
#include "ife/ife_parse.h"
#include "interfaces.h"
#include "keyboard.h"
#include "kivutils/tl.h"
#include "mocap/mocap_io.h"
#include "mocap_take.h"
#include "scenes.h"
#include "textures.h"

namespace content {

namespace {

using namespace loom_format;

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path + ": missing");
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void need(bool ok, const std::string& file, const std::string& what) {
  if (!ok) fail(file + ": " + what);
}

// Decodes the picture with the image loader module the program uses.
void check_texture(const std::string& path, std::set<std::string>& seen) {
  if (!seen.insert(path).second) return;
  kivutils::PXBITMAP bmp = kivutils::TXLOAD(path);
  need(bmp != nullptr, path, "the image loader cannot read it");
  const bool ok = bmp->WIDTH > 0 && bmp->HEIGHT > 0 && (bmp->BPP == 24 || bmp->BPP == 32);
  kivutils::TXFREE(bmp);
  need(ok, path, "not a 24- or 32-bit picture");
}

struct Box {
  V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void add(const _3DL_VECTOR& v) {
    lo = {std::min(lo.x, v.X), std::min(lo.y, v.Y), std::min(lo.z, v.Z)};
    hi = {std::max(hi.x, v.X), std::max(hi.y, v.Y), std::max(hi.z, v.Z)};
  }
};

Box box_of(const _3DL_OBJECT& o) {
  Box b;
  for (int32_t v = 0; v < o.VERTICES; ++v) b.add(o.VERTEX[v]);
  return b;
}

void check_keyboard(const _3DL_SCENE& s, const std::string& file) {
  need(s.OBJECTS >= STUDIO_OBJECTS, file, "fewer than 343 objects");
  need(s.MATERIALS > MAT_WHITE_DOWN, file, "the key materials 39-42 are missing");
  std::set<int32_t> used;
  float last_white_x = -1e30f;
  for (int i = 0; i < KEY_COUNT; ++i) {
    const int note = KEY_LOW_NOTE + i;
    const _3DL_OBJECT& o = s.OBJ[GOMB[i]];
    const std::string key = "key for note " + std::to_string(note) + " (object " + std::to_string(GOMB[i]) + ")";
    need(used.insert(GOMB[i]).second, file, key + " is used twice");
    need(o.MATERIAL == (is_black_note(note) ? MAT_BLACK_UP : MAT_WHITE_UP), file, key + " has the wrong material");
    need(o.POSKEYS >= 1, file, key + " is not placed by a position track");
    need(o.VISIBLE != 0, file, key + " is hidden");
    const Box b = box_of(o);
    // The hinge is the origin: the key lies in front of it (towards -Y).
    need(b.hi.y <= 0.5f && b.hi.y >= -0.5f && b.lo.y < -20.0f, file, key + " is not hinged at its origin");
    need(std::fabs(b.lo.x + b.hi.x) < 0.5f, file, key + " is not centred on its hinge");
    if (!is_black_note(note)) {
      need(o.POSITION[0].X > last_white_x, file, key + " is out of order along the keyboard");
      last_white_x = o.POSITION[0].X;
    }
  }
  const _3DL_MATERIAL& wu = s.MATERIAL[MAT_WHITE_UP];
  const _3DL_MATERIAL& wd = s.MATERIAL[MAT_WHITE_DOWN];
  need(std::fabs(wu.DIFFUSE.R - wd.DIFFUSE.R) + std::fabs(wu.DIFFUSE.G - wd.DIFFUSE.G) +
               std::fabs(wu.DIFFUSE.B - wd.DIFFUSE.B) > 0.2f,
       file, "a pressed white key looks like a released one");
}

void check_spinners(const _3DL_SCENE& s, const std::string& file) {
  need(s.OBJECTS >= 6, file, "fewer than six objects");
  for (int i = 0; i < 6; ++i) {
    const _3DL_OBJECT& o = s.OBJ[i];
    const std::string what = "object " + std::to_string(i);
    need(o.POSKEYS >= 1, file, what + " is not placed by a position track");
    const Box b = box_of(o);
    const V3 c = (b.lo + b.hi) * 0.5f;
    const float size = length(b.hi - b.lo);
    need(length(c) < 0.1f * size, file, what + " is not modelled around its own origin");
  }
}

std::string check_scene(const SceneInfo& info, std::set<std::string>& textures) {
  const std::string file = std::string("3DData/") + info.name + ".3dl";
  _3DL_SCENE s;
  std::memset(&s, 0, sizeof s);
  loom_io::_3DL_LOAD(s, file);
  need(s.CAMPOSKEYS >= 2 && s.CAMTARGETKEYS >= 2, file, "camera tracks need two keys each");
  need(s.CAMPOSITION[0].KEY <= 0 && s.CAMTARGET[0].KEY <= 0, file, "camera tracks start after frame 0");
  need(s.CAMPOSITION[s.CAMPOSKEYS - 1].KEY >= info.last_frame &&
           s.CAMTARGET[s.CAMTARGETKEYS - 1].KEY >= info.last_frame,
       file, "camera tracks end before frame " + std::to_string(info.last_frame));
  need(s.CAMNEAR > 0 && s.CAMFAR > s.CAMNEAR && s.CAMFOV > 0.1f && s.CAMFOV < 2.5f, file, "odd camera lens");
  int64_t triangles = 0;
  int emitters = 0;
  for (int32_t i = 0; i < s.OBJECTS; ++i) {
    const _3DL_OBJECT& o = s.OBJ[i];
    const std::string what = "object " + std::to_string(i);
    need(o.MATERIAL >= 0 && o.MATERIAL < s.MATERIALS, file, what + " names no material");
    for (int32_t f = 0; f < o.FACES; ++f)
      need(o.FACE[f].A >= 0 && o.FACE[f].A < o.VERTICES && o.FACE[f].B >= 0 && o.FACE[f].B < o.VERTICES &&
               o.FACE[f].C >= 0 && o.FACE[f].C < o.VERTICES,
           file, what + " has a face outside its vertices");
    triangles += o.FACES;
    if (o.PARTICLE.ENABLED) {
      ++emitters;
      need(o.PARTICLE.POWER > 0 && o.PARTICLE.DELTAPOWER > 0 && o.PARTICLE.NEWPARTICLE > 0, file,
           what + " has an emitter that cannot live");
      if (!o.PARTICLE.TEXTURENAME.empty()) check_texture("Textures/" + o.PARTICLE.TEXTURENAME.str(), textures);
    }
  }
  need((emitters > 0) == info.particles, file, info.particles ? "no particle emitters" : "emitters in a scene without particles");
  for (int32_t m = 0; m < s.MATERIALS; ++m) {
    const _3DL_MATERIAL& mat = s.MATERIAL[m];
    if (mat.TEXTURED) check_texture("Textures/" + mat.TEXTNAME.str(), textures);
    if (mat.ENVMAP) check_texture("Textures/" + mat.ENVTEXTNAME.str(), textures);
  }
  if (std::string(info.name) == "studio_test4") check_keyboard(s, file);
  if (std::string(info.name) == "part2") check_spinners(s, file);
  std::ostringstream line;
  line << file << ": " << s.OBJECTS << " objects, " << s.MATERIALS << " materials, " << triangles
       << " triangles, " << emitters << " emitters, camera keys " << s.CAMPOSKEYS << "/" << s.CAMTARGETKEYS;
  loom_io::_3DL_FREE(s);
  return line.str();
}

std::string check_interface(const std::string& name, std::set<std::string>& textures) {
  const std::string file = "Interfaces/" + name + ".ife";
  const auto bytes = read_bytes(file);
  const ife_main::ParsedInterface in =
      ife_main::parse_interface(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
  need(!in.layers.empty(), file, "no layers");
  int32_t first = 1 << 30, last = -(1 << 30);
  for (const auto& l : in.layers) {
    need(!l.keys.empty(), file, "layer " + l.layer_name + " has no keys");
    need(l.blend <= 4, file, "layer " + l.layer_name + " has an unknown blend mode");
    for (size_t k = 0; k < l.keys.size(); ++k) {
      need(l.keys[k].INTERPOLATION <= 2, file, "layer " + l.layer_name + " has an unknown interpolation");
      if (k > 0) need(l.keys[k].TIME > l.keys[k - 1].TIME, file, "layer " + l.layer_name + ": key times must increase");
    }
    first = std::min(first, l.keys.front().TIME);
    last = std::max(last, l.keys.back().TIME);
    check_texture("Textures/" + l.texture_name, textures);
  }
  if (name == "fadein") {
    const auto& k = in.layers[0].keys;
    need(k.front().TIME == 0 && k.front().A == 255 && k.back().A == 0 && k.back().TIME <= 200, file,
         "must open from black within its first 200 time units");
  }
  if (name == "fadeout") {
    const auto& k = in.layers[0].keys;
    need(k.front().TIME == 0 && (k.front().A == 0 || k.front().WIDTH == 0) && k.back().A == 255 &&
             k.back().TIME <= 1000,
         file,
         "must close to black by time 1000");
  }
  std::ostringstream line;
  line << file << ": " << in.layers.size() << " layers, times " << first << ".." << last;
  return line.str();
}

// The lit tile under a foot is centred on trunc(round(x) / 200) * 200 (and
// likewise for y) and 200 wide: count the frames of the part in which a
// foot near the floor is outside it.
int planted_feet_off_their_tiles(const mocap_io::MOCAP_SCENE& take) {
  auto tile_of = [](float v) { return static_cast<float>(static_cast<int32_t>(std::nearbyint(v)) / 200 * 200); };
  int off = 0;
  for (int32_t f = 20; f < std::min<int32_t>(take.NUMOFKEYS, 1004); ++f)
    for (int foot : {71, 79}) {
      const auto& q = take.CONTROL[foot].POSITION[f];
      if (q.Z > 10) continue;
      if (std::fabs(q.X - tile_of(q.X)) > 100 || std::fabs(q.Y - tile_of(q.Y)) > 100) ++off;
    }
  return off;
}

std::string check_mocap() {
  const std::string file = "Data/built.mcd";
  mocap_io::MOCAP_SCENE take;
  std::memset(&take, 0, sizeof take);
  mocap_io::MOCAP_LOAD(take, file);
  need(take.NUMOFCONTROLS >= 80, file, "fewer than 80 controls");
  need(take.NUMOFKEYS >= 1004, file, "fewer than 1004 frames");
  float head_lo = 1e9f, head_hi = -1e9f, foot_lo = 1e9f, foot_hi = -1e9f, top = -1e9f;
  for (int32_t f = 0; f < take.NUMOFKEYS; ++f) {
    const auto* c = take.CONTROL;
    head_lo = std::min(head_lo, c[7].POSITION[f].Z);
    head_hi = std::max(head_hi, c[7].POSITION[f].Z);
    for (int foot : {71, 79}) {
      foot_lo = std::min(foot_lo, c[foot].POSITION[f].Z);
      foot_hi = std::max(foot_hi, c[foot].POSITION[f].Z);
    }
    for (int32_t i = 0; i < take.NUMOFCONTROLS; ++i) top = std::max(top, c[i].POSITION[f].Z);
  }
  const float tall = 180 * FIGURE_SCALE_Z;
  need(head_lo > 0.7f * tall && head_hi < 1.25f * tall, file, "the head is not where the figure's height has it");
  need(foot_lo >= 0 && foot_lo < 10 && foot_hi < 100, file, "the feet leave the floor");
  need(planted_feet_off_their_tiles(take) == 0, file, "a planted foot is beside its lit floor tile");
  std::ostringstream line;
  line << file << ": " << take.NUMOFCONTROLS << " controls, " << take.NUMOFKEYS << " frames, head "
       << num(head_lo, 1) << ".." << num(head_hi, 1) << " cm, feet " << num(foot_lo, 1) << ".." << num(foot_hi, 1)
       << " cm, highest marker " << num(top, 1) << " cm";
  mocap_io::MOCAP_FREE(take);
  return line.str();
}

std::string check_zsizsa() {
  const std::string file = "Data/zsizsa.dat";
  const auto data = read_bytes(file);
  const size_t frame = static_cast<size_t>(ZSIZSA_SIZE) * ZSIZSA_SIZE * 3;
  need(data.size() == frame * ZSIZSA_FRAMES, file, "not 100 frames of 64 x 64 RGB");
  auto diff = [&](int a, int b) {
    double sum = 0;
    for (size_t i = 0; i < frame; ++i) sum += std::abs(data[a * frame + i] - data[b * frame + i]);
    return sum / frame;
  };
  double step = 0;
  for (int f = 0; f + 1 < ZSIZSA_FRAMES; ++f) step = std::max(step, diff(f, f + 1));
  const double seam = diff(ZSIZSA_FRAMES - 1, 0);
  need(seam <= step * 1.5 + 0.5, file, "the loop jumps from the last frame to the first");
  need(step > 0.1, file, "the frames do not move");
  std::ostringstream line;
  line << file << ": 100 frames, largest step " << num(step, 2) << ", seam " << num(seam, 2);
  return line.str();
}

std::string check_flare(std::set<std::string>& textures) {
  const std::string file = "Textures/flare_rgb.tga";
  check_texture(file, textures);
  kivutils::PXBITMAP bmp = kivutils::TXLOAD(file);
  need(bmp != nullptr, file, "unreadable");
  const int bpp = bmp->BPP / 8, w = bmp->WIDTH, h = bmp->HEIGHT;
  auto at = [&](int x, int y) { return bmp->IMAGE[(static_cast<size_t>(y) * w + x) * bpp]; };
  const bool dark_edges = at(0, 0) < 4 && at(w - 1, 0) < 4 && at(0, h - 1) < 4 && at(w - 1, h - 1) < 4 &&
                          at(w / 2, 0) < 4 && at(0, h / 2) < 4;
  const bool bright_centre = at(w / 2, h / 2) > 200;
  kivutils::TXFREE(bmp);
  need(dark_edges && bright_centre, file, "not a round glow, black outside");
  return file + ": glow sprite " + std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

CheckReport check_tree(bool music) {
  CheckReport report;
  std::set<std::string> textures;
  for (const auto& info : SCENES) report.lines.push_back(check_scene(info, textures));
  for (const char* name : INTERFACE_NAMES) report.lines.push_back(check_interface(name, textures));
  report.lines.push_back(check_mocap());
  report.lines.push_back(check_zsizsa());
  report.lines.push_back(check_flare(textures));
  if (music) {
    for (const char* f : {"Data/demo21.ogg", "Data/demo21.msd"})
      need(read_bytes(f).size() > 1000, f, "missing or empty");
    report.lines.push_back("Data/demo21.ogg, Data/demo21.msd: present");
  }
  report.lines.push_back(std::to_string(textures.size()) + " textures decoded by the image loader");
  return report;
}

}  // namespace content
