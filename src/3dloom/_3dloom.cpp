#include "3dloom/_3dloom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "3dloom/_3dl_spline.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/kivmem.h"
#include "kivutils/wm.h"

namespace loom {

_3DL_VECTOR CAMPOSITION{0.0f, 0.0f, 0.0f};
_3DL_VECTOR CAMTARGET{0.0f, 0.0f, 0.0f};
float _3DL_GSCALE = 1.0f;
int32_t MOUSEX = 0;
int32_t MOUSEY = 0;
float _3DL_AMBIENT_R = 1.0f, _3DL_AMBIENT_G = 1.0f, _3DL_AMBIENT_B = 1.0f;
float _3DL_MOVE_X = 0.0f, _3DL_MOVE_Y = 0.0f, _3DL_MOVE_Z = 0.0f;
int32_t _3DL_RENDERED_FACE = 0;
int32_t _3DL_RENDERED_OBJ = 0;
int32_t _3DL_RENDERED_PARTICLE = 0;
int32_t _3DL_FLARE_INTERNAL = 5;
int32_t _3DL_FBSIZE = 0;
int32_t _3DL_FRAME_BUFFER_TEXTURE = 0;
uint32_t RANDSEED = 0;

namespace {

// Ambient colour of _3DL_IAMBIENT; kept for hosts, no drawing reads it.
float _3DL_IAMBIENT_R = 1.0f, _3DL_IAMBIENT_G = 1.0f, _3DL_IAMBIENT_B = 1.0f;

constexpr double PI = 3.14159265358979323846;
constexpr double ASPECT = 1.3333333333333333;  // 4:3 whatever the window
constexpr float SETCAM_SCALE = 0.00001f;
constexpr GLsizei PICK_BUFFER = 512;
constexpr int32_t NO_OBJECT = 65535;

const char* const NO_CAMERA_RENDER =
    "3DLOOM: Scene not renderable without camera animation target and position track";
const char* const NO_CAMERA_SETCAM =
    "3DLoom: Scene not renderable without camera animation target and position track";

// ---- small helpers ----------------------------------------------------------

_3DL_VECTOR add(_3DL_VECTOR a, _3DL_VECTOR b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

void require_camera_tracks(const _3DL_SCENE& scene, const char* message) {
  if (scene.CAMPOSKEYS == 0 || scene.CAMTARGETKEYS == 0) kivutils::MSGBOX(message);
}

// Projection of every camera set-up: perspective at 4:3, then a uniform
// eye-space scale (so the effective clipping distances are near/s and far/s).
void multiply_projection(const _3DL_SCENE& scene, float scale) {
  glu::GLUPERSPECTIVE(scene.CAMFOV * 180.0 / PI, ASPECT, scene.CAMNEAR, scene.CAMFAR);
  gl::GLSCALEF(scale, scale, scale);
}

void load_projection(const _3DL_SCENE& scene, float scale) {
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLLOADIDENTITY();
  multiply_projection(scene, scale);
}

void look_at(_3DL_VECTOR eye, _3DL_VECTOR target) {
  glu::GLULOOKAT(eye.X, eye.Y, eye.Z, target.X, target.Y, target.Z, 0.0, 0.0, 1.0);
}

void load_texture_identity() {
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
}

// Camera of the frame into the engine variables, model-view = the camera.
void place_camera(const _3DL_SCENE& scene, float frame) {
  loom_spline::SPLINE_CAMVECTORS(CAMPOSITION, CAMTARGET, scene, frame);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLLOADIDENTITY();
  look_at(CAMPOSITION, CAMTARGET);
}

// The object's reference point moved by its position track at the frame.
_3DL_VECTOR track_offset(const _3DL_SCENE& scene, int32_t index, float frame) {
  _3DL_VECTOR p{0.0f, 0.0f, 0.0f};
  if (scene.OBJ[index].POSKEYS != 0) loom_spline::SPLINE_LINEAR_POS(p, scene, index, frame);
  return p;
}

void translate_by_track(const _3DL_SCENE& scene, int32_t index, float frame) {
  if (scene.OBJ[index].POSKEYS == 0) return;
  const _3DL_VECTOR p = track_offset(scene, index, frame);
  gl::GLTRANSLATEF(p.X, p.Y, p.Z);
}

void set_rgba(GLenum face, GLenum what, _3DL_RGB c) {
  const GLfloat v[4] = {c.R, c.G, c.B, 1.0f};
  gl::GLMATERIALFV(face, what, v);
}

// ---- objects ------------------------------------------------------------------

bool within_draw_distance(const _3DL_SCENE& scene, const _3DL_OBJECT& o) {
  if (o.LOD == 0) return true;
  if (o.LOD != 1) return false;
  const double dx = static_cast<double>(CAMPOSITION.X) - o.POS.X;
  const double dy = static_cast<double>(CAMPOSITION.Y) - o.POS.Y;
  const double dz = static_cast<double>(CAMPOSITION.Z) - o.POS.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= scene.DRAWDISTANCE;
}

void draw_elements(const _3DL_OBJECT& o) {
  if (o.RENDERMODE == 1) {
    gl::GLDRAWELEMENTS(GL_TRIANGLE_STRIP, o.STRIPLENGTH, GL_UNSIGNED_SHORT, o.STRIP);
  } else {
    gl::GLDRAWELEMENTS(GL_TRIANGLES, o.FACES * 3, GL_UNSIGNED_INT, o.FACE);
  }
}

// The material colours, shininess and texture tiling the current scene
// render has set. Objects that share them skip setting them again: each
// set makes the driver recompute its lighting and texture-matrix state for
// the next draw. Only valid inside a scene render, where nothing else
// touches this state; a direct object draw sets everything.
struct SetMaterial {
  bool valid = false;
  _3DL_RGB ambient{}, diffuse{}, specular{};
  int32_t shine = 0;
  float utile = 0.0f, vtile = 0.0f;
};
bool g_in_scene_render = false;
SetMaterial g_set_material;

bool same_rgb(_3DL_RGB a, _3DL_RGB b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

void set_material_colours(const _3DL_MATERIAL& m) {
  SetMaterial& was = g_set_material;
  const bool known = g_in_scene_render && was.valid;
  if (!known || !same_rgb(was.ambient, m.AMBIENT)) set_rgba(GL_FRONT_AND_BACK, GL_AMBIENT, m.AMBIENT);
  if (!known || !same_rgb(was.diffuse, m.DIFFUSE)) set_rgba(GL_FRONT_AND_BACK, GL_DIFFUSE, m.DIFFUSE);
  if (!known || !same_rgb(was.specular, m.SPECULAR)) set_rgba(GL_FRONT_AND_BACK, GL_SPECULAR, m.SPECULAR);
  gl::GLSHADEMODEL(GL_SMOOTH);
  if (!known || was.shine != m.SHINE) gl::GLMATERIALI(GL_FRONT_AND_BACK, GL_SHININESS, m.SHINE);
  // Tiling scales the texture coordinates; the texture matrix stays selected
  // until the object is done.
  if (!known || was.utile != m.UTILE || was.vtile != m.VTILE) {
    load_texture_identity();
    gl::GLSCALEF(m.UTILE, m.VTILE, 1.0f);
  }
  was = {g_in_scene_render, m.AMBIENT, m.DIFFUSE, m.SPECULAR, m.SHINE, m.UTILE, m.VTILE};
}

void apply_object_material(const _3DL_OBJECT& o, const _3DL_MATERIAL& m) {
  if (o.BACKFACECULL) {
    gl::GLENABLE(GL_CULL_FACE);
    gl::GLCULLFACE(GL_BACK);
  } else {
    gl::GLDISABLE(GL_CULL_FACE);
  }
  if (m.RECEIVELIGHT) {
    gl::GLENABLE(GL_LIGHTING);
  } else {
    gl::GLDISABLE(GL_LIGHTING);
  }
  if (m.TEXTURED) {
    gl::GLENABLE(GL_TEXTURE_2D);
    gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(m.TEXTURE));
    const GLint wrap = m.TEXTUREWRAP == 1 ? GL_CLAMP : GL_REPEAT;
    gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  } else {
    gl::GLDISABLE(GL_TEXTURE_2D);
  }
  set_material_colours(m);
}

void draw_surface(const _3DL_OBJECT& o, const _3DL_MATERIAL& m) {
  const bool texcoords = o.TEXTURE && m.TEXTURED;
  gl::GLENABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLVERTEXPOINTER(3, GL_FLOAT, 12, o.VERTEX);
  if (o.NORMALS) {
    gl::GLENABLECLIENTSTATE(GL_NORMAL_ARRAY);
    gl::GLNORMALPOINTER(GL_FLOAT, 12, o.VERTEXNORMAL);
  }
  if (texcoords) {
    gl::GLENABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
    gl::GLTEXCOORDPOINTER(2, GL_FLOAT, 8, o.TEXCOORD);
  }
  if (o.COLOR) {
    gl::GLENABLECLIENTSTATE(GL_COLOR_ARRAY);
    gl::GLCOLORPOINTER(3, GL_FLOAT, 12, o.CVERTEX);
  }
  gl::GLCOLOR4F(m.AMBIENT.R, m.AMBIENT.G, m.AMBIENT.B, m.CONSTANTALPHA);
  draw_elements(o);
  gl::GLDISABLECLIENTSTATE(GL_VERTEX_ARRAY);
  if (o.NORMALS) gl::GLDISABLECLIENTSTATE(GL_NORMAL_ARRAY);
  if (o.TEXTURE) gl::GLDISABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
  if (o.COLOR) gl::GLDISABLECLIENTSTATE(GL_COLOR_ARRAY);
}

// The reflection added over the surface just drawn, at the same depth.
void draw_environment(const _3DL_OBJECT& o, const _3DL_MATERIAL& m) {
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(m.ENVTEXTURE));
  gl::GLENABLE(GL_TEXTURE_GEN_S);
  gl::GLENABLE(GL_TEXTURE_GEN_T);
  gl::GLTEXGENI(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  gl::GLTEXGENI(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  gl::GLDEPTHFUNC(GL_EQUAL);
  gl::GLENABLE(GL_BLEND);
  gl::GLBLENDFUNC(GL_ONE, GL_ONE);
  gl::GLENABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLVERTEXPOINTER(3, GL_FLOAT, 12, o.VERTEX);
  if (o.NORMALS) {
    gl::GLENABLECLIENTSTATE(GL_NORMAL_ARRAY);
    gl::GLNORMALPOINTER(GL_FLOAT, 12, o.VERTEXNORMAL);
  }
  draw_elements(o);
  gl::GLDISABLECLIENTSTATE(GL_VERTEX_ARRAY);
  if (o.NORMALS) gl::GLDISABLECLIENTSTATE(GL_NORMAL_ARRAY);
  gl::GLDEPTHFUNC(GL_LEQUAL);
  gl::GLDISABLE(GL_TEXTURE_GEN_S);
  gl::GLDISABLE(GL_TEXTURE_GEN_T);
  gl::GLDISABLE(GL_BLEND);
}

// ---- scenes ---------------------------------------------------------------------

void apply_alpha_blend_depth(const _3DL_MATERIAL& m) {
  if (m.ALPHATEST != 0.0f) {
    gl::GLENABLE(GL_ALPHA_TEST);
    gl::GLALPHAFUNC(GL_GREATER, m.ALPHATEST);
  } else {
    gl::GLDISABLE(GL_ALPHA_TEST);
  }
  switch (m.BLEND) {
    case 0: gl::GLDISABLE(GL_BLEND); break;
    case 1: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_ONE, GL_ONE); break;
    case 2: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 3: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA); break;
    case 4: gl::GLENABLE(GL_BLEND); gl::GLBLENDFUNC(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR); break;
    default: break;  // 5 and above: the previous object's blending stays
  }
  switch (m.DEPTHTEST) {
    case 0: gl::GLDEPTHMASK(GL_TRUE); gl::GLENABLE(GL_DEPTH_TEST); break;
    case 1: gl::GLDEPTHMASK(GL_FALSE); gl::GLENABLE(GL_DEPTH_TEST); break;
    case 2: gl::GLDEPTHMASK(GL_TRUE); gl::GLDISABLE(GL_DEPTH_TEST); break;
    case 3: gl::GLDEPTHMASK(GL_FALSE); gl::GLDISABLE(GL_DEPTH_TEST); break;
    default: break;  // 4 and above: depth state stays
  }
  gl::GLDEPTHFUNC(GL_LESS);
}

void apply_depth_mode(const _3DL_MATERIAL& m) {
  switch (m.DEPTHMODE) {
    case 0: gl::GLDEPTHFUNC(GL_LESS); break;
    case 1: gl::GLDEPTHFUNC(GL_LEQUAL); break;
    case 2: gl::GLDEPTHFUNC(GL_EQUAL); break;
    case 3: gl::GLDEPTHFUNC(GL_GREATER); break;
    case 4: gl::GLDEPTHFUNC(GL_GEQUAL); break;
    default: break;  // stays GL_LESS
  }
}

void set_up_lights(const _3DL_SCENE& scene, float frame) {
  for (int32_t i = 0; i < LIGHTS; ++i) {
    const _3DL_LIGHT& light = scene.LIGHT[i];
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
    if (!light.ENABLED) {
      gl::GLDISABLE(id);
      continue;
    }
    gl::GLENABLE(id);
    const GLfloat ambient[4] = {light.AMBIENT.R, light.AMBIENT.G, light.AMBIENT.B, 1.0f};
    const GLfloat diffuse[4] = {light.DIFFUSE.R, light.DIFFUSE.G, light.DIFFUSE.B, 1.0f};
    const GLfloat specular[4] = {light.SPECULAR.R, light.SPECULAR.G, light.SPECULAR.B, 1.0f};
    gl::GLLIGHTFV(id, GL_AMBIENT, ambient);
    gl::GLLIGHTFV(id, GL_DIFFUSE, diffuse);
    gl::GLLIGHTFV(id, GL_SPECULAR, specular);
    gl::GLLIGHTF(id, GL_SPOT_CUTOFF, 180.0f);
    _3DL_VECTOR p = light.POS;
    if (light.POSKEYS > 0) loom_spline::SPLINE_LIGHT_POS(p, scene, i, frame);
    const GLfloat position[4] = {p.X, p.Y, p.Z, 1.0f};
    gl::GLLIGHTFV(id, GL_POSITION, position);
  }
}

// ---- what the camera sees, and in which order --------------------------------------

struct Sphere {
  _3DL_VECTOR centre;
  float radius;
};

// The object's vertices as the object transform places them (track, then
// the static rotations X, Y, Z as _3DL_RENDEROBJECT applies them).
Sphere world_bounds(const _3DL_SCENE& scene, int32_t index, float frame) {
  const _3DL_OBJECT& o = scene.OBJ[index];
  _3DL_VECTOR lo = o.VERTEX[0], hi = o.VERTEX[0];
  for (int32_t v = 1; v < o.VERTICES; ++v) {
    const _3DL_VECTOR& p = o.VERTEX[v];
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
  }
  double c[3] = {(lo.X + hi.X) / 2.0, (lo.Y + hi.Y) / 2.0, (lo.Z + hi.Z) / 2.0};
  const double h[3] = {(hi.X - lo.X) / 2.0, (hi.Y - lo.Y) / 2.0, (hi.Z - lo.Z) / 2.0};
  const double radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  // glRotate X, Y, Z in turn: the vertex meets Z first.
  const auto rotate = [&c](int a, int b, double degrees) {
    const double r = degrees * PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    const double ca = c[a], cb = c[b];
    c[a] = cs * ca - sn * cb;
    c[b] = sn * ca + cs * cb;
  };
  rotate(0, 1, o.STATICROTATE.Z);
  rotate(2, 0, o.STATICROTATE.Y);
  rotate(1, 2, o.STATICROTATE.X);
  const _3DL_VECTOR t = track_offset(scene, index, frame);
  return {{static_cast<float>(c[0] + t.X), static_cast<float>(c[1] + t.Y), static_cast<float>(c[2] + t.Z)},
          static_cast<float>(radius)};
}

// The camera of the current scene render: its axes and frustum, as
// place_camera and load_projection set them.
struct View {
  double eye[3], forward[3], side[3], up[3];
  double scale, tan_x, tan_y, cos_x, cos_y, near_plane, far_plane;  // not near, far: macros of Windows headers
};

View current_view(const _3DL_SCENE& scene) {
  View v{};
  const double f[3] = {static_cast<double>(CAMTARGET.X) - CAMPOSITION.X,
                       static_cast<double>(CAMTARGET.Y) - CAMPOSITION.Y,
                       static_cast<double>(CAMTARGET.Z) - CAMPOSITION.Z};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  v.eye[0] = CAMPOSITION.X, v.eye[1] = CAMPOSITION.Y, v.eye[2] = CAMPOSITION.Z;
  for (int i = 0; i < 3; ++i) v.forward[i] = fl > 0 ? f[i] / fl : 0;
  // side = forward x (0, 0, 1), up = side x forward, as gluLookAt.
  const double s[3] = {v.forward[1], -v.forward[0], 0.0};
  const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1]);
  for (int i = 0; i < 3; ++i) v.side[i] = sl > 0 ? s[i] / sl : 0;
  v.up[0] = v.side[1] * v.forward[2] - v.side[2] * v.forward[1];
  v.up[1] = v.side[2] * v.forward[0] - v.side[0] * v.forward[2];
  v.up[2] = v.side[0] * v.forward[1] - v.side[1] * v.forward[0];
  v.scale = _3DL_GSCALE;
  v.tan_y = std::tan(scene.CAMFOV / 2.0);
  v.tan_x = v.tan_y * ASPECT;
  v.cos_x = 1.0 / std::sqrt(1.0 + v.tan_x * v.tan_x);
  v.cos_y = 1.0 / std::sqrt(1.0 + v.tan_y * v.tan_y);
  v.near_plane = scene.CAMNEAR;
  v.far_plane = scene.CAMFAR;
  return v;
}

