// GL 1.1's fixed function on WebGL 1: the state the program sets is kept
// here, immediate-mode vertices and client arrays are gathered into one
// vertex layout, and every draw goes through one shader pair that gets the
// state as uniforms. Real WebGL state (blend, depth, cull, scissor,
// viewport, textures) is passed on as it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "ffgl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "ffgl_names.h"
#include "ffgl_shaders.h"

namespace {

using Matrix = std::array<float, 16>;
using Vec4 = std::array<float, 4>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Column-major product a × b: entry (row, c) sums row `row` of a against column c of b, where a[k
// * 4 + row] is column k of a. A vector multiplied by the result is moved by b first and then by
// a. multiply_current relies on this order to put each new transform nearest the vertices.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  return r;
}

// Column-major matrix times vector: column j is m[4j..4j+3]. For example, a matrix with m[12] = 5
// sends (1, 0, 0, 1) to (6, 0, 0, 1). With w = 0 the translation column drops out, which is how
// set_light turns a spot direction without moving it.
Vec4 transform(const Matrix& m, const Vec4& v) {
  Vec4 r{};
  for (int row = 0; row < 4; ++row)
    r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  return r;
}

// The inverse transpose of the upper 3x3, for normals (column-major 3x3).
std::array<float, 9> normal_matrix(const Matrix& m) {
  // a to i are the upper 3x3 read by rows (a b c / d e f / g h i), since m[4] is row 0, column 1.
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A singular upper 3x3 gives s = 0, so the normal matrix comes out all zeros rather than
  // dividing by zero.
  const float s = det == 0 ? 0 : 1 / det;
  // Cofactors: the inverse transpose is cofactor / det.
  return {(e * i - f * h) * s, -(b * i - c * h) * s, (b * f - c * e) * s,
          -(d * i - f * g) * s, (a * i - c * g) * s, -(a * f - c * d) * s,
          (d * h - e * g) * s, -(a * h - b * g) * s, (a * e - b * d) * s};
}

// The matrices below are built in the same float steps as Mesa's, so that
// a frame through the layer differs from the desktop library's own only
// where the rasterisers differ: a last-bit change of a matrix moves an
// intersection of two surfaces or an edge pixel. A rotation about an axis
// places sine and cosine alone; the angle is taken in double.
Matrix rotation(float degrees, float x, float y, float z) {
  // Example: 90 degrees becomes pi/2 in double; only then is it narrowed to float for sin and cos.
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  const float s = std::sin(static_cast<float>(radians)), c = std::cos(static_cast<float>(radians));
  Matrix m = kIdentity;
  // An axis counts as axis-aligned only when exactly one component is non-zero; its length is then
  // ignored, so (0, 0, 5) turns like (0, 0, 1).
  const bool about_z = x == 0 && y == 0 && z != 0, about_y = x == 0 && z == 0 && y != 0,
             about_x = y == 0 && z == 0 && x != 0;
  if (about_z || about_y || about_x) {
    // a and b are the two rows and columns that turn: x and y (0, 1) about z, x and z (0, 2) about
    // y, y and z (1, 2) about x.
    const int a = about_x ? 1 : 0, b = about_z ? 1 : 2;  // the plane the rotation turns
    // The sign of the axis component flips the turn. y is negated because the x-z plane turns from
    // z towards x. Example: a positive y axis gives sign -1, so m[8] (row 0, column 2) = s and
    // m[2] = -s.
    const float sign = (about_z ? z : about_y ? -y : x) < 0 ? -1.0f : 1.0f;
    m[a * 4 + a] = c, m[b * 4 + b] = c;
    // Example rotation(90, 0, 0, 1): s = 1, so m[4] (row 0, column 1) = -1 and m[1] = 1. The x
    // axis is taken to (c, 1, 0), where c is the float cosine of pi/2, a tiny non-zero value.
    m[b * 4 + a] = -sign * s, m[a * 4 + b] = sign * s;
    return m;
  }
  const float mag = std::sqrt(x * x + y * y + z * z);
  // An axis this short gives no rotation at all, instead of being divided by a near-zero length.
  if (mag <= 1.0e-4f) return kIdentity;
  x /= mag, y /= mag, z /= mag;
  const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
  const float xs = x * s, ys = y * s, zs = z * s, one_c = 1.0f - c;
  // The general axis-angle matrix on the unit axis, in column-major order: m[4] is row 0, column
  // 1, so each line fills one row.
  m[0] = one_c * xx + c, m[4] = one_c * xy - zs, m[8] = one_c * zx + ys;
  m[1] = one_c * xy + zs, m[5] = one_c * yy + c, m[9] = one_c * yz - xs;
  m[2] = one_c * zx - ys, m[6] = one_c * yz + xs, m[10] = one_c * zz + c;
  return m;
}

// glOrtho takes its bounds as floats first.
Matrix ortho(double l_, double r_, double b_, double t_, double n_, double f_) {
  // Example glOrtho(0, 640, 0, 480, -1, 1): m[0] = 2/640 and m[12] = -1, so x = 0 maps to -1 and x
  // = 640 maps to 1; m[10] = -1 and m[14] = 0.
  const float l = static_cast<float>(l_), r = static_cast<float>(r_), b = static_cast<float>(b_),
              t = static_cast<float>(t_), n = static_cast<float>(n_), f = static_cast<float>(f_);
  Matrix m = kIdentity;
  m[0] = 2.0f / (r - l);
  m[5] = 2.0f / (t - b);
  m[10] = -2.0f / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  return m;
}

// One light as the shader gets it. position and spot_direction are stored already in eye space,
// because set_light transforms them on arrival. The default position (0, 0, 1, 0) has w = 0, which
// makes it a directional light. A cutoff of 180 means no spot cone, and the attenuation is
// constant, linear and quadratic in that order, with (1, 0, 0) giving no falloff.
struct Light {
  Vec4 ambient{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, specular{0, 0, 0, 1};
  Vec4 position{0, 0, 1, 0};
  std::array<float, 3> spot_direction{0, 0, -1};
  float spot_exponent = 0, spot_cutoff = 180;
  std::array<float, 3> attenuation{1, 0, 0};
};

// GL's initial material values; shininess is the specular exponent.
struct Material {
  Vec4 ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1}, specular{0, 0, 0, 1}, emission{0, 0, 0, 1};
  float shininess = 0;
};

// The capabilities glEnable knows; those WebGL has are passed on too.
constexpr GLenum kCaps[] = {GL_BLEND,     GL_DEPTH_TEST,    GL_CULL_FACE,     GL_SCISSOR_TEST,  GL_DITHER,
                            GL_TEXTURE_2D, GL_LIGHTING,     GL_ALPHA_TEST,    GL_NORMALIZE,     GL_COLOR_MATERIAL,
                            GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_FOG,
                            GL_POLYGON_OFFSET_FILL, GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4,
                            GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
constexpr int kCapCount = static_cast<int>(std::size(kCaps));

// These six are the only capabilities the real context has; the rest live only in State and reach
// the shader as uniforms.
bool is_webgl_cap(GLenum cap) {
  return cap == GL_BLEND || cap == GL_DEPTH_TEST || cap == GL_CULL_FACE || cap == GL_SCISSOR_TEST ||
         cap == GL_DITHER || cap == GL_POLYGON_OFFSET_FILL;
}

// Linear search. -1 means an unknown capability: apply_cap then records GL_INVALID_ENUM, and
// enabled() reports it off.
int cap_slot(GLenum cap) {
  for (int i = 0; i < kCapCount; ++i)
    if (kCaps[i] == cap) return i;
  return -1;
}

// Everything glPushAttrib(GL_ALL_ATTRIB_BITS) saves.
struct State {
  // Indexed by cap_slot, not by the GL enum value.
  std::array<bool, kCapCount> enabled{};
  Vec4 color{1, 1, 1, 1}, clear_color{0, 0, 0, 0};
  std::array<float, 3> normal{0, 0, 1};
  Vec4 texcoord{0, 0, 0, 1};
  GLenum blend_src = GL_ONE, blend_dst = GL_ZERO, depth_func = GL_LESS, cull_face = GL_BACK, front_face = GL_CCW;
  GLenum alpha_func = GL_ALWAYS, matrix_mode = GL_MODELVIEW, polygon_mode = GL_FILL, shade_model = GL_SMOOTH;
  float alpha_ref = 0, point_size = 1, line_width = 1, clear_depth = 1;
  bool depth_mask = true;
  std::array<bool, 4> color_mask{true, true, true, true};
  // These start at zero and hold only what was last set through the layer; glGetIntegerv answers
  // from them, not from the context.
  std::array<GLint, 4> viewport{}, scissor{};
  std::array<Light, 8> lights{};
  Material front, back;
  Vec4 model_ambient{0.2f, 0.2f, 0.2f, 1};
  GLint two_side = 0;
  GLenum env_mode = GL_MODULATE;
  Vec4 env_color{0, 0, 0, 0};
  GLenum texgen_s = GL_EYE_LINEAR, texgen_t = GL_EYE_LINEAR;
  // The name last bound through glBindTexture; it is the key into Layer::texture_base.
  GLuint texture = 0;
};

// size is the number of components per element. GL_UNSIGNED_BYTE is read as bytes normalised by
// 255, and any other type is read as 4-byte floats. A stride of 0 means the elements are tightly
// packed.
struct ClientArray {
  bool enabled = false;
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  const void* pointer = nullptr;
};

// Saved and restored whole by glPushClientAttrib and glPopClientAttrib.
struct ClientState {
  ClientArray vertex, normal, color, texcoord;
};

// The one interleaved layout streamed to the buffer, 15 floats (60 bytes) per vertex.
// draw_vertices binds attributes 0 to 3 to these fields in order.
struct Vertex {
  float pos[4];
  float normal[3];
  float color[4];
  float tex[4];
};

// Each location is looked up by the field's name prefixed with "u_". A uniform the shader lacks
// gets -1, and changed() then skips every upload to it.
struct Uniforms {
  GLint mvp, mv, normal_matrix, tex_matrix, lighting, normalize, color_material, sphere_map, point_size;
  GLint light_on, light_pos, light_ambient, light_diffuse, light_specular, spot_dir, spot_exponent, spot_cutoff,
      attenuation;
  GLint mat_ambient, mat_diffuse, mat_specular, mat_emission, mat_shininess, model_ambient;
  GLint texture, sampler, env_mode, tex_base, env_color, alpha_test, alpha_func, alpha_ref, smooth_points;
};

// The mask is kept so that glPopAttrib can tell a push of GL_TEXTURE_BIT alone from any other
// push.
struct Pushed {
  GLbitfield mask;
  State state;
};

// All emulated state in one place, reached only through layer().
struct Layer {
  State s;
  ClientState client;
  std::vector<Pushed> attrib_stack;
  std::vector<ClientState> client_stack;
  // Slot 0 is the modelview stack, 1 projection and 2 texture (see matrix_slot). Each stack starts
  // with the identity, and glPopMatrix refuses to drop the last entry, so back() always has a
  // matrix.
  std::array<std::vector<Matrix>, 3> matrices{std::vector<Matrix>{kIdentity}, std::vector<Matrix>{kIdentity},
                                              std::vector<Matrix>{kIdentity}};
  // primitive, in_begin and batch collect vertices between glBegin and glEnd.
  GLenum primitive = 0;
  bool in_begin = false;
  std::vector<Vertex> batch;
  // Both stay 0 until the first draw that reaches ensure_program.
  GLuint program = 0, buffer = 0;
  Uniforms u{};
  // Holds the first error raised since the last glGetError; later ones are dropped.
  GLenum error = GL_NO_ERROR;
  // Any mode other than GL_RENDER makes draw_vertices draw nothing.
  GLenum render_mode = GL_RENDER;
  // Mirrors glPixelStorei. glReadPixels pads rows by pack_alignment, and gluBuild2DMipmaps unpacks
  // client data with unpack_alignment.
  GLint pack_alignment = 4, unpack_alignment = 4;
  // In window coordinates, with depth in [0, 1] and the clip w last; it is updated only by a valid
  // glRasterPos3f.
  Vec4 raster_position{0, 0, 0, 1};
  bool raster_valid = true;
  // GL 1.1 base format of each texture name: 0 colour, 1 colour + alpha, 2 alpha.
  std::map<GLuint, int> texture_base;
  // Cache of the last bytes sent to each uniform location, read and written by changed().
  std::map<GLint, std::vector<unsigned char>> uploaded;  // by uniform location
};

// A function-local static, built on the first call. Every entry point shares this one instance.
Layer& layer() {
  static Layer l;
  return l;
}

// The real GL the layer draws with: WebGL in the page (linked), the desktop
// library's GLES 2 names elsewhere (bound by ffgl_bind_backend).
struct Backend {
#ifdef __EMSCRIPTEN__
// In the page each field points at the linked WebGL function. Elsewhere the fields stay null until
// ffgl_bind_backend fills them, so nothing may draw before binding.
#define FFGL_BACKEND_FIELD(name) decltype(&::name) name = &::name;
#else
#define FFGL_BACKEND_FIELD(name) decltype(&::name) name = nullptr;
#endif
  NIGHTJAR_FFGL_BACKEND_ENTRY_POINTS(FFGL_BACKEND_FIELD)
#undef FFGL_BACKEND_FIELD
};
Backend backend;

// Keeps only the first error, so a later call cannot hide the one glGetError should report first.
void set_error(GLenum error) {
  if (layer().error == GL_NO_ERROR) layer().error = error;
}

// Any mode other than projection or texture, including an invalid one, selects the modelview
// stack.
int matrix_slot(GLenum mode) { return mode == GL_PROJECTION ? 1 : mode == GL_TEXTURE ? 2 : 0; }
Matrix& top(GLenum mode) { return layer().matrices[matrix_slot(mode)].back(); }
Matrix& current_matrix() { return top(layer().s.matrix_mode); }
// The current matrix becomes current × m, so m acts on vertices before what is already there.
// Example: glTranslatef then glScalef scales a vertex first and then moves it.
void multiply_current(const Matrix& m) { current_matrix() = multiply(current_matrix(), m); }

bool enabled(GLenum cap) {
  const int slot = cap_slot(cap);
  return slot >= 0 && layer().s.enabled[slot];
}

// Returns the shader object for ensure_program to attach.
GLuint compile(GLenum kind, const char* text) {
  const GLuint shader = backend.glCreateShader(kind);
  backend.glShaderSource(shader, 1, &text, nullptr);
  backend.glCompileShader(shader);
  return shader;
}

// Example: the field mvp is looked up as "u_mvp". This must run after glLinkProgram, since only a
// linked program has uniform locations.
void find_uniforms(GLuint p, Uniforms& u) {
#define FFGL_UNIFORM(field) u.field = backend.glGetUniformLocation(p, "u_" #field);
  FFGL_UNIFORM(mvp) FFGL_UNIFORM(mv) FFGL_UNIFORM(normal_matrix) FFGL_UNIFORM(tex_matrix) FFGL_UNIFORM(lighting)
  FFGL_UNIFORM(normalize) FFGL_UNIFORM(color_material) FFGL_UNIFORM(sphere_map) FFGL_UNIFORM(point_size)
  FFGL_UNIFORM(light_on) FFGL_UNIFORM(light_pos) FFGL_UNIFORM(light_ambient) FFGL_UNIFORM(light_diffuse)
  FFGL_UNIFORM(light_specular) FFGL_UNIFORM(spot_dir) FFGL_UNIFORM(spot_exponent) FFGL_UNIFORM(spot_cutoff)
  FFGL_UNIFORM(attenuation) FFGL_UNIFORM(mat_ambient) FFGL_UNIFORM(mat_diffuse) FFGL_UNIFORM(mat_specular)
  FFGL_UNIFORM(mat_emission) FFGL_UNIFORM(mat_shininess) FFGL_UNIFORM(model_ambient) FFGL_UNIFORM(texture)
  FFGL_UNIFORM(sampler) FFGL_UNIFORM(env_mode) FFGL_UNIFORM(tex_base) FFGL_UNIFORM(env_color)
  FFGL_UNIFORM(alpha_test) FFGL_UNIFORM(alpha_func) FFGL_UNIFORM(alpha_ref) FFGL_UNIFORM(smooth_points)
#undef FFGL_UNIFORM
}

// The shader pair and the stream buffer, made at the first draw (the
// context is current by then).
void ensure_program() {
  // Runs once: later calls return at once because program is non-zero.
  Layer& l = layer();
  if (l.program != 0) return;
  l.program = backend.glCreateProgram();
  backend.glAttachShader(l.program, compile(GL_VERTEX_SHADER, ffgl_shaders::kVertex));
  backend.glAttachShader(l.program, compile(GL_FRAGMENT_SHADER, ffgl_shaders::kFragment));
  const char* attributes[] = {"a_pos", "a_normal", "a_color", "a_tex"};
  // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
  // Indices 0 to 3 match the set_attribute calls in draw_vertices.
  for (GLuint i = 0; i < 4; ++i) backend.glBindAttribLocation(l.program, i, attributes[i]);
  backend.glLinkProgram(l.program);
  find_uniforms(l.program, l.u);
  // A new program starts with fresh uniform values, so any old cache entries would wrongly skip
  // uploads.
  l.uploaded.clear();
  backend.glGenBuffers(1, &l.buffer);
}

// The bytes last given to each uniform: a draw hands WebGL only those that
// changed (each call crosses into JavaScript, and most draws change a matrix
// and little else). Forgotten when the program is made.
bool changed(GLint location, const void* data, std::size_t bytes) {
  // A missing uniform (-1) is neither uploaded nor cached.
  if (location < 0) return false;
  // The first use of a location creates an empty entry; its size differs from any non-zero byte
  // count, so the first upload always goes through.
  std::vector<unsigned char>& last = layer().uploaded[location];
  const auto* p = static_cast<const unsigned char*>(data);
  // Example: uniform_i(u.lighting, 1) twice in a row sends the value only the first time.
  if (last.size() == bytes && std::memcmp(last.data(), p, bytes) == 0) return false;
  last.assign(p, p + bytes);
  return true;
}

void uniform_i(GLint location, GLint value) {
  if (changed(location, &value, sizeof value)) backend.glUniform1i(location, value);
}

void uniform_f(GLint location, float value) {
  if (changed(location, &value, sizeof value)) backend.glUniform1f(location, value);
}

// COUNT vectors of SIZE floats (1, 3 or 4).
void uniform_fv(GLint location, int size, GLsizei count, const float* values) {
  // The byte count is size × count floats. Example: light_pos is 4 × 8 floats, 128 bytes, compared
  // as one block.
  if (!changed(location, values, sizeof(float) * static_cast<std::size_t>(size * count))) return;
  if (size == 1) backend.glUniform1fv(location, count, values);
  if (size == 3) backend.glUniform3fv(location, count, values);
  if (size == 4) backend.glUniform4fv(location, count, values);
}

// One SIZE x SIZE matrix (3 or 4), column-major.
void uniform_matrix(GLint location, int size, const float* values) {
  if (!changed(location, values, sizeof(float) * static_cast<std::size_t>(size * size))) return;
  if (size == 3) backend.glUniformMatrix3fv(location, 1, GL_FALSE, values);
  if (size == 4) backend.glUniformMatrix4fv(location, 1, GL_FALSE, values);
}

// Gathers the eight lights into parallel arrays so that each property goes up as one array
// uniform. Positions and colours take 4 floats per light, direction and attenuation take 3, and
// the rest take 1.
void upload_lights(const Uniforms& u, const State& s) {
  float on[8], exponent[8], cutoff[8], pos[32], ambient[32], diffuse[32], specular[32], dir[24], att[24];
  for (int i = 0; i < 8; ++i) {
    const Light& light = s.lights[i];
    // Each light's switch goes up as 1.0 or 0.0, from the GL_LIGHTi capability.
    on[i] = enabled(GL_LIGHT0 + i) ? 1.0f : 0.0f;
    exponent[i] = light.spot_exponent;
    cutoff[i] = light.spot_cutoff;
    std::memcpy(pos + 4 * i, light.position.data(), 16);
    std::memcpy(ambient + 4 * i, light.ambient.data(), 16);
    std::memcpy(diffuse + 4 * i, light.diffuse.data(), 16);
    std::memcpy(specular + 4 * i, light.specular.data(), 16);
    std::memcpy(dir + 3 * i, light.spot_direction.data(), 12);
    std::memcpy(att + 3 * i, light.attenuation.data(), 12);
  }
  uniform_fv(u.light_on, 1, 8, on);
  uniform_fv(u.spot_exponent, 1, 8, exponent);
  uniform_fv(u.spot_cutoff, 1, 8, cutoff);
  uniform_fv(u.light_pos, 4, 8, pos);
  uniform_fv(u.light_ambient, 4, 8, ambient);
  uniform_fv(u.light_diffuse, 4, 8, diffuse);
  uniform_fv(u.light_specular, 4, 8, specular);
  uniform_fv(u.spot_dir, 3, 8, dir);
  uniform_fv(u.attenuation, 3, 8, att);
  // Only the front material is uploaded.
  uniform_fv(u.mat_ambient, 4, 1, s.front.ambient.data());
  uniform_fv(u.mat_diffuse, 4, 1, s.front.diffuse.data());
  uniform_fv(u.mat_specular, 4, 1, s.front.specular.data());
  uniform_fv(u.mat_emission, 4, 1, s.front.emission.data());
  uniform_f(u.mat_shininess, s.front.shininess);
  uniform_fv(u.model_ambient, 4, 1, s.model_ambient.data());
}

// The index the shader switches on. GL_MODULATE and any unknown mode give 0.
int env_mode_index(GLenum mode) {
  return mode == GL_REPLACE ? 1 : mode == GL_DECAL ? 2 : mode == GL_BLEND ? 3 : 0;
}

// Texturing is on only when GL_TEXTURE_2D is enabled and a non-zero name is bound.
void upload_texturing(const Uniforms& u, const State& s) {
  const auto base = layer().texture_base.find(s.texture);
  uniform_i(u.texture, enabled(GL_TEXTURE_2D) && s.texture != 0);
  // The sampler always reads texture unit 0.
  uniform_i(u.sampler, 0);
  uniform_i(u.env_mode, env_mode_index(s.env_mode));
  // A name that never went through glTexImage2D or glCopyTexImage2D is taken as colour + alpha
  // (1).
  uniform_i(u.tex_base, base == layer().texture_base.end() ? 1 : base->second);
  uniform_fv(u.env_color, 4, 1, s.env_color.data());
  uniform_i(u.alpha_test, enabled(GL_ALPHA_TEST));
  // GL's comparison functions are consecutive from GL_NEVER to GL_ALWAYS, so the shader gets 0 to
  // 7. For example, GL_ALWAYS gives 7.
  uniform_i(u.alpha_func, static_cast<GLint>(s.alpha_func - GL_NEVER));
  uniform_f(u.alpha_ref, s.alpha_ref);
}

// A smooth point is drawn as Mesa draws it: the disc of its size, at least
// two pixels across, with hard edges (no coverage in the alpha).
void upload_points(const Uniforms& u, bool smooth, float size) {
  // Example: a smooth point of size 1 is drawn 2 pixels across, while a plain point keeps size 1.
  uniform_f(u.point_size, smooth ? std::max(size, 2.0f) : size);
  uniform_i(u.smooth_points, smooth);
}

// Sends the state a draw needs, after glUseProgram. The projection × modelview product is formed
// on the CPU each draw and sent as one matrix.
void upload_state(GLenum mode) {
  const Layer& l = layer();
  const Uniforms& u = l.u;
  const Matrix& mv = l.matrices[0].back();
  const bool lighting = enabled(GL_LIGHTING), sphere_map = enabled(GL_TEXTURE_GEN_S) && l.s.texgen_s == GL_SPHERE_MAP;
  uniform_matrix(u.mvp, 4, multiply(l.matrices[1].back(), mv).data());
  uniform_matrix(u.tex_matrix, 4, l.matrices[2].back().data());
  uniform_i(u.lighting, lighting);
  uniform_i(u.sphere_map, sphere_map);
  // Set on every draw, so that a non-point draw after smooth points turns the flag off again.
  upload_points(u, mode == GL_POINTS && enabled(GL_POINT_SMOOTH), l.s.point_size);
  upload_texturing(u, l.s);
  // The eye-space uniforms serve lighting and the sphere map alone; the
  // shader reads none of them otherwise.
  if (!lighting && !sphere_map) return;
  uniform_matrix(u.mv, 4, mv.data());
  uniform_matrix(u.normal_matrix, 3, normal_matrix(mv).data());
  uniform_i(u.normalize, enabled(GL_NORMALIZE));
  // The material and lights are needed for lighting alone. upload_lights sends only the arrays
  // whose bytes changed.
  if (!lighting) return;
  uniform_i(u.color_material, enabled(GL_COLOR_MATERIAL));
  upload_lights(u, l.s);
}

// The offset goes in the pointer argument, as GL requires for a bound buffer, so GL_ARRAY_BUFFER
// must be bound before this call. The stride is the whole 60-byte Vertex.
void set_attribute(GLuint index, GLint size, std::size_t offset) {
  backend.glEnableVertexAttribArray(index);
  backend.glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
}

// Desktop GL takes a shader's point size and gl_PointCoord only when asked
// (program point size, point sprites); WebGL always does and knows neither
// switch. The sprite switch would also square the desktop library's own
// smooth points, so it is on for the layer's point draws alone.
void draw_arrays(GLenum mode, GLsizei count) {
#ifdef __EMSCRIPTEN__
  backend.glDrawArrays(mode, 0, count);
#else
  constexpr GLenum kProgramPointSize = 0x8642, kPointSprite = 0x8861;
  // Lines and triangles need neither switch and are drawn at once.
  if (mode != GL_POINTS) return backend.glDrawArrays(mode, 0, count);
  // Program point size is left on after the draw; only the sprite switch is turned off again.
  backend.glEnable(kProgramPointSize);
  backend.glEnable(kPointSprite);
  backend.glDrawArrays(mode, 0, count);
  backend.glDisable(kPointSprite);
#endif
}

// The steps run in this order. The program is created, then made current, since uniform calls need
// it in use. Uniforms are uploaded, the buffer is refilled, attributes are pointed into it, and
// then the draw happens. An empty list, or a render mode other than GL_RENDER, returns before any
// of this, even before the program exists.
void draw_vertices(GLenum mode, const std::vector<Vertex>& vertices) {
  Layer& l = layer();
  // glRenderMode(GL_SELECT) or GL_FEEDBACK therefore draws nothing at all.
  if (vertices.empty() || l.render_mode != GL_RENDER) return;
  ensure_program();
  backend.glUseProgram(l.program);
  upload_state(mode);
  backend.glBindBuffer(GL_ARRAY_BUFFER, l.buffer);
  // The whole buffer is replaced on every draw, and GL_STREAM_DRAW marks it as written once and
  // used once.
  backend.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
  set_attribute(0, 4, offsetof(Vertex, pos));
  set_attribute(1, 3, offsetof(Vertex, normal));
  set_attribute(2, 4, offsetof(Vertex, color));
  set_attribute(3, 4, offsetof(Vertex, tex));
  draw_arrays(mode, static_cast<GLsizei>(vertices.size()));
}

// Whether a vertex of the draw lies outside the view volume: Mesa then clips
// the whole draw, and its clipper cuts quads along the other diagonal.
bool reaches_outside_view(const std::vector<Vertex>& v) {
  const Layer& l = layer();
  const Matrix mvp = multiply(l.matrices[1].back(), l.matrices[0].back());
  for (const Vertex& vertex : v) {
    const Vec4 c = transform(mvp, {vertex.pos[0], vertex.pos[1], vertex.pos[2], vertex.pos[3]});
    for (int i = 0; i < 3; ++i)
      if (c[i] < -c[3] || c[i] > c[3]) return true;
  }
  return false;
}

// Quads, quad strips and polygons become triangles as Mesa cuts them (last
// vertex provoking): quads as fans from their first vertex, or along the
// diagonal 1-3 when the draw is clipped; each quad of a strip along the
// diagonal from its first to its last vertex; a polygon as triangles ending
// in its first vertex. The diagonal decides how colours and coordinates are
// interpolated across a quad whose corners are not affine, the order the
// last bit of each triangle's set-up. Outlined polygons (GL_LINE) become
// their edges.
std::vector<Vertex> as_triangles(GLenum mode, const std::vector<Vertex>& v) {
  std::vector<Vertex> out;
  // Appends copies of three source vertices.
  auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
    out.push_back(v[a]), out.push_back(v[b]), out.push_back(v[c]);
  };
  if (mode == GL_QUADS && !reaches_outside_view(v)) {
    // For quad v0..v3 this gives (v0, v1, v2) and (v0, v2, v3). The loop starts at 3 and steps by
    // 4, so vertices after the last full quad are dropped; for example, 6 vertices make one quad.
    for (std::size_t i = 3; i < v.size(); i += 4) triangle(i - 3, i - 2, i - 1), triangle(i - 3, i - 1, i);
  } else if (mode == GL_QUADS) {
    // The clipped case gives (v0, v1, v3) and (v1, v2, v3), split along the diagonal v1 to v3.
    for (std::size_t i = 3; i < v.size(); i += 4) triangle(i - 3, i - 2, i), triangle(i - 2, i - 1, i);
  } else if (mode == GL_QUAD_STRIP) {
    // Each quad of the strip is (i-3, i-2, i-1, i), and the strip steps by 2. Example: v0..v3
    // gives (v1, v0, v3) and (v0, v2, v3), split along v0 to v3, and both triangles end in v3.
    for (std::size_t i = 3; i < v.size(); i += 2) triangle(i - 2, i - 3, i), triangle(i - 3, i - 1, i);
  } else {
    // Triangles (i-1, i, 0) fan round vertex 0; fewer than 3 vertices give no triangle.
    for (std::size_t i = 2; i < v.size(); ++i) triangle(i - 1, i, 0);
  }
  return out;
}

// Each edge becomes its own pair of GL_LINES vertices, so an edge shared by two faces is drawn
// twice. Only full triangles and quads are outlined.
std::vector<Vertex> polygon_edges(GLenum mode, const std::vector<Vertex>& v) {
  std::vector<Vertex> out;
  auto edge = [&](std::size_t a, std::size_t b) {
    out.push_back(v[a]);
    out.push_back(v[b]);
  };
  auto loop = [&](std::size_t first, std::size_t count) {
    // Closes the ring: the last edge goes from vertex first + count - 1 back to first.
    for (std::size_t k = 0; k < count; ++k) edge(first + k, first + (k + 1) % count);
  };
  if (mode == GL_TRIANGLES) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) loop(i, 3);
  } else if (mode == GL_QUADS) {
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) loop(i, 4);
  } else if (mode == GL_QUAD_STRIP) {
    for (std::size_t i = 0; i + 3 < v.size(); i += 2) {
      // The outline of one strip quad goes 0-1, 1-3, 3-2 and 2-0, the order its vertices lie
      // around it.
      edge(i, i + 1), edge(i + 1, i + 3), edge(i + 3, i + 2), edge(i + 2, i);
    }
  } else if (mode == GL_POLYGON) {
    loop(0, v.size());
  } else if (mode == GL_TRIANGLE_FAN) {
    // Each fan triangle (0, i, i+1) gets all three edges.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) edge(0, i), edge(i, i + 1), edge(i + 1, 0);
  } else {
    // Any other polygon mode, in practice a triangle strip, outlines each run of three consecutive
    // vertices.
    for (std::size_t i = 0; i + 2 < v.size(); ++i) loop(i, 3);
  }
  return out;
}

