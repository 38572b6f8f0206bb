// mesh — procedural geometry for the scenes: boxes, prisms, spheres, tori,
// height fields, and the placing and colouring of what they make.
//
// A Mesh is a triangle list with per-vertex normals and optional texture
// coordinates and colours. "Faceted" shapes give each triangle its own
// vertices and face normal, the low-poly look; smooth ones share vertices.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "content_common.h"

namespace content {

struct Mesh {
  std::vector<V3> pos, nrm, col;
  std::vector<V2> uv;
  std::vector<std::array<int32_t, 3>> tri;

  int32_t add_vertex(V3 p, V3 n, V2 t = {}, V3 c = {1, 1, 1});
  void add_tri(int32_t a, int32_t b, int32_t c) { tri.push_back({a, b, c}); }
  void append(const Mesh& other);
  size_t triangles() const { return tri.size(); }
};

// Applies F to every position (and the matching rotation to the normals when
// ROT is given).
void transform(Mesh& m, const std::function<V3(V3)>& f, const std::function<V3(V3)>& rot = nullptr);
void translate(Mesh& m, V3 d);
void scale(Mesh& m, V3 s);
void rotate_z(Mesh& m, float a);
void rotate_x(Mesh& m, float a);
void rotate_y(Mesh& m, float a);
void paint(Mesh& m, V3 colour);
// Every triangle gets its own three vertices and its face normal.
Mesh faceted(const Mesh& m);
// Bakes a simple light into the vertex colours: colour * (ambient + diffuse
// * max(0, n . -dir)), for unlit, vertex-coloured drawing.
void bake_light(Mesh& m, V3 light_dir, V3 light_col, V3 ambient);

// Axis-aligned box from LO to HI, faceted, with texture coordinates scaled by
// UV_SCALE per unit of length. BOTTOM: include the bottom face.
Mesh box(V3 lo, V3 hi, float uv_scale = 0.01f, bool bottom = true);
// Prism around the Z axis (N sides), from Z0 to Z1, radius R0 at the bottom
// and R1 at the top. SMOOTH: shared normals round the sides.
Mesh prism(int n, float r0, float r1, float z0, float z1, bool smooth, bool caps = true);
// UV sphere (smooth) of radius R with SEG segments round and RINGS rings.
Mesh sphere(float r, int seg, int rings);
// Icosphere subdivided SUB times, faceted.
Mesh icosphere(float r, int sub);
// Torus in the XY plane: major radius R, minor radius r.
Mesh torus(float R, float r, int seg, int sides);
// Torus knot (P, Q) with tube radius r.
Mesh torus_knot(int p, int q, float R, float r, int seg, int sides);
// Flat rectangle in the XY plane at height Z, NX x NY cells, facing up.
Mesh grid(float x0, float y0, float x1, float y1, float z, int nx, int ny, float uv_scale);

}  // namespace content