// Eye-space distance along the view of the sphere's farthest point, or
// infinity when the sphere lies wholly outside the frustum. The far point
// sends what is large and around the camera (a room's floor and walls)
// after what stands in front of it, where the centre or the near point
// would draw the floor first and shade everything standing on it twice.
// A camera that looks straight up or down has no side axis: everything
// counts as seen.
double view_depth(const View& v, const Sphere& b) {
  const double d[3] = {b.centre.X - v.eye[0], b.centre.Y - v.eye[1], b.centre.Z - v.eye[2]};
  const double x = v.scale * (d[0] * v.side[0] + d[1] * v.side[1] + d[2] * v.side[2]);
  const double y = v.scale * (d[0] * v.up[0] + d[1] * v.up[1] + d[2] * v.up[2]);
  const double z = v.scale * (d[0] * v.forward[0] + d[1] * v.forward[1] + d[2] * v.forward[2]);
  // A margin for the float arithmetic of the driver's clipping.
  const double r = v.scale * b.radius * 1.01 + 1e-4 * (std::abs(z) + 1.0);
  if (v.side[0] == 0 && v.side[1] == 0) return z + r;
  const bool outside = z + r < v.near_plane || z - r > v.far_plane || (std::abs(x) - z * v.tan_x) * v.cos_x > r ||
                       (std::abs(y) - z * v.tan_y) * v.cos_y > r;
  return outside ? std::numeric_limits<double>::infinity() : z + r;
}