// GL numbers the modes from GL_TRIANGLES through triangle strip, fan, quads and quad strip to
// GL_POLYGON consecutively, so this one range check covers all six.
bool is_polygon_primitive(GLenum mode) { return mode >= GL_TRIANGLES && mode <= GL_POLYGON; }

void draw_primitive(GLenum mode, const std::vector<Vertex>& v) {
  // Line polygon mode is handled first, so outlined quads never go through triangulation. Any
  // other polygon mode draws filled.
  if (is_polygon_primitive(mode) && layer().s.polygon_mode == GL_LINE) return draw_vertices(GL_LINES, polygon_edges(mode, v));
  // WebGL has no quads or polygons; points, lines, triangles, strips and fans pass unchanged.
  if (mode == GL_QUADS || mode == GL_QUAD_STRIP || mode == GL_POLYGON)
    return draw_vertices(GL_TRIANGLES, as_triangles(mode, v));
  draw_vertices(mode, v);
}

// Copies the normal, colour and texture coordinate current at the call, so they must be set before
// the vertex they belong to.
Vertex current_vertex(float x, float y, float z, float w) {
  const State& s = layer().s;
  Vertex v{{x, y, z, w}, {s.normal[0], s.normal[1], s.normal[2]}, {}, {}};
  std::memcpy(v.color, s.color.data(), 16);
  std::memcpy(v.tex, s.texcoord.data(), 16);
  return v;
}

