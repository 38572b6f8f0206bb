// The one shader pair behind the page's fixed-function layer (GLSL ES 1.00).
// Lighting is per vertex, as a GL 1.1 driver does it: positions and spot
// directions arrive in eye space, transformed when they were given.
#pragma once

namespace ffgl_shaders {

// Vertex stage: each of the 8 lights with u_light_on at 0.5 or above adds its ambient, diffuse and
// specular terms. A w of 0 makes the light directional, with no attenuation; otherwise the weight
// is 1/(x + y·d + z·d²), so constants (1, 0.5, 0) at distance 2 give 1/(1+1) = 0.5. A cutoff of
// 180 turns the spot test off. Specular uses the half vector towards +z, and a shininess of 0 is
// taken as 1 because GLSL leaves pow(0, 0) undefined. Sphere-mapped coordinates are replaced
// before the texture matrix applies, then divided by w.
constexpr const char* kVertex = R"(#version 100
precision highp float;
attribute vec4 a_pos;
attribute vec3 a_normal;
attribute vec4 a_color;
attribute vec4 a_tex;
uniform mat4 u_mvp;
uniform mat4 u_mv;
uniform mat3 u_normal_matrix;
uniform mat4 u_tex_matrix;
uniform bool u_lighting;
uniform bool u_normalize;
uniform bool u_color_material;
uniform bool u_sphere_map;
uniform float u_point_size;
uniform float u_light_on[8];
uniform vec4 u_light_pos[8];
uniform vec4 u_light_ambient[8];
uniform vec4 u_light_diffuse[8];
uniform vec4 u_light_specular[8];
uniform vec3 u_spot_dir[8];
uniform float u_spot_exponent[8];
uniform float u_spot_cutoff[8];
uniform vec3 u_attenuation[8];
uniform vec4 u_mat_ambient;
uniform vec4 u_mat_diffuse;
uniform vec4 u_mat_specular;
uniform vec4 u_mat_emission;
uniform float u_mat_shininess;
uniform vec4 u_model_ambient;
varying vec4 v_color;
varying vec2 v_tex;

vec4 lit(vec3 eye, vec3 n) {
  vec4 ambient = u_color_material ? a_color : u_mat_ambient;
  vec4 diffuse = u_color_material ? a_color : u_mat_diffuse;
  vec3 c = u_mat_emission.rgb + ambient.rgb * u_model_ambient.rgb;
  for (int i = 0; i < 8; ++i) {
    if (u_light_on[i] < 0.5) continue;
    vec3 to_light = u_light_pos[i].xyz;
    float att = 1.0;
    if (u_light_pos[i].w != 0.0) {
      to_light = u_light_pos[i].xyz / u_light_pos[i].w - eye;
      float d = length(to_light);
      att = 1.0 / (u_attenuation[i].x + u_attenuation[i].y * d + u_attenuation[i].z * d * d);
    }
    vec3 l = normalize(to_light);
    if (u_spot_cutoff[i] < 180.0) {
      float s = dot(-l, normalize(u_spot_dir[i]));
      att *= s < cos(radians(u_spot_cutoff[i])) ? 0.0 : pow(max(s, 0.0), u_spot_exponent[i]);
    }
    float nl = dot(n, l);
    vec3 term = ambient.rgb * u_light_ambient[i].rgb + max(nl, 0.0) * diffuse.rgb * u_light_diffuse[i].rgb;
    if (nl > 0.0) {
      float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
      float spec = u_mat_shininess == 0.0 ? 1.0 : pow(nh, u_mat_shininess);
      term += spec * u_mat_specular.rgb * u_light_specular[i].rgb;
    }
    c += att * term;
  }
  return vec4(clamp(c, 0.0, 1.0), diffuse.a);
}

void main() {
  vec4 eye4 = u_mv * a_pos;
  vec3 eye = eye4.xyz / eye4.w;
  vec3 n = u_normal_matrix * a_normal;
  if (u_normalize) n = normalize(n);
  // GL clamps the vertex colour, lit or not (colours above 1 come in).
  v_color = clamp(u_lighting ? lit(eye, n) : a_color, 0.0, 1.0);
  vec4 tex = a_tex;
  if (u_sphere_map) {
    vec3 u = normalize(eye);
    vec3 r = reflect(u, n);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    tex.xy = r.xy / m + 0.5;
  }
  tex = u_tex_matrix * tex;
  v_tex = tex.xy / tex.w;
  gl_PointSize = u_point_size;
  gl_Position = u_mvp * a_pos;
}
)";

// u_env_mode: 0 modulate, 1 replace, 2 decal, 3 blend. u_tex_base: 0 colour
// without alpha, 1 colour with alpha, 2 alpha only (GL 1.1's base formats
// decide which parts of a texel replace the fragment's).
// u_alpha_func: GL_NEVER + n. u_smooth_points: GL_POINT_SMOOTH on a point
// draw: the disc of the point's size.
constexpr const char* kFragment = R"(#version 100
precision mediump float;
uniform bool u_texture;
uniform sampler2D u_sampler;
uniform int u_env_mode;
uniform int u_tex_base;
uniform vec4 u_env_color;
uniform bool u_alpha_test;
uniform int u_alpha_func;
uniform float u_alpha_ref;
uniform bool u_smooth_points;
varying vec4 v_color;
varying vec2 v_tex;

vec4 textured(vec4 f) {
  vec4 t = texture2D(u_sampler, v_tex);
  if (u_tex_base == 2) return vec4(f.rgb, u_env_mode == 1 ? t.a : f.a * t.a);
  if (u_env_mode == 1) return vec4(t.rgb, u_tex_base == 1 ? t.a : f.a);
  if (u_env_mode == 2) return vec4(mix(f.rgb, t.rgb, t.a), f.a);
  if (u_env_mode == 3) return vec4(mix(f.rgb, u_env_color.rgb, t.rgb), f.a * t.a);
  return f * t;
}

bool passes(float a) {
  if (u_alpha_func == 0) return false;
  if (u_alpha_func == 1) return a < u_alpha_ref;
  if (u_alpha_func == 2) return a == u_alpha_ref;
  if (u_alpha_func == 3) return a <= u_alpha_ref;
  if (u_alpha_func == 4) return a > u_alpha_ref;
  if (u_alpha_func == 5) return a != u_alpha_ref;
  if (u_alpha_func == 6) return a >= u_alpha_ref;
  return true;
}

void main() {
  vec4 c = u_texture ? textured(v_color) : v_color;
  if (u_smooth_points) {
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    if (p.x * p.x + p.y * p.y > 1.0) discard;
  }
  if (u_alpha_test && !passes(c.a)) discard;
  gl_FragColor = c;
}
)";

}  // namespace ffgl_shaders