// An opaque object that tests and writes depth with GL_LESS ends up on the
// screen the same whichever order it is drawn in among others like it, so
// these are drawn nearest first: what lies behind then fails the depth test
// before the driver shades it. Any other material depends on what was drawn
// before it and keeps its place.
bool order_free(const _3DL_MATERIAL& m) {
  return m.BLEND == 0 && m.DEPTHTEST == 0 && (m.DEPTHMODE < 1 || m.DEPTHMODE > 4);
}

struct Placed {
  double depth;
  int32_t index;
};
std::vector<Placed> g_run;  // grows to the largest run once, then is reused

void draw_in_place(_3DL_SCENE& scene, int32_t index, float frame, bool depth_modes, bool names) {
  const _3DL_MATERIAL& m = scene.MATERIAL[scene.OBJ[index].MATERIAL];
  apply_alpha_blend_depth(m);
  if (depth_modes) apply_depth_mode(m);
  if (names) gl::GLLOADNAME(static_cast<GLuint>(index + 1));
  _3DL_RENDEROBJECT(scene, index, frame);
}

// Draws a run of order-free objects (indices in g_run) nearest first, with
// those out of view left out. The run's last object in index order is still
// drawn last, out of view or not, so that the GL state the run leaves to
// the objects after it is the one it always left.
void draw_run(_3DL_SCENE& scene, float frame, const View& view) {
  if (g_run.empty()) return;
  const int32_t last = g_run.back().index;
  g_run.pop_back();
  for (Placed& p : g_run) p.depth = view_depth(view, world_bounds(scene, p.index, frame));
  std::stable_sort(g_run.begin(), g_run.end(), [](const Placed& a, const Placed& b) { return a.depth < b.depth; });
  for (const Placed& p : g_run) {
    if (p.depth != std::numeric_limits<double>::infinity()) draw_in_place(scene, p.index, frame, true, false);
  }
  draw_in_place(scene, last, frame, true, false);
  g_run.clear();
}