float component(const ClientArray& a, GLint index, int c) {
  const std::size_t element = a.type == GL_UNSIGNED_BYTE ? 1 : 4;
  // Example: RGBA bytes with size 4 and stride 0 give a stride of 4, so component 1 of element 2
  // is byte 9, divided by 255.
  const std::size_t stride = a.stride != 0 ? static_cast<std::size_t>(a.stride) : element * static_cast<std::size_t>(a.size);
  const auto* base = static_cast<const unsigned char*>(a.pointer) + stride * static_cast<std::size_t>(index);
  if (a.type == GL_UNSIGNED_BYTE) return base[c] / 255.0f;
  float value;
  // memcpy reads the float even when the client data is not 4-byte aligned.
  std::memcpy(&value, base + 4 * c, 4);
  return value;
}

void read_array(const ClientArray& a, GLint index, float* out, int count) {
  // Reads at most size components; the rest keep the defaults the caller set.
  for (int c = 0; c < count && c < a.size; ++c) out[c] = component(a, index, c);
}

Vertex array_vertex(GLint index) {
  const ClientState& c = layer().client;
  // Starting from (0, 0, 0, 1) means a 2- or 3-component vertex array gets z = 0 and w = 1.
  // Disabled arrays keep the current normal, colour or texture coordinate.
  Vertex v = current_vertex(0, 0, 0, 1);
  read_array(c.vertex, index, v.pos, 4);
  if (c.normal.enabled) read_array(c.normal, index, v.normal, 3);
  if (c.color.enabled) {
    // A 3-component colour array thus gets alpha 1.
    v.color[3] = 1;
    read_array(c.color, index, v.color, 4);
  }
  if (c.texcoord.enabled) {
    // A 2-component texture array gives (s, t, 0, 1).
    v.tex[2] = 0, v.tex[3] = 1;
    read_array(c.texcoord, index, v.tex, 4);
  }
  return v;
}