// The object a scene render draws last (-1: none): the GL state it leaves is
// what the scene leaves to whatever is drawn after it.
int32_t last_drawn(const _3DL_SCENE& scene) {
  int32_t last = -1;
  for (int32_t i = 0; i < scene.OBJECTS; ++i) {
    const _3DL_OBJECT& o = scene.OBJ[i];
    if (!o.VISIBLE || o.PASSNO < 0 || o.PASSNO > scene.MAXPASS) continue;
    if (last < 0 || o.PASSNO >= scene.OBJ[last].PASSNO) last = i;
  }
  return last;
}

// An object out of view whose place in the order matters (blending,
// depth modes) is not drawn either, but its blending and depth state are
// still set: an object after it may keep them. One with a reflection pass
// is drawn (that pass leaves its own blending behind), and so is the
// scene's last object.
bool set_state_only(_3DL_SCENE& scene, int32_t index, float frame, const View& view, int32_t last) {
  const _3DL_OBJECT& o = scene.OBJ[index];
  const _3DL_MATERIAL& m = scene.MATERIAL[o.MATERIAL];
  if (index == last || o.VERTICES <= 0 || m.ENVMAP) return false;
  if (view_depth(view, world_bounds(scene, index, frame)) != std::numeric_limits<double>::infinity()) return false;
  apply_alpha_blend_depth(m);
  apply_depth_mode(m);
  return true;
}

// Draws the visible objects pass by pass (0 to MAXPASS), each in index order;
// a scene render (DEPTH_MODES) draws runs of order-free objects nearest
// first and leaves out what the camera cannot see. NAMES loads the object's
// number as the selection name before it is drawn (selection keeps index
// order: the nearest hit among equals is the earliest record).
void draw_passes(_3DL_SCENE& scene, float frame, bool depth_modes, bool names) {
  const bool reorder = depth_modes && !names;
  const View view = reorder ? current_view(scene) : View{};
  const int32_t last = reorder ? last_drawn(scene) : -1;
  for (int32_t pass = 0; pass <= scene.MAXPASS; ++pass) {
    for (int32_t i = 0; i < scene.OBJECTS; ++i) {
      const _3DL_OBJECT& o = scene.OBJ[i];
      if (!o.VISIBLE || o.PASSNO != pass) continue;
      if (reorder && o.VERTICES > 0 && order_free(scene.MATERIAL[o.MATERIAL])) {
        g_run.push_back({0.0, i});
        continue;
      }
      if (reorder) draw_run(scene, frame, view);
      if (reorder && set_state_only(scene, i, frame, view, last)) continue;
      draw_in_place(scene, i, frame, depth_modes, names);
    }
    if (reorder) draw_run(scene, frame, view);
  }
}

void set_camera_in_projection(_3DL_SCENE& scene, _3DL_VECTOR position, _3DL_VECTOR target) {
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLMATRIXMODE(GL_TEXTURE);
  gl::GLLOADIDENTITY();
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLLOADIDENTITY();
  load_projection(scene, SETCAM_SCALE);
  look_at(position, target);
}

void draw_all_but(_3DL_SCENE& scene, float frame, int32_t skipped) {
  for (int32_t i = 0; i < scene.OBJECTS; ++i) {
    if (i != skipped) _3DL_RENDEROBJECT(scene, i, frame);
  }
}

// The nearest hit of a selection buffer: smallest minimum depth (unsigned),
// the earliest record among equals. 0 with no hits or an overflow.
int32_t nearest_hit(const GLuint* buffer, GLint hits) {
  int32_t result = 0;
  GLuint best = 0;
  bool found = false;
  GLsizei at = 0;
  for (GLint h = 0; h < hits; ++h) {
    if (at + 3 > PICK_BUFFER) break;
    const GLuint count = buffer[at];
    const GLuint min_depth = buffer[at + 1];
    if (count == 0 || at + 3 + static_cast<GLsizei>(count) > PICK_BUFFER) break;
    const GLuint name = buffer[at + 3 + count - 1];
    if (!found || min_depth < best) {
      best = min_depth;
      result = static_cast<int32_t>(name);
      found = true;
    }
    at += 3 + static_cast<GLsizei>(count);
  }
  return result;
}

// ---- sprites and particles --------------------------------------------------------

struct SpriteBasis {
  _3DL_VECTOR r;
  _3DL_VECTOR u;
};

// Right and up vectors facing the camera; false when the camera looks along
// the Y axis (no basis).
bool sprite_basis(SpriteBasis& basis) {
  const double dx = static_cast<double>(CAMPOSITION.X) - CAMTARGET.X;
  const double dy = static_cast<double>(CAMPOSITION.Y) - CAMTARGET.Y;
  const double dz = static_cast<double>(CAMPOSITION.Z) - CAMTARGET.Z;
  const double lr = std::sqrt(dx * dx + dz * dz);
  const double ux = -dx * dy, uy = dx * dx + dz * dz, uz = -dz * dy;
  const double lu = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (lr == 0.0 || lu == 0.0) return false;
  basis.r = {static_cast<float>(-dz / lr), 0.0f, static_cast<float>(dx / lr)};
  basis.u = {static_cast<float>(ux / lu), static_cast<float>(uy / lu), static_cast<float>(uz / lu)};
  return true;
}

void vertex_at(_3DL_VECTOR p, _3DL_VECTOR d, float s) {
  gl::GLVERTEX3F(p.X + d.X * s, p.Y + d.Y * s, p.Z + d.Z * s);
}

// A square standing on a corner, the image laid diagonally across it.
void draw_sprite(const SpriteBasis& b, _3DL_VECTOR p, float size) {
  gl::GLBEGIN(GL_TRIANGLE_STRIP);
  gl::GLTEXCOORD2F(0.0f, 0.0f);
  vertex_at(p, b.r, -size);
  gl::GLTEXCOORD2F(1.0f, 0.0f);
  vertex_at(p, b.u, -size);
  gl::GLTEXCOORD2F(0.0f, 1.0f);
  vertex_at(p, b.u, size);
  gl::GLTEXCOORD2F(1.0f, 1.0f);
  vertex_at(p, b.r, size);
  gl::GLEND();
}