GLint element_index(GLenum type, const void* indices, GLsizei i) {
  if (type == GL_UNSIGNED_BYTE) return static_cast<const GLubyte*>(indices)[i];
  if (type == GL_UNSIGNED_SHORT) return static_cast<const GLushort*>(indices)[i];
  // Any type other than bytes and shorts is read as unsigned ints.
  return static_cast<GLint>(static_cast<const GLuint*>(indices)[i]);
}

void apply_cap(GLenum cap, bool on) {
  const int slot = cap_slot(cap);
  // An unknown capability changes nothing, neither in the layer nor in the context.
  if (slot < 0) return set_error(GL_INVALID_ENUM);
  layer().s.enabled[slot] = on;
  if (is_webgl_cap(cap)) on ? backend.glEnable(cap) : backend.glDisable(cap);
}

// Hands the WebGL part of a restored state back to the context.
void apply_webgl_state(const State& s) {
  for (int i = 0; i < kCapCount; ++i)
    if (is_webgl_cap(kCaps[i])) s.enabled[i] ? backend.glEnable(kCaps[i]) : backend.glDisable(kCaps[i]);
  backend.glBlendFunc(s.blend_src, s.blend_dst);
  backend.glDepthFunc(s.depth_func);
  backend.glDepthMask(s.depth_mask);
  backend.glCullFace(s.cull_face);
  backend.glFrontFace(s.front_face);
  backend.glColorMask(s.color_mask[0], s.color_mask[1], s.color_mask[2], s.color_mask[3]);
  backend.glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  backend.glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  backend.glClearColor(s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3]);
  backend.glClearDepthf(s.clear_depth);
  backend.glLineWidth(s.line_width);
  backend.glBindTexture(GL_TEXTURE_2D, s.texture);
}

// GL_TEXTURE_BIT alone: the texture enables, generation, environment and binding.
void restore_texture_state(State& s, const State& saved) {
  for (GLenum cap : {GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
    s.enabled[cap_slot(cap)] = saved.enabled[cap_slot(cap)];
  s.env_mode = saved.env_mode;
  s.env_color = saved.env_color;
  s.texgen_s = saved.texgen_s;
  s.texgen_t = saved.texgen_t;
  s.texture = saved.texture;
  backend.glBindTexture(GL_TEXTURE_2D, s.texture);
}

int base_format(GLint internal_format, GLenum format) {
  // GL_ALPHA in either argument gives alpha-only (2).
  if (internal_format == GL_ALPHA || format == GL_ALPHA) return 2;
  // 4 and 2 are GL 1.1's component counts for RGBA and luminance-alpha. Example: internal format 3
  // with GL_RGB gives 0, and 4 with GL_RGBA gives 1.
  const bool alpha = internal_format == 4 || internal_format == 2 || internal_format == GL_RGBA ||
                     internal_format == GL_RGBA8 || internal_format == GL_LUMINANCE_ALPHA;
  return alpha ? 1 : 0;
}

// WebGL wants the internal format equal to the data's format; GL 1.1's
// counts (3, 4) and sized formats name the same base format.
GLenum webgl_format(GLenum format) {
  // Any other format is sent to WebGL as GL_RGBA.
  return format == GL_RGB || format == GL_RGBA || format == GL_LUMINANCE || format == GL_LUMINANCE_ALPHA ||
                 format == GL_ALPHA
             ? format
             : GL_RGBA;
}

// WebGL has no GL_CLAMP, so it becomes GL_CLAMP_TO_EDGE; other wrap modes pass unchanged.
GLint webgl_wrap(GLint wrap) { return wrap == GL_CLAMP ? GL_CLAMP_TO_EDGE : wrap; }

// n & (n - 1) clears the lowest set bit. Example: 8 & 7 = 0 is a power of two, while 6 & 5 = 4 is
// not; 0 and negative sizes are refused.
bool power_of_two(GLsizei n) { return n > 0 && (n & (n - 1)) == 0; }

int format_channels(GLenum format) {
  // Luminance, alpha and any other format count as one channel.
  return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
}

// GLU's halving of a byte image: 2 x 2 texels averaged, rounded; an image
// one texel high or wide averages pairs, rounded down.
std::vector<unsigned char> halved(const std::vector<unsigned char>& in, int w, int h, int channels) {
  // Each side is halved, rounded down, but never below 1. Example: a 4 × 1 image becomes 2 × 1.
  const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
  std::vector<unsigned char> out(static_cast<std::size_t>(nw) * nh * channels);
  // The input is tightly packed, w × channels bytes per row, with no alignment padding.
  auto at = [&](int x, int y, int c) { return static_cast<int>(in[(static_cast<std::size_t>(y) * w + x) * channels + c]); };
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int c = 0; c < channels; ++c) {
        int value;
        // Example: one texel high with bytes 10 and 13 gives 23 / 2 = 11, rounded down.
        if (w == 1) value = (at(0, 2 * y, c) + at(0, 2 * y + 1, c)) / 2;
        else if (h == 1) value = (at(2 * x, 0, c) + at(2 * x + 1, 0, c)) / 2;
        else value = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) + at(2 * x + 1, 2 * y + 1, c) + 2) / 4;
        out[(static_cast<std::size_t>(y) * nw + x) * channels + c] = static_cast<unsigned char>(value);
      }
  return out;
}

void set_light(Light& light, GLenum pname, const GLfloat* p) {
  // Position and spot direction are taken into eye space with the modelview current at this call,
  // so a light set after the camera transform stays fixed in the scene.
  const Matrix& mv = layer().matrices[0].back();
  switch (pname) {
    case GL_AMBIENT: std::memcpy(light.ambient.data(), p, 16); break;
    case GL_DIFFUSE: std::memcpy(light.diffuse.data(), p, 16); break;
    case GL_SPECULAR: std::memcpy(light.specular.data(), p, 16); break;
    case GL_POSITION: light.position = transform(mv, {p[0], p[1], p[2], p[3]}); break;
    case GL_SPOT_DIRECTION: {
      // w = 0 turns the direction without the modelview's translation.
      const Vec4 d = transform(mv, {p[0], p[1], p[2], 0});
      light.spot_direction = {d[0], d[1], d[2]};
      break;
    }
    case GL_SPOT_EXPONENT: light.spot_exponent = p[0]; break;
    case GL_SPOT_CUTOFF: light.spot_cutoff = p[0]; break;
    case GL_CONSTANT_ATTENUATION: light.attenuation[0] = p[0]; break;
    case GL_LINEAR_ATTENUATION: light.attenuation[1] = p[0]; break;
    case GL_QUADRATIC_ATTENUATION: light.attenuation[2] = p[0]; break;
    default: set_error(GL_INVALID_ENUM);
  }
}

void set_material(Material& m, GLenum pname, const GLfloat* p) {
  switch (pname) {
    case GL_AMBIENT: std::memcpy(m.ambient.data(), p, 16); break;
    case GL_DIFFUSE: std::memcpy(m.diffuse.data(), p, 16); break;
    // Writes both colours from the same four floats.
    case GL_AMBIENT_AND_DIFFUSE:
      std::memcpy(m.ambient.data(), p, 16);
      std::memcpy(m.diffuse.data(), p, 16);
      break;
    case GL_SPECULAR: std::memcpy(m.specular.data(), p, 16); break;
    case GL_EMISSION: std::memcpy(m.emission.data(), p, 16); break;
    case GL_SHININESS: m.shininess = p[0]; break;
    default: set_error(GL_INVALID_ENUM);
  }
}

// With GL_COLOR_MATERIAL on, the current colour is the material's ambient
// and diffuse colour on both faces.
void track_color_material() {
  State& s = layer().s;
  if (!enabled(GL_COLOR_MATERIAL)) return;
  // The current colour's four floats go in as a GL_AMBIENT_AND_DIFFUSE parameter.
  for (Material* m : {&s.front, &s.back}) set_material(*m, GL_AMBIENT_AND_DIFFUSE, s.color.data());
}