// Uniform integer 0 <= k < n (0 for n <= 0).
int32_t random_below(int32_t n) {
  RANDSEED = RANDSEED * 134775813u + 1u;
  if (n <= 0) return 0;
  return static_cast<int32_t>((static_cast<uint64_t>(RANDSEED) * static_cast<uint64_t>(n)) >> 32);
}

// Nearest integer, halves to the even one, held inside 32 bits.
int32_t nearest(double x) {
  const double r = std::nearbyint(x);
  if (!(r > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

float spread_value(float base, float spread) {
  const int32_t k = random_below(nearest(static_cast<double>(spread) * 10000.0));
  const double offset = static_cast<double>(k) - nearest(static_cast<double>(spread) * 5000.0);
  return static_cast<float>(base + offset / 10000.0);
}

// False when the pool was full and its last slot was recycled.
bool spawn(_3DL_SCENE& scene, int32_t source, _3DL_VECTOR at, int32_t& first_free) {
  const _3DL_PARTICLEDATA& e = scene.OBJ[source].PARTICLE;
  while (first_free < scene.PARTICLES && !scene.PARTICLE[first_free].DELETED) ++first_free;
  // A full pool recycles its last slot.
  const bool had_room = first_free < scene.PARTICLES;
  _3DL_PARTICLE& p = scene.PARTICLE[had_room ? first_free : scene.PARTICLES - 1];
  p.DELETED = 0;
  p.COLORATTRIB = e.COLORATTRIB;
  p.POWER = e.POWER;
  p.DELTAPOWER = e.DELTAPOWER;
  p.SOURCE = source;
  p.POS = at;
  p.COLOR.R = spread_value(e.COLOR.R, e.COLORSPREAD.R);
  p.COLOR.G = spread_value(e.COLOR.G, e.COLORSPREAD.G);
  p.COLOR.B = spread_value(e.COLOR.B, e.COLORSPREAD.B);
  p.DELTAVECTOR.X = spread_value(e.DELTAVECTOR.X, e.DELTAVECTORSPREAD.X);
  p.DELTAVECTOR.Y = spread_value(e.DELTAVECTOR.Y, e.DELTAVECTORSPREAD.Y);
  p.DELTAVECTOR.Z = spread_value(e.DELTAVECTOR.Z, e.DELTAVECTORSPREAD.Z);
  return had_room;
}

void spawn_all(_3DL_SCENE& scene, float frame) {
  int32_t first_free = 0;  // slots only fill while spawning, so the scan never goes back
  for (int32_t i = 0; i < scene.OBJECTS; ++i) {
    const _3DL_OBJECT& o = scene.OBJ[i];
    if (!o.PARTICLE.ENABLED) continue;
    const _3DL_VECTOR at = add(o.POS, track_offset(scene, i, frame));
    // Once the pool is full each further spawn would only overwrite the last
    // slot again: one does, so a count of millions costs no more than the pool.
    for (int32_t n = 0; n < o.PARTICLE.NEWPARTICLE; ++n) {
      if (!spawn(scene, i, at, first_free)) break;
    }
  }
}

// Particle sprites go to GL as one strip per texture (additive blending
// without depth writes gives the same picture in any order).
struct SpriteBatch {
  GLuint texture = 0;
  int32_t first = 0;  // first vertex in g_sprite_vertices
  int32_t count = 0;  // vertices written, or live particles while planning
};

// Made when a pool is made, never in the frame. A particle's texture is its
// emitter object's, so there is at most a batch per object, and the batch of
// an object is found once a frame.
std::vector<SpriteVertex> g_sprite_vertices;
std::vector<SpriteBatch> g_batches;
std::vector<int32_t> g_batch_of;  // per object: its batch this frame, -1: none yet

void make_room_for_batches(int32_t objects) {
  const std::size_t n = static_cast<std::size_t>(std::max(objects, 0));
  if (g_batches.size() < n) g_batches.resize(n);
  if (g_batch_of.size() < n) g_batch_of.resize(n);
}

void put_sprite(SpriteBatch& batch, const SpriteBasis& b, _3DL_VECTOR p, float size, _3DL_RGB c) {
  batch.count = append_sprite(&g_sprite_vertices[static_cast<std::size_t>(batch.first)], batch.count, p, b.r, b.u,
                              size, c);
}

void draw_sprite_batch(const SpriteBatch& batch) {
  if (batch.count == 0) return;
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, batch.texture);
  gl::GLDRAWARRAYS(GL_TRIANGLE_STRIP, batch.first, batch.count);
}

// The sprite of particle P: its size and colour as its power has faded.
void sprite_look(const _3DL_PARTICLE& p, const _3DL_PARTICLEDATA& e, float& size, _3DL_RGB& colour) {
  size = e.SIZE;
  colour = p.COLOR;
  // An emitter without power has nothing to fade by: its particles show whole.
  const float f = e.POWER != 0.0f ? p.POWER / e.POWER : 1.0f;
  const float g = 1.0f - f;
  if (p.COLORATTRIB & 1) colour = {p.COLOR.R * f, p.COLOR.G * f, p.COLOR.B * f};
  if (p.COLORATTRIB & 2) size = e.SIZE * f;
  if (p.COLORATTRIB & 4) colour = {p.COLOR.R * g, p.COLOR.G * g, p.COLOR.B * g};
  if (p.COLORATTRIB & 8) size = e.SIZE * g;
}

void advance(_3DL_PARTICLE& p) {
  _3DL_RENDERED_PARTICLE += 1;
  p.POWER -= p.DELTAPOWER;
  p.POS = add(p.POS, p.DELTAVECTOR);
  if (p.POWER <= 0.0f) p.DELETED = 1;
}

// The batch of OBJECT's particles, made when the object first shows up;
// objects that share a texture share a batch.
int32_t batch_of(const _3DL_SCENE& scene, int32_t object, int32_t& used) {
  int32_t& k = g_batch_of[static_cast<std::size_t>(object)];
  if (k >= 0) return k;
  const GLuint texture = static_cast<GLuint>(scene.OBJ[object].PARTICLE.TEXTURE);
  k = 0;
  while (k < used && g_batches[static_cast<std::size_t>(k)].texture != texture) ++k;
  if (k == used) g_batches[static_cast<std::size_t>(used++)] = {texture, 0, 0};
  return k;
}

// Room in g_sprite_vertices for every live particle, split by texture in
// the order the textures first appear; returns the number of batches.
int32_t plan_batches(const _3DL_SCENE& scene) {
  std::fill_n(g_batch_of.begin(), scene.OBJECTS, -1);
  int32_t used = 0;
  for (int32_t i = 0; i < scene.PARTICLES; ++i) {
    const _3DL_PARTICLE& p = scene.PARTICLE[i];
    if (!p.DELETED) ++g_batches[static_cast<std::size_t>(batch_of(scene, p.SOURCE, used))].count;
  }
  int32_t first = 0;
  for (int32_t k = 0; k < used; ++k) {
    SpriteBatch& batch = g_batches[static_cast<std::size_t>(k)];
    const int32_t live = batch.count;
    batch.first = first;
    batch.count = 0;
    first += live * SPRITE_VERTICES;
  }
  return used;
}

void draw_and_advance(_3DL_SCENE& scene, const SpriteBasis& basis) {
  make_room_for_batches(scene.OBJECTS);  // made with the pool already; here for a scene that grew
  const int32_t used = plan_batches(scene);
  sprite_arrays_on(g_sprite_vertices.data());
  const _3DL_PARTICLE* last = nullptr;
  _3DL_RGB last_colour{};
  for (int32_t i = 0; i < scene.PARTICLES; ++i) {
    _3DL_PARTICLE& p = scene.PARTICLE[i];
    if (p.DELETED) continue;
    const _3DL_PARTICLEDATA& e = scene.OBJ[p.SOURCE].PARTICLE;
    float size = 0.0f;
    sprite_look(p, e, size, last_colour);
    put_sprite(g_batches[static_cast<std::size_t>(g_batch_of[static_cast<std::size_t>(p.SOURCE)])], basis, p.POS,
               size, last_colour);
    last = &p;
    advance(p);
  }
  for (int32_t k = 0; k < used; ++k) draw_sprite_batch(g_batches[static_cast<std::size_t>(k)]);
  sprite_arrays_off();
  if (last == nullptr) return;
  // Leave what one strip per sprite left: the last sprite's texture, colour
  // and texture coordinate.
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(scene.OBJ[last->SOURCE].PARTICLE.TEXTURE));
  gl::GLCOLOR3F(last_colour.R, last_colour.G, last_colour.B);
  gl::GLTEXCOORD2F(1.0f, 1.0f);
}

// ---- flares -----------------------------------------------------------------------

bool is_flare(const _3DL_SCENE& scene, const _3DL_OBJECT& o) {
  return scene.MATERIAL[o.MATERIAL].FLARESIZE > 0.0f;
}

_3DL_VECTOR flare_point(const _3DL_SCENE& scene, int32_t index, float frame) {
  return add(scene.OBJ[index].POS, track_offset(scene, index, frame));
}

// Brightest colour of the 3 x 3 pixels around the flare point's window
// position. A point GL does not place in the window (behind the camera)
// measures black.
_3DL_RGB measure_flare(_3DL_VECTOR p) {
  gl::GLRASTERPOS3F(p.X, p.Y, p.Z);
  GLint valid = 0;
  gl::GLGETINTEGERV(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  _3DL_RGB result{0.0f, 0.0f, 0.0f};
  if (!valid) return result;
  GLfloat window[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  gl::GLGETFLOATV(GL_CURRENT_RASTER_POSITION, window);
  GLfloat pixels[3 * 3 * 3] = {};
  gl::GLREADPIXELS(static_cast<GLint>(window[0]) - 1, static_cast<GLint>(window[1]) - 1, 3, 3, GL_RGB,
                   GL_FLOAT, pixels);
  for (int k = 0; k < 9; ++k) {
    result.R = std::max(result.R, pixels[k * 3 + 0]);
    result.G = std::max(result.G, pixels[k * 3 + 1]);
    result.B = std::max(result.B, pixels[k * 3 + 2]);
  }
  return result;
}

}  // namespace

// ---- sprite strips ----------------------------------------------------------------

int32_t append_sprite(SpriteVertex* strip, int32_t count, _3DL_VECTOR p, _3DL_VECTOR r, _3DL_VECTOR u, float size,
                      _3DL_RGB colour) {
  const auto corner = [&](_3DL_VECTOR d, float k, float s, float t) -> SpriteVertex {
    return {p.X + d.X * k, p.Y + d.Y * k, p.Z + d.Z * k, s, t, colour.R, colour.G, colour.B};
  };
  const SpriteVertex corners[4] = {corner(r, -size, 0, 0), corner(u, -size, 1, 0), corner(u, size, 0, 1),
                                   corner(r, size, 1, 1)};
  if (count > 0) {
    strip[count] = strip[count - 1];  // the previous sprite's last corner again
    strip[count + 1] = corners[0];
    count += 2;
  }
  for (const SpriteVertex& v : corners) strip[count++] = v;
  return count;
}

void sprite_arrays_on(const SpriteVertex* strip) {
  gl::GLENABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLENABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
  gl::GLENABLECLIENTSTATE(GL_COLOR_ARRAY);
  gl::GLVERTEXPOINTER(3, GL_FLOAT, sizeof(SpriteVertex), &strip->x);
  gl::GLTEXCOORDPOINTER(2, GL_FLOAT, sizeof(SpriteVertex), &strip->s);
  gl::GLCOLORPOINTER(3, GL_FLOAT, sizeof(SpriteVertex), &strip->r);
}

void sprite_arrays_off() {
  gl::GLDISABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLDISABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
  gl::GLDISABLECLIENTSTATE(GL_COLOR_ARRAY);
}

// ---- objects ----------------------------------------------------------------------

void _3DL_RENDEROBJECT(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME) {
  if (INDEX > SCENE.OBJECTS - 1) return;
  const _3DL_OBJECT& o = SCENE.OBJ[INDEX];
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPUSHMATRIX();
  translate_by_track(SCENE, INDEX, FRAME);
  gl::GLROTATEF(o.STATICROTATE.X, 1.0f, 0.0f, 0.0f);
  gl::GLROTATEF(o.STATICROTATE.Y, 0.0f, 1.0f, 0.0f);
  gl::GLROTATEF(o.STATICROTATE.Z, 0.0f, 0.0f, 1.0f);
  if (within_draw_distance(SCENE, o)) {
    const _3DL_MATERIAL& m = SCENE.MATERIAL[o.MATERIAL];
    apply_object_material(o, m);
    draw_surface(o, m);
    _3DL_RENDERED_FACE += o.FACES;
    _3DL_RENDERED_OBJ += 1;
    if (m.ENVMAP) draw_environment(o, m);
  }
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPOPMATRIX();
}

void _3DL_RENDEROBJECTWIREFRAME(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME, float GREY) {
  gl::GLLINEWIDTH(2.0f);
  gl::GLDEPTHFUNC(GL_LESS);
  if (INDEX > SCENE.OBJECTS - 1) return;
  const _3DL_OBJECT& o = SCENE.OBJ[INDEX];
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPUSHMATRIX();
  translate_by_track(SCENE, INDEX, FRAME);
  gl::GLDISABLE(GL_CULL_FACE);
  gl::GLDISABLE(GL_LIGHTING);
  gl::GLDISABLE(GL_TEXTURE_2D);
  gl::GLCOLOR4F(GREY, GREY, GREY, 1.0f);
  gl::GLBEGIN(GL_LINES);
  for (int32_t f = 0; f < o.FACES; ++f) {
    const _3DL_FACE& t = o.FACE[f];
    const int32_t edge[6] = {t.A, t.B, t.B, t.C, t.C, t.A};
    for (int32_t v : edge) gl::GLVERTEX3FV(&o.VERTEX[v].X);
  }
  gl::GLEND();
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPOPMATRIX();
}

void _3DL_IAMBIENT(float R, float G, float B) {
  _3DL_IAMBIENT_R = R;
  _3DL_IAMBIENT_G = G;
  _3DL_IAMBIENT_B = B;
}

// ---- scenes ---------------------------------------------------------------------------

void _3DL_RENDERSCENEANIM(_3DL_SCENE& SCENE, float FRAME) {
  require_camera_tracks(SCENE, NO_CAMERA_RENDER);
  gl::GLENABLE(GL_DEPTH_TEST);
  load_texture_identity();
  load_projection(SCENE, _3DL_GSCALE);
  place_camera(SCENE, FRAME);
  set_up_lights(SCENE, FRAME);
  gl::GLDISABLE(GL_BLEND);
  gl::GLDEPTHMASK(GL_TRUE);
  g_set_material.valid = false;
  g_in_scene_render = true;
  draw_passes(SCENE, FRAME, true, false);
  g_in_scene_render = false;
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLDEPTHMASK(GL_TRUE);
}

int32_t _3DL_RENDERSCENEANIMPICK(_3DL_SCENE& SCENE, float FRAME) {
  GLint viewport[4] = {0, 0, 0, 0};
  gl::GLGETINTEGERV(GL_VIEWPORT, viewport);
  GLuint buffer[PICK_BUFFER] = {};
  gl::GLSELECTBUFFER(PICK_BUFFER, buffer);
  gl::GLRENDERMODE(GL_SELECT);
  gl::GLINITNAMES();
  gl::GLPUSHNAME(0);
  gl::GLENABLE(GL_DEPTH_TEST);
  load_texture_identity();
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLLOADIDENTITY();
  // The row flip assumes a window 480 pixels high.
  glu::GLUPICKMATRIX(MOUSEX, 479 - MOUSEY, 1.0, 1.0, viewport);
  multiply_projection(SCENE, _3DL_GSCALE);
  place_camera(SCENE, FRAME);
  for (int32_t i = 0; i < LIGHTS; ++i) gl::GLDISABLE(GL_LIGHT0 + static_cast<GLenum>(i));
  gl::GLDISABLE(GL_BLEND);
  gl::GLDEPTHMASK(GL_TRUE);
  draw_passes(SCENE, FRAME, false, true);
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLDEPTHMASK(GL_TRUE);
  const GLint hits = gl::GLRENDERMODE(GL_RENDER);
  return nearest_hit(buffer, hits);
}

void _3DL_RENDERSCENEANIM_MIRROR(_3DL_SCENE& SCENE, float FRAME, float SX, float SY, float SZ,
                                 float LEVEL, int32_t MIRROR) {
  require_camera_tracks(SCENE, NO_CAMERA_SETCAM);
  _3DL_SCENESETCAMANIM(SCENE, FRAME);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLDISABLE(GL_BLEND);
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLSCALEF(SX, SY, SZ);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  _3DL_AMBIENT(LEVEL, LEVEL, LEVEL);
  draw_all_but(SCENE, FRAME, MIRROR);
  _3DL_AMBIENT(1.0f, 1.0f, 1.0f);
  gl::GLMATRIXMODE(GL_PROJECTION);
  gl::GLSCALEF(1.0f, 1.0f, -1.0f);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLENABLE(GL_BLEND);
  gl::GLBLENDFUNC(GL_ONE, GL_ONE);
  _3DL_RENDEROBJECT(SCENE, MIRROR, 0.0f);
  gl::GLDISABLE(GL_BLEND);
  draw_all_but(SCENE, FRAME, MIRROR);
}

void _3DL_SCENESETCAMANIM(_3DL_SCENE& SCENE, float FRAME) {
  require_camera_tracks(SCENE, NO_CAMERA_SETCAM);
  _3DL_VECTOR position{}, target{};
  loom_spline::SPLINE_CAMVECTORS(position, target, SCENE, FRAME);
  set_camera_in_projection(SCENE, position, target);
}

void _3DL_SCENESETCAM(_3DL_SCENE& SCENE, _3DL_VECTOR POSITION, _3DL_VECTOR TARGET) {
  require_camera_tracks(SCENE, NO_CAMERA_SETCAM);
  set_camera_in_projection(SCENE, POSITION, TARGET);
}

void _3DL_ENABLE(_3DL_SCENE& SCENE, std::string_view NAME) {
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    if (SCENE.OBJ[i].NAME == NAME) SCENE.OBJ[i].VISIBLE = 1;
  }
}

void _3DL_DISABLE(_3DL_SCENE& SCENE, std::string_view NAME) {
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    if (SCENE.OBJ[i].NAME == NAME) SCENE.OBJ[i].VISIBLE = 0;
  }
}