void set_color(float r, float g, float b, float a) {
  layer().s.color = {r, g, b, a};
  // Called on every colour change, so colour material follows each glColor call.
  track_color_material();
}

void add_vertex(float x, float y, float z) {
  Layer& l = layer();
  // Outside glBegin and glEnd a vertex is dropped; immediate-mode vertices always get w = 1.
  if (l.in_begin) l.batch.push_back(current_vertex(x, y, z, 1));
}

ClientArray* client_array(GLenum array) {
  ClientState& c = layer().client;
  switch (array) {
    case GL_VERTEX_ARRAY: return &c.vertex;
    case GL_NORMAL_ARRAY: return &c.normal;
    case GL_COLOR_ARRAY: return &c.color;
    case GL_TEXTURE_COORD_ARRAY: return &c.texcoord;
    // Callers ignore unknown arrays: the enable calls leave them unchanged.
    default: return nullptr;
  }
}

// Only the pointer is kept; the data is read when glDrawArrays or glDrawElements runs, so the
// client memory must stay valid until then.
void set_pointer(ClientArray& a, GLint size, GLenum type, GLsizei stride, const void* pointer) {
  a.size = size;
  a.type = type;
  a.stride = stride;
  a.pointer = pointer;
}

}  // namespace

// The served names, each with GL's own signature.
namespace ffgl {

void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  // Kept in State so that glPopAttrib can send it back to the context.
  layer().s.clear_color = {r, g, b, a};
  backend.glClearColor(r, g, b, a);
}
// Only the colour, depth and stencil bits reach WebGL; any other bit, such as the accumulation
// buffer's, is dropped.
void glClear(GLbitfield mask) { backend.glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)); }
// Kept in the layer only, and read by the shader at the next draw.
void glAlphaFunc(GLenum func, GLclampf ref) {
  layer().s.alpha_func = func;
  layer().s.alpha_ref = ref;
}
void glBlendFunc(GLenum src, GLenum dst) {
  layer().s.blend_src = src;
  layer().s.blend_dst = dst;
  backend.glBlendFunc(src, dst);
}
void glCullFace(GLenum mode) {
  layer().s.cull_face = mode;
  backend.glCullFace(mode);
}
void glFrontFace(GLenum mode) {
  layer().s.front_face = mode;
  backend.glFrontFace(mode);
}
// WebGL has no point-size call; the size reaches the shader through upload_points.
void glPointSize(GLfloat size) { layer().s.point_size = size; }
void glLineWidth(GLfloat width) {
  layer().s.line_width = width;
  backend.glLineWidth(width);
}
// The face argument is ignored: one mode applies to both faces.
void glPolygonMode(GLenum, GLenum mode) { layer().s.polygon_mode = mode; }
void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  layer().s.scissor = {x, y, w, h};
  backend.glScissor(x, y, w, h);
}
void glEnable(GLenum cap) {
  apply_cap(cap, true);
  // Enabling colour material copies the current colour into both materials at once, without
  // waiting for a glColor call.
  if (cap == GL_COLOR_MATERIAL) track_color_material();
}
void glDisable(GLenum cap) { apply_cap(cap, false); }
GLboolean glIsEnabled(GLenum cap) { return enabled(cap) ? GL_TRUE : GL_FALSE; }
void glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
  layer().s.color_mask = {r != 0, g != 0, b != 0, a != 0};
  backend.glColorMask(r, g, b, a);
}

// The matrices, the raster position and the current colour live only in the layer, so they are
// answered from it; 64 bytes is 16 floats and 16 bytes is 4. Any other name is asked of the
// context.
void glGetFloatv(GLenum pname, GLfloat* params) {
  Layer& l = layer();
  switch (pname) {
    case GL_MODELVIEW_MATRIX: std::memcpy(params, top(GL_MODELVIEW).data(), 64); break;
    case GL_PROJECTION_MATRIX: std::memcpy(params, top(GL_PROJECTION).data(), 64); break;
    case GL_TEXTURE_MATRIX: std::memcpy(params, top(GL_TEXTURE).data(), 64); break;
    case GL_CURRENT_RASTER_POSITION: std::memcpy(params, l.raster_position.data(), 16); break;
    case GL_CURRENT_COLOR: std::memcpy(params, l.s.color.data(), 16); break;
    default: backend.glGetFloatv(pname, params);
  }
}

void glGetIntegerv(GLenum pname, GLint* params) {
  Layer& l = layer();
  switch (pname) {
    case GL_VIEWPORT: std::memcpy(params, l.s.viewport.data(), 16); break;
    case GL_SCISSOR_BOX: std::memcpy(params, l.s.scissor.data(), 16); break;
    case GL_MATRIX_MODE: *params = static_cast<GLint>(l.s.matrix_mode); break;
    case GL_UNPACK_ALIGNMENT: *params = l.unpack_alignment; break;
    case GL_PACK_ALIGNMENT: *params = l.pack_alignment; break;
    // The layer takes no row length or skip settings, so it reports 0 for them.
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_PIXELS:
    case GL_PACK_SKIP_ROWS: *params = 0; break;
    case GL_READ_BUFFER:
    case GL_DRAW_BUFFER: *params = GL_BACK; break;
    case GL_CURRENT_RASTER_POSITION_VALID: *params = l.raster_valid ? 1 : 0; break;
    case GL_RENDER_MODE: *params = static_cast<GLint>(l.render_mode); break;
    default: backend.glGetIntegerv(pname, params);
  }
}

// Copies all of State whatever the mask, together with the mask itself.
void glPushAttrib(GLbitfield mask) { layer().attrib_stack.push_back({mask, layer().s}); }
void glPopAttrib() {
  Layer& l = layer();
  if (l.attrib_stack.empty()) return set_error(GL_STACK_UNDERFLOW);
  const Pushed pushed = l.attrib_stack.back();
  l.attrib_stack.pop_back();
  // Only a mask of exactly GL_TEXTURE_BIT restores the texture part alone. Example: GL_TEXTURE_BIT
  // | GL_ENABLE_BIT restores everything.
  if (pushed.mask == GL_TEXTURE_BIT) return restore_texture_state(l.s, pushed.state);
  l.s = pushed.state;
  // The real context is brought back in line with the restored state.
  apply_webgl_state(l.s);
}

// Selection draws nothing and reports no hits.
GLint glRenderMode(GLenum mode) {
  // Returns 0 for every mode; the mode is kept only so that draw_vertices can skip drawing.
  layer().render_mode = mode;
  return 0;
}
void glSelectBuffer(GLsizei, GLuint*) {}
void glInitNames() {}
void glLoadName(GLuint) {}
void glPushName(GLuint) {}
void glPopName() {}

// Reading the context's error also clears it there; an error the layer recorded itself takes
// priority.
GLenum glGetError() {
  const GLenum own = layer().error;
  layer().error = GL_NO_ERROR;
  const GLenum webgl = backend.glGetError();
  return own != GL_NO_ERROR ? own : webgl;
}
const GLubyte* glGetString(GLenum name) { return backend.glGetString(name); }
void glFinish() { backend.glFinish(); }
void glFlush() { backend.glFlush(); }
void glHint(GLenum, GLenum) {}
void glClearDepth(GLclampd depth) {
  layer().s.clear_depth = static_cast<float>(depth);
  backend.glClearDepthf(static_cast<float>(depth));
}
void glDepthFunc(GLenum func) {
  layer().s.depth_func = func;
  backend.glDepthFunc(func);
}
void glDepthMask(GLboolean flag) {
  layer().s.depth_mask = flag != 0;
  backend.glDepthMask(flag);
}

// Not checked: an unknown mode later acts on the modelview stack through matrix_slot.
void glMatrixMode(GLenum mode) { layer().s.matrix_mode = mode; }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  multiply_current(ortho(l, r, b, t, n, f));
}
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  layer().s.viewport = {x, y, w, h};
  backend.glViewport(x, y, w, h);
}
// The top is copied onto the stack; there is no depth limit.
void glPushMatrix() {
  auto& stack = layer().matrices[matrix_slot(layer().s.matrix_mode)];
  stack.push_back(stack.back());
}
void glPopMatrix() {
  auto& stack = layer().matrices[matrix_slot(layer().s.matrix_mode)];
  // The last matrix of a stack cannot be popped: the call records the error and leaves the stack
  // as it is.
  if (stack.size() < 2) return set_error(GL_STACK_UNDERFLOW);
  stack.pop_back();
}
void glLoadIdentity() { current_matrix() = kIdentity; }
// 16 floats in column-major order, as GL takes them.
void glLoadMatrixf(const GLfloat* m) { std::memcpy(current_matrix().data(), m, 64); }
void glMultMatrixf(const GLfloat* m) {
  Matrix b;
  std::memcpy(b.data(), m, 64);
  multiply_current(b);
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { multiply_current(rotation(angle, x, y, z)); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  Matrix m = kIdentity;
  // Diagonal entries only: x, y and z become the factors for the three axes.
  m[0] = x, m[5] = y, m[10] = z;
  multiply_current(m);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Matrix m = kIdentity;
  // Column 3 (entries 12 to 14) carries the translation in column-major order.
  m[12] = x, m[13] = y, m[14] = z;
  multiply_current(m);
}

void glBegin(GLenum mode) {
  Layer& l = layer();
  l.primitive = mode;
  l.in_begin = true;
  // Vertices from an earlier glBegin are discarded here, not at glEnd.
  l.batch.clear();
}
void glEnd() {
  Layer& l = layer();
  l.in_begin = false;
  // The vertices collected since glBegin are drawn with the mode given there.
  draw_primitive(l.primitive, l.batch);
}
void glVertex2f(GLfloat x, GLfloat y) { add_vertex(x, y, 0); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { add_vertex(x, y, z); }
void glVertex3fv(const GLfloat* v) { add_vertex(v[0], v[1], v[2]); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { layer().s.normal = {x, y, z}; }
void glNormal3fv(const GLfloat* v) { layer().s.normal = {v[0], v[1], v[2]}; }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { set_color(r, g, b, 1); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { set_color(r, g, b, a); }
// r and q are reset to 0 and 1 with each call.
void glTexCoord2f(GLfloat s, GLfloat t) { layer().s.texcoord = {s, t, 0, 1}; }

// The raster position: the point through both matrices and the viewport;
// invalid outside the view volume.
void glRasterPos3f(GLfloat x, GLfloat y, GLfloat z) {
  Layer& l = layer();
  // The same projection × modelview the draws use, so the raster position agrees with drawn
  // geometry.
  const Vec4 clip = transform(multiply(top(GL_PROJECTION), top(GL_MODELVIEW)), {x, y, z, 1});
  const float w = clip[3];
  // Valid only when w > 0 and x, y and z all lie within [-w, w]. An invalid position leaves
  // raster_position as it was.
  l.raster_valid = w > 0 && std::fabs(clip[0]) <= w && std::fabs(clip[1]) <= w && std::fabs(clip[2]) <= w;
  if (!l.raster_valid) return;
  const auto& vp = l.s.viewport;
  // Example: viewport (0, 0, 640, 480) and clip (0.5, -0.5, 0, 1) give window x = 1.5 × 320 = 480,
  // y = 0.5 × 240 = 120 and depth 0.5.
  l.raster_position = {vp[0] + (clip[0] / w + 1) * vp[2] / 2, vp[1] + (clip[1] / w + 1) * vp[3] / 2,
                       (clip[2] / w + 1) / 2, w};
}

void glShadeModel(GLenum mode) { layer().s.shade_model = mode; }
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  // The subtraction is unsigned, so a value below GL_LIGHT0 wraps to a huge index; one comparison
  // rejects both sides of the eight lights.
  const GLenum index = light - GL_LIGHT0;
  if (index >= 8) return set_error(GL_INVALID_ENUM);
  set_light(layer().s.lights[index], pname, params);
}
void glLightf(GLenum light, GLenum pname, GLfloat param) { glLightfv(light, pname, &param); }
void glLightModeli(GLenum pname, GLint param) {
  // Only the two-side switch is kept; other names are ignored without error.
  if (pname == GL_LIGHT_MODEL_TWO_SIDE) layer().s.two_side = param;
}
void glLightModelfv(GLenum pname, const GLfloat* params) {
  if (pname == GL_LIGHT_MODEL_AMBIENT) std::memcpy(layer().s.model_ambient.data(), params, 16);
}
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  State& s = layer().s;
  // GL_FRONT_AND_BACK passes both tests, so it sets both materials.
  if (face != GL_BACK) set_material(s.front, pname, params);
  if (face != GL_FRONT) set_material(s.back, pname, params);
}
void glMaterialf(GLenum face, GLenum pname, GLfloat param) { glMaterialfv(face, pname, &param); }
void glMateriali(GLenum face, GLenum pname, GLint param) { glMaterialf(face, pname, static_cast<GLfloat>(param)); }

void glPixelStorei(GLenum pname, GLint param) {
  Layer& l = layer();
  if (pname == GL_PACK_ALIGNMENT) l.pack_alignment = param;
  if (pname == GL_UNPACK_ALIGNMENT) l.unpack_alignment = param;
  // Other pixel-store names are ignored, in the layer and in the context alike.
  if (pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT) backend.glPixelStorei(pname, param);
}
void glReadBuffer(GLenum) {}

// WebGL reads RGBA bytes only: other formats and floats are read as RGBA
// bytes and repacked (a float is its byte times 1/255, the desktop
// library's own conversion from an 8-bit frame buffer).
void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels) {
  const bool as_is = format == GL_RGBA && type == GL_UNSIGNED_BYTE;
  if (as_is || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT) || w <= 0 || h <= 0)
    return backend.glReadPixels(x, y, w, h, format, type, pixels);
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // While the RGBA bytes are read, alignment 4 keeps their rows tight, since w × 4 bytes is always
  // a multiple of 4. The program's own alignment is restored right after.
  backend.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  backend.glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  backend.glPixelStorei(GL_PACK_ALIGNMENT, layer().pack_alignment);
  // Any format other than RGBA or RGB takes the first byte of each RGBA texel.
  const std::size_t channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
  const std::size_t size = type == GL_FLOAT ? 4 : 1;
  const std::size_t align = static_cast<std::size_t>(layer().pack_alignment);
  // Each output row is padded to the pack alignment. Example: 3 RGB bytes per row with alignment 4
  // make 9 bytes, padded to 12.
  const std::size_t row = (static_cast<std::size_t>(w) * channels * size + align - 1) / align * align;
  auto* out = static_cast<unsigned char*>(pixels);
  for (std::size_t r = 0; r < static_cast<std::size_t>(h); ++r)
    for (std::size_t c = 0; c < static_cast<std::size_t>(w); ++c) {
      const unsigned char* texel = &rgba[(r * static_cast<std::size_t>(w) + c) * 4];
      // Rows keep the order the context reads them in, bottom row first.
      unsigned char* at = out + r * row + c * channels * size;
      if (type == GL_UNSIGNED_BYTE) {
        std::memcpy(at, texel, channels);
        continue;
      }
      for (std::size_t k = 0; k < channels; ++k) {
        const float value = texel[k] * (1.0f / 255.0f);
        std::memcpy(at + 4 * k, &value, 4);
      }
    }
}

// Any coordinate other than GL_S sets T's mode; the parameter name is ignored.
void glTexGeni(GLenum coord, GLenum, GLint param) {
  (coord == GL_S ? layer().s.texgen_s : layer().s.texgen_t) = static_cast<GLenum>(param);
}
void glTexEnvf(GLenum, GLenum pname, GLfloat param) {
  // Only the environment mode is kept; other names are ignored.
  if (pname == GL_TEXTURE_ENV_MODE) layer().s.env_mode = static_cast<GLenum>(param);
}
void glTexEnvi(GLenum target, GLenum pname, GLint param) { glTexEnvf(target, pname, static_cast<GLfloat>(param)); }
void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
  // Other parameters are passed on unchanged.
  backend.glTexParameteri(target, pname, wrap ? webgl_wrap(param) : param);
}
void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei w, GLsizei h, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels) {
  // The base format is recorded under the name currently bound, so the texture must be bound
  // before its upload.
  layer().texture_base[layer().s.texture] = base_format(internal_format, format);
  const GLenum webgl = webgl_format(format);
  // The internal format sent is always the data's own format, since WebGL requires the two to
  // match.
  backend.glTexImage2D(target, level, static_cast<GLint>(webgl), w, h, border, webgl, type, pixels);
}

void glEnableClientState(GLenum array) {
  if (ClientArray* a = client_array(array)) a->enabled = true;
}
void glDisableClientState(GLenum array) {
  if (ClientArray* a = client_array(array)) a->enabled = false;
}
// Copies all client state whatever the mask.
void glPushClientAttrib(GLbitfield) { layer().client_stack.push_back(layer().client); }
void glPopClientAttrib() {
  Layer& l = layer();
  // Popping an empty stack records the error and leaves the client state unchanged.
  if (l.client_stack.empty()) return set_error(GL_STACK_UNDERFLOW);
  l.client = l.client_stack.back();
  l.client_stack.pop_back();
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
  set_pointer(layer().client.vertex, size, type, stride, p);
}
void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* p) {
  set_pointer(layer().client.normal, 3, type, stride, p);
}
void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
  set_pointer(layer().client.color, size, type, stride, p);
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p) {
  set_pointer(layer().client.texcoord, size, type, stride, p);
}
// Each vertex is read from the client arrays on the CPU into the Vertex layout and then takes the
// same path as glBegin and glEnd, quads included.
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  std::vector<Vertex> v;
  v.reserve(static_cast<std::size_t>(count));
  for (GLint i = first; i < first + count; ++i) v.push_back(array_vertex(i));
  draw_primitive(mode, v);
}
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  std::vector<Vertex> v;
  v.reserve(static_cast<std::size_t>(count));
  // Indices are read from client memory; each one selects an element of every enabled array.
  for (GLsizei i = 0; i < count; ++i) v.push_back(array_vertex(element_index(type, indices, i)));
  draw_primitive(mode, v);
}