int32_t _3DL_INDEXBYNAME(const _3DL_SCENE& SCENE, std::string_view NAME) {
  int32_t result = NO_OBJECT;
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    if (SCENE.OBJ[i].NAME == NAME) result = i;
  }
  return result;
}

void _3DL_AMBIENT(float R, float G, float B) {
  _3DL_AMBIENT_R = R;
  _3DL_AMBIENT_G = G;
  _3DL_AMBIENT_B = B;
}

void _3DL_MOVE(float X, float Y, float Z) {
  _3DL_MOVE_X = X;
  _3DL_MOVE_Y = Y;
  _3DL_MOVE_Z = Z;
}

void _3DL_CLEAR() {
  gl::GLCLEARCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---- particles ----------------------------------------------------------------------

void _3DL_GENPARTICLES(_3DL_SCENE& SCENE, int32_t COUNT) {
  SCENE.PARTICLE = nullptr;
  SCENE.PARTICLES = COUNT > 0 ? COUNT : 0;
  if (SCENE.PARTICLES == 0) return;
  kivmem::MEM_GET(SCENE.PARTICLE, static_cast<int32_t>(SCENE.PARTICLES * sizeof(_3DL_PARTICLE)),
                  SCENE.NAME.str() + " Particle info");
  std::memset(static_cast<void*>(SCENE.PARTICLE), 0, SCENE.PARTICLES * sizeof(_3DL_PARTICLE));
  for (int32_t i = 0; i < SCENE.PARTICLES; ++i) SCENE.PARTICLE[i].DELETED = 1;
  const std::size_t vertices = static_cast<std::size_t>(SCENE.PARTICLES) * SPRITE_VERTICES;
  if (g_sprite_vertices.size() < vertices) g_sprite_vertices.resize(vertices);
  make_room_for_batches(SCENE.OBJECTS);
}

void _3DL_FREEPARTICLES(_3DL_SCENE& SCENE) {
  if (SCENE.PARTICLE != nullptr) kivmem::MEM_FREE(SCENE.PARTICLE);
}

void _3DL_RENDERPARTICLES(_3DL_SCENE& SCENE, float FRAME) {
  gl::GLDISABLE(GL_CULL_FACE);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLDEPTHMASK(GL_FALSE);
  gl::GLENABLE(GL_BLEND);
  gl::GLBLENDFUNC(GL_ONE, GL_ONE);
  gl::GLENABLE(GL_TEXTURE_2D);
  SpriteBasis basis{};
  // Without a pool (none made, or released) there is nowhere to put particles.
  if (sprite_basis(basis) && SCENE.PARTICLE != nullptr && SCENE.PARTICLES > 0) {
    spawn_all(SCENE, FRAME);
    draw_and_advance(SCENE, basis);
  }
  gl::GLDEPTHMASK(GL_TRUE);
}

// ---- flares -----------------------------------------------------------------------------

void _3DL_FLAREMAP(_3DL_SCENE& SCENE, float FRAME) {
  require_camera_tracks(SCENE, NO_CAMERA_RENDER);
  gl::GLENABLE(GL_DEPTH_TEST);
  load_texture_identity();
  load_projection(SCENE, _3DL_GSCALE);
  place_camera(SCENE, FRAME);
  gl::GLDISABLE(GL_BLEND);
  gl::GLDEPTHMASK(GL_TRUE);
  gl::GLDISABLE(GL_TEXTURE_2D);
  // The probe shows its material's ambient colour, unlit.
  gl::GLDISABLE(GL_LIGHTING);
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    _3DL_OBJECT& o = SCENE.OBJ[i];
    if (!is_flare(SCENE, o)) continue;
    o.VISIBLE = 0;
    gl::GLENABLE(GL_POINT_SMOOTH);
    gl::GLPOINTSIZE(static_cast<GLfloat>(_3DL_FLARE_INTERNAL));
    const _3DL_RGB c = SCENE.MATERIAL[o.MATERIAL].AMBIENT;
    gl::GLCOLOR3F(c.R, c.G, c.B);
    const _3DL_VECTOR p = flare_point(SCENE, i, FRAME);
    gl::GLBEGIN(GL_POINTS);
    gl::GLVERTEX3F(p.X, p.Y, p.Z);
    gl::GLEND();
  }
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    const _3DL_OBJECT& o = SCENE.OBJ[i];
    if (o.VISIBLE && SCENE.MATERIAL[o.MATERIAL].FLARESIZE == 0.0f) _3DL_RENDEROBJECTFLAREMAP(SCENE, i, FRAME);
  }
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
    _3DL_OBJECT& o = SCENE.OBJ[i];
    if (is_flare(SCENE, o)) o.TEMPCOLOR = measure_flare(flare_point(SCENE, i, FRAME));
  }
  gl::GLDISABLE(GL_ALPHA_TEST);
  gl::GLDEPTHMASK(GL_TRUE);
}

void _3DL_RENDEROBJECTFLAREMAP(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME) {
  if (INDEX > SCENE.OBJECTS - 1) return;
  const _3DL_OBJECT& o = SCENE.OBJ[INDEX];
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPUSHMATRIX();
  translate_by_track(SCENE, INDEX, FRAME);
  if (o.BACKFACECULL) {
    gl::GLENABLE(GL_CULL_FACE);
    gl::GLCULLFACE(GL_BACK);
  } else {
    gl::GLDISABLE(GL_CULL_FACE);
  }
  gl::GLDISABLE(GL_LIGHTING);
  gl::GLDISABLE(GL_TEXTURE_2D);
  gl::GLDISABLECLIENTSTATE(GL_NORMAL_ARRAY);
  gl::GLDISABLECLIENTSTATE(GL_TEXTURE_COORD_ARRAY);
  gl::GLDISABLECLIENTSTATE(GL_COLOR_ARRAY);
  gl::GLENABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLVERTEXPOINTER(3, GL_FLOAT, 12, o.VERTEX);
  gl::GLCOLOR4F(0.0f, 0.0f, 0.0f, 1.0f);
  draw_elements(o);
  gl::GLDISABLECLIENTSTATE(GL_VERTEX_ARRAY);
  gl::GLMATRIXMODE(GL_MODELVIEW);
  gl::GLPOPMATRIX();
}