void glGenTextures(GLsizei n, GLuint* names) { backend.glGenTextures(n, names); }
void glDeleteTextures(GLsizei n, const GLuint* names) {
  // The base format is forgotten, so a reused name counts as colour + alpha until it is uploaded
  // again.
  for (GLsizei i = 0; i < n; ++i) layer().texture_base.erase(names[i]);
  backend.glDeleteTextures(n, names);
}
void glBindTexture(GLenum target, GLuint name) {
  // Recorded as the 2D binding whatever the target.
  layer().s.texture = name;
  backend.glBindTexture(target, name);
}
// The page's frame buffer has no alpha: copies are RGB.
void glCopyTexImage2D(GLenum target, GLint level, GLenum, GLint x, GLint y, GLsizei w, GLsizei h, GLint border) {
  // The copied texture counts as colour only (0), to match the RGB copy below.
  layer().texture_base[layer().s.texture] = 0;
  backend.glCopyTexImage2D(target, level, GL_RGB, x, y, w, h, border);
}
void glCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h) {
  backend.glCopyTexSubImage2D(target, level, xo, yo, x, y, w, h);
}

// gluOrtho2D is glOrtho with near -1 and far 1.
void gluOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) { multiply_current(ortho(l, r, b, t, -1, 1)); }
// gluPerspective and gluLookAt as the desktop GLU computes them: the
// perspective in double, handed on as a double matrix (rounded to float once);
// the look-at frame in float, the eye's translation in double.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) {
  const double radians = fovy / 2 * 3.14159265358979323846 / 180, sine = std::sin(radians), depth = f - n;
  // A zero depth range, angle or aspect leaves the current matrix unchanged.
  if (depth == 0 || sine == 0 || aspect == 0) return;
  const double cotangent = std::cos(radians) / sine;
  Matrix m{};
  m[0] = static_cast<float>(cotangent / aspect);
  m[5] = static_cast<float>(cotangent);
  m[10] = static_cast<float>(-(f + n) / depth);
  m[11] = -1;
  // Example: fovy 90, aspect 1, near 1 and far 3 give a cotangent of 1, m[10] = -4/2 = -2 and
  // m[14] = -2 × 3 / 2 = -3; m[11] = -1 makes clip w equal to -z.
  m[14] = static_cast<float>(-2 * n * f / depth);
  multiply_current(m);
}
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux, GLdouble uy,
               GLdouble uz) {
  using Vec3f = std::array<float, 3>;
  auto normalize = [](Vec3f& v) {
    const float r = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    // A zero-length vector is left as it is rather than divided by zero.
    if (r == 0) return;
    for (float& c : v) c /= r;
  };
  auto cross = [](const Vec3f& a, const Vec3f& b) {
    return Vec3f{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  Vec3f forward{static_cast<float>(cx - ex), static_cast<float>(cy - ey), static_cast<float>(cz - ez)};
  const Vec3f up_hint{static_cast<float>(ux), static_cast<float>(uy), static_cast<float>(uz)};
  normalize(forward);
  // The side axis is forward × up; up is then rebuilt as side × forward, so the three axes are at
  // right angles even when the up hint is not.
  Vec3f side = cross(forward, up_hint);
  normalize(side);
  const Vec3f up = cross(side, forward);
  Matrix m = kIdentity;
  for (int i = 0; i < 3; ++i) {
    // side, up and -forward fill rows 0, 1 and 2 (m[i * 4] is row 0, column i).
    m[i * 4] = side[i];
    m[i * 4 + 1] = up[i];
    m[i * 4 + 2] = -forward[i];
  }
  multiply_current(m);
  // Example: eye (0, 0, 5), centre at the origin and up (0, 1, 0) give side (1, 0, 0) and up (0,
  // 1, 0). The rotation is then the identity, and the origin ends up at z = -5.
  glTranslatef(static_cast<float>(-ex), static_cast<float>(-ey), static_cast<float>(-ez));
}
void gluPickMatrix(GLdouble x, GLdouble y, GLdouble w, GLdouble h, GLint* viewport) {
  // A pick region with no width or height leaves the matrix unchanged.
  if (w <= 0 || h <= 0) return;
  glTranslatef(static_cast<float>((viewport[2] - 2 * (x - viewport[0])) / w),
               static_cast<float>((viewport[3] - 2 * (y - viewport[1])) / h), 0);
  // Example: viewport (0, 0, 640, 480) and a 10 × 10 region at (320, 240) translate by 0 and scale
  // by 64 and 48.
  glScalef(static_cast<float>(viewport[2] / w), static_cast<float>(viewport[3] / h), 1);
}
// Level 0 as given, each smaller level halved from the one before as the
// desktop GLU halves it, so that minified textures sample the same texels.
// Other types than bytes take WebGL's mipmaps; WebGL 1 makes those of
// power-of-two sizes only.
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint w, GLint h, GLenum format, GLenum type,
                        const void* data) {
  glTexImage2D(target, 0, components, w, h, 0, format, type, data);
  // Sizes that are not powers of two get level 0 alone.
  if (!power_of_two(w) || !power_of_two(h)) return 0;
  if (type != GL_UNSIGNED_BYTE) {
    backend.glGenerateMipmap(target);
    return 0;
  }
  const int channels = format_channels(format);
  const std::size_t align = static_cast<std::size_t>(layer().unpack_alignment);
  // Example: 2 RGB texels per row with unpack alignment 4 make 6 bytes, padded to 8. Copying row
  // by row removes the padding, which halved() expects to be absent.
  const std::size_t row = (static_cast<std::size_t>(w) * channels + align - 1) / align * align;
  std::vector<unsigned char> level(static_cast<std::size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    std::memcpy(&level[static_cast<std::size_t>(y) * w * channels], static_cast<const unsigned char*>(data) + y * row,
                static_cast<std::size_t>(w) * channels);
  // The halved levels are tightly packed, so they are uploaded with alignment 1; the program's
  // setting is put back after the loop.
  backend.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Example: 4 × 2 gives level 1 at 2 × 1 and level 2 at 1 × 1, stopping once both sides are 1.
  for (int n = 1; w > 1 || h > 1; ++n) {
    level = halved(level, w, h, channels);
    w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    const GLenum webgl = webgl_format(format);
    backend.glTexImage2D(target, n, static_cast<GLint>(webgl), w, h, 0, webgl, type, level.data());
  }
  backend.glPixelStorei(GL_UNPACK_ALIGNMENT, layer().unpack_alignment);
  return 0;
}

}  // namespace ffgl

namespace {

// One name the layer serves, paired with its ffgl function's address.
struct Served {
  const char* name;
  void* address;
};

// Casting to the real GL function's pointer type makes compilation fail when an ffgl function's
// signature differs from GL's.
#define FFGL_SERVED(name) {#name, reinterpret_cast<void*>(static_cast<decltype(&::name)>(&ffgl::name))},
const Served kServed[] = {NIGHTJAR_FFGL_ENTRY_POINTS(FFGL_SERVED) NIGHTJAR_FFGL_GLU_ENTRY_POINTS(FFGL_SERVED)};
#undef FFGL_SERVED

}  // namespace

// Looks up every backend name, even after a failure, so each name found is still bound. Returns 1
// only when every name was found; elsewhere than in the page this must succeed before any draw.
extern "C" int ffgl_bind_backend(void* (*lookup)(const char* name)) {
  int complete = 1;
#define FFGL_BIND(name)                                                      \
  backend.name = reinterpret_cast<decltype(backend.name)>(lookup(#name));        \
  complete = complete && backend.name != nullptr;
  NIGHTJAR_FFGL_BACKEND_ENTRY_POINTS(FFGL_BIND)
#undef FFGL_BIND
  return complete;
}

// Linear search by exact name; names the layer does not serve give null.
extern "C" void* ffgl_proc_address(const char* name) {
  for (const Served& served : kServed)
    if (std::strcmp(served.name, name) == 0) return served.address;
  return nullptr;
}