void _3DL_RENDERFLARES(_3DL_SCENE& SCENE, float FRAME) {
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLDEPTHMASK(GL_FALSE);
  SpriteBasis basis{};
  if (sprite_basis(basis)) {
    for (int32_t i = 0; i < SCENE.OBJECTS; ++i) {
      const _3DL_OBJECT& o = SCENE.OBJ[i];
      if (!is_flare(SCENE, o)) continue;
      const _3DL_MATERIAL& m = SCENE.MATERIAL[o.MATERIAL];
      gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(m.TEXTURE));
      const _3DL_VECTOR p = flare_point(SCENE, i, FRAME);
      gl::GLDISABLE(GL_CULL_FACE);
      gl::GLDISABLE(GL_DEPTH_TEST);
      gl::GLDISABLE(GL_LIGHTING);
      gl::GLENABLE(GL_BLEND);
      gl::GLBLENDFUNC(GL_ONE, GL_ONE);
      gl::GLCOLOR3F(o.TEMPCOLOR.R, o.TEMPCOLOR.G, o.TEMPCOLOR.B);
      draw_sprite(basis, p, m.FLARESIZE);
    }
  }
  gl::GLDEPTHMASK(GL_TRUE);
}

// ---- frame-buffer texture ---------------------------------------------------------------

void _3DL_INITFRAMEBUFFER() {
  _3DL_FBSIZE = 256;
  const int32_t bytes = _3DL_FBSIZE * _3DL_FBSIZE * 4;
  uint8_t* data = nullptr;
  kivmem::MEM_GET(data, bytes, " temporary texture data for framebuffer ");
  // Black until the first copy rather than whatever the memory held.
  if (data != nullptr) std::memset(data, 0, static_cast<std::size_t>(bytes));
  gl::GLENABLE(GL_TEXTURE_2D);
  GLuint name = 0;
  gl::GLGENTEXTURES(1, &name);
  _3DL_FRAME_BUFFER_TEXTURE = static_cast<int32_t>(name);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, name);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::GLTEXIMAGE2D(GL_TEXTURE_2D, 0, 4, _3DL_FBSIZE, _3DL_FBSIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  kivmem::MEM_FREE(data);
}

void _3DL_GETFRAMEBUFFER() {
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, static_cast<GLuint>(_3DL_FRAME_BUFFER_TEXTURE));
  gl::GLCOPYTEXIMAGE2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, _3DL_FBSIZE, _3DL_FBSIZE, 0);
}

}  // namespace loom
