/*
 * Builds triangle meshes and edits them in place. A Mesh keeps four per-vertex arrays (position,
 * normal, texture coordinate, colour) plus index triples into them. The generators (box, prism,
 * sphere, icosphere, torus, knot, grid) each return a new mesh, which the free functions then
 * move, scale, rotate, recolour, re-facet or light, and append merges meshes by shifting indices.
 * Lighting is baked into the colours, so paint after bake_light erases it, and bake_light uses the
 * normals as they are at the time of the call.
 */
#include "mesh.h"

#include <cmath>
#include <map>

namespace content {

// Pushes to all four arrays together so they stay the same length and one index addresses a whole
// vertex; the returned index is what add_tri takes.
int32_t Mesh::add_vertex(V3 p, V3 n, V2 t, V3 c) {
  pos.push_back(p);
  nrm.push_back(n);
  uv.push_back(t);
  col.push_back(c);
  return static_cast<int32_t>(pos.size() - 1);
}

void Mesh::append(const Mesh& o) {
  // o's indices count from zero, so each is shifted by the vertex count before the copy; appending
  // to an 8-vertex mesh turns o's {0,1,2} into {8,9,10}.
  const int32_t base = static_cast<int32_t>(pos.size());
  pos.insert(pos.end(), o.pos.begin(), o.pos.end());
  nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
  uv.insert(uv.end(), o.uv.begin(), o.uv.end());
  col.insert(col.end(), o.col.begin(), o.col.end());
  for (const auto& t : o.tri) tri.push_back({t[0] + base, t[1] + base, t[2] + base});
}

// Normals go through rot and are renormalized only when rot is given; with no rot they keep their
// old values.
void transform(Mesh& m, const std::function<V3(V3)>& f, const std::function<V3(V3)>& rot) {
  for (auto& p : m.pos) p = f(p);
  if (rot)
    for (auto& n : m.nrm) n = normalize(rot(n));
}
void translate(Mesh& m, V3 d) {
  for (auto& p : m.pos) p = p + d;
}
void scale(Mesh& m, V3 s) {
  for (auto& p : m.pos) p = mul(p, s);
  // Normals take the inverse scale so they stay perpendicular to the stretched surface: scaling by
  // (2,1,1) turns the normal (1,-1,0) of plane x=y into (0.5,-1,0), the normal of plane x=2y.
  const V3 inv{1 / s.x, 1 / s.y, 1 / s.z};
  for (auto& n : m.nrm) n = normalize(mul(n, inv));
}
void rotate_z(Mesh& m, float a) {
  transform(m, [a](V3 p) { return content::rot_z(p, a); }, [a](V3 n) { return content::rot_z(n, a); });
}
void rotate_x(Mesh& m, float a) {
  transform(m, [a](V3 p) { return content::rot_x(p, a); }, [a](V3 n) { return content::rot_x(n, a); });
}
void rotate_y(Mesh& m, float a) {
  transform(m, [a](V3 p) { return content::rot_y(p, a); }, [a](V3 n) { return content::rot_y(n, a); });
}
void paint(Mesh& m, V3 colour) {
  for (auto& c : m.col) c = colour;
}

// Each triangle gets three new vertices with its own face normal, so no vertex is shared and
// shading is flat; uv and colour are copied corner by corner.
Mesh faceted(const Mesh& m) {
  Mesh out;
  for (const auto& t : m.tri) {
    const V3 a = m.pos[t[0]], b = m.pos[t[1]], c = m.pos[t[2]];
    const V3 n = normalize(cross(b - a, c - a));
    const int32_t i = out.add_vertex(a, n, m.uv[t[0]], m.col[t[0]]);
    out.add_vertex(b, n, m.uv[t[1]], m.col[t[1]]);
    out.add_vertex(c, n, m.uv[t[2]], m.col[t[2]]);
    out.add_tri(i, i + 1, i + 2);
  }
  return out;
}

void bake_light(Mesh& m, V3 light_dir, V3 light_col, V3 ambient) {
  // light_dir is the direction the light travels, so it is negated to point toward the light; d is
  // clamped at zero, so a vertex facing away keeps only colour times ambient.
  const V3 l = normalize(light_dir) * -1.0f;
  for (size_t i = 0; i < m.pos.size(); ++i) {
    const float d = std::max(0.0f, dot(m.nrm[i], l));
    m.col[i] = mul(m.col[i], ambient + light_col * d);
  }
}

namespace {

// One normal for all four corners; the split along the a–c diagonal keeps the a→b→c→d winding in
// both triangles.
void quad(Mesh& m, V3 a, V3 b, V3 c, V3 d, V3 n, V2 ta, V2 tb, V2 tc, V2 td) {
  const int32_t i = m.add_vertex(a, n, ta);
  m.add_vertex(b, n, tb);
  m.add_vertex(c, n, tc);
  m.add_vertex(d, n, td);
  m.add_tri(i, i + 1, i + 2);
  m.add_tri(i, i + 2, i + 3);
}

}  // namespace

Mesh box(V3 lo, V3 hi, float s, bool bottom) {
  Mesh m;
  // Texture coordinates are edge lengths times s, so the texture repeats every 1/s units: a 2-unit
  // face with s = 0.5 spans u from 0 to 1.
  const float dx = (hi.x - lo.x) * s, dy = (hi.y - lo.y) * s, dz = (hi.z - lo.z) * s;
  // counter-clockwise seen from outside
  quad(m, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1},
       {0, 0}, {dx, 0}, {dx, dy}, {0, dy});
  // Without bottom the lo.z face is left out and the box is open underneath.
  if (bottom)
    quad(m, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {0, 0, -1},
         {0, 0}, {dx, 0}, {dx, dy}, {0, dy});
  quad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0},
       {0, dz}, {dx, dz}, {dx, 0}, {0, 0});
  quad(m, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 1, 0},
       {0, dz}, {dx, dz}, {dx, 0}, {0, 0});
  quad(m, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0},
       {0, dz}, {dy, dz}, {dy, 0}, {0, 0});
  quad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0},
       {0, dz}, {dy, dz}, {dy, 0}, {0, 0});
  return m;
}

Mesh prism(int n, float r0, float r1, float z0, float z1, bool smooth, bool caps) {
  Mesh m;
  // The unnormalized outward side normal is (cos a, sin a, slope); for r0 = 1, r1 = 0 over z 0..1
  // the slope is 1, a normal tilted 45° upward.
  const float slope = (r0 - r1) / (z1 - z0);
  for (int i = 0; i < n; ++i) {
    const float a0 = 2 * PI * i / n, a1 = 2 * PI * (i + 1) / n, am = (a0 + a1) / 2;
    auto ring = [](float a, float r, float z) { return V3{r * std::cos(a), r * std::sin(a), z}; };
    auto normal = [&](float a) { return normalize(V3{std::cos(a), std::sin(a), slope}); };
    // Smooth gives each corner the normal of its own angle, so neighbouring sides agree at shared
    // edges; otherwise both corners use the mid angle and the side is flat.
    const V3 n0 = smooth ? normal(a0) : normal(am), n1 = smooth ? normal(a1) : normal(am);
    const int32_t b = m.add_vertex(ring(a0, r0, z0), n0, {static_cast<float>(i) / n, 1});
    m.add_vertex(ring(a1, r0, z0), n1, {static_cast<float>(i + 1) / n, 1});
    if (r1 == 0) {  // a cone: one triangle a side up to the apex
      m.add_vertex({0, 0, z1}, smooth ? normal(am) : n0, {(i + 0.5f) / n, 0});
      m.add_tri(b, b + 1, b + 2);
    } else {
      m.add_vertex(ring(a1, r1, z1), n1, {static_cast<float>(i + 1) / n, 0});
      m.add_vertex(ring(a0, r1, z1), n0, {static_cast<float>(i) / n, 0});
      m.add_tri(b, b + 1, b + 2);
      m.add_tri(b, b + 2, b + 3);
    }
    // Caps are built per side as one triangle to a centre vertex, so each cap holds n separate
    // centre vertices at the same point.
    if (caps) {
      if (r1 > 0) {
        const int32_t c = m.add_vertex({0, 0, z1}, {0, 0, 1}, {0.5f, 0.5f});
        const int32_t p0 = m.add_vertex(ring(a0, r1, z1), {0, 0, 1}, {0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)});
        const int32_t p1 = m.add_vertex(ring(a1, r1, z1), {0, 0, 1}, {0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)});
        m.add_tri(c, p0, p1);
      }
      if (r0 > 0) {
        const int32_t c = m.add_vertex({0, 0, z0}, {0, 0, -1}, {0.5f, 0.5f});
        const int32_t p0 = m.add_vertex(ring(a0, r0, z0), {0, 0, -1}, {0.5f, 0.5f});
        const int32_t p1 = m.add_vertex(ring(a1, r0, z0), {0, 0, -1}, {0.5f, 0.5f});
        // Wound c, p1, p0, the reverse of the top cap, so the bottom faces -z.
        m.add_tri(c, p1, p0);
      }
    }
  }
  return m;
}

// The grid is (seg+1)×(rings+1) vertices; the extra column and row repeat the seam and the poles
// so u and v reach 1. phi runs from the +z pole (0) to the -z pole (PI).
Mesh sphere(float r, int seg, int rings) {
  Mesh m;
  for (int j = 0; j <= rings; ++j) {
    const float v = static_cast<float>(j) / rings, phi = PI * v;
    for (int i = 0; i <= seg; ++i) {
      const float u = static_cast<float>(i) / seg, th = 2 * PI * u;
      const V3 n{std::sin(phi) * std::cos(th), std::sin(phi) * std::sin(th), std::cos(phi)};
      m.add_vertex(n * r, n, {u, v});
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < seg; ++i) {
      const int32_t a = j * (seg + 1) + i, b = a + 1, c = a + seg + 1, d = c + 1;
      // In the first and last rows two corners of each cell sit on a pole, so the triangle that
      // would be degenerate is skipped.
      if (j > 0) m.add_tri(a, c, b);
      if (j < rings - 1) m.add_tri(b, c, d);
    }
  return m;
}

Mesh icosphere(float r, int sub) {
  // t is the golden ratio; the twelve icosahedron corners are the cyclic permutations of (0, ±1,
  // ±t), pushed onto the unit sphere.
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<V3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  for (auto& p : v) p = normalize(p);
  std::vector<std::array<int32_t, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                           {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                           {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                           {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int s = 0; s < sub; ++s) {
    // Each edge, keyed with the smaller index first, gets one midpoint, so the two triangles
    // sharing an edge reuse the same new vertex.
    std::map<std::pair<int32_t, int32_t>, int32_t> mid;
    auto middle = [&](int32_t a, int32_t b) {
      const auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      v.push_back(normalize((v[a] + v[b]) * 0.5f));
      const int32_t i = static_cast<int32_t>(v.size() - 1);
      mid[key] = i;
      return i;
    };
    std::vector<std::array<int32_t, 3>> nf;
    for (const auto& tr : f) {
      const int32_t a = middle(tr[0], tr[1]), b = middle(tr[1], tr[2]), c = middle(tr[2], tr[0]);
      // Each triangle becomes three corner triangles and a middle one: 20 faces become 80 after
      // one level and 320 after two.
      nf.push_back({tr[0], a, c});
      nf.push_back({tr[1], b, a});
      nf.push_back({tr[2], c, b});
      nf.push_back({a, b, c});
    }
    f = nf;
  }
  Mesh m;
  // p is a unit vector, so it serves as the normal and, times r, as the position; u comes from
  // longitude and v from height.
  for (const auto& p : v) m.add_vertex(p * r, p, {0.5f + std::atan2(p.y, p.x) / (2 * PI), 0.5f - p.z * 0.5f});
  for (const auto& tr : f) m.add_tri(tr[0], tr[1], tr[2]);
  return faceted(m);
}

// R is the radius of the ring through the tube's centre and r the tube radius; u wraps the texture
// four times around the ring.
Mesh torus(float R, float r, int seg, int sides) {
  Mesh m;
  for (int i = 0; i <= seg; ++i) {
    const float u = static_cast<float>(i) / seg, a = 2 * PI * u;
    for (int j = 0; j <= sides; ++j) {
      const float v = static_cast<float>(j) / sides, b = 2 * PI * v;
      const V3 c{R * std::cos(a), R * std::sin(a), 0};
      const V3 n{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
      m.add_vertex(c + n * r, n, {u * 4, v});
    }
  }
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < sides; ++j) {
      // a is vertex j on ring i, and b is the same vertex on the next ring, since each ring holds
      // sides+1 vertices.
      const int32_t a = i * (sides + 1) + j, b = a + sides + 1;
      m.add_tri(a, b, b + 1);
      m.add_tri(a, b + 1, a + 1);
    }
  return m;
}

Mesh torus_knot(int p, int q, float R, float r, int seg, int sides) {
  Mesh m;
  auto curve = [&](float t) {
    // rr swings between 0.2R and R and the height between ±0.4R, q times while the curve turns p
    // times around z.
    const float rr = R * (0.6f + 0.4f * std::cos(q * t));
    return V3{rr * std::cos(p * t), rr * std::sin(p * t), R * 0.4f * std::sin(q * t)};
  };
  for (int i = 0; i <= seg; ++i) {
    const float t = 2 * PI * i / seg;
    // The tangent is a finite difference, and side and up complete a frame around it, so each ring
    // is a circle across the curve.
    const V3 c = curve(t), tangent = normalize(curve(t + 0.001f) - c);
    const V3 side = normalize(cross(tangent, V3{0, 0, 1}));
    const V3 up = cross(side, tangent);
    for (int j = 0; j <= sides; ++j) {
      const float b = 2 * PI * j / sides;
      const V3 n = normalize(side * std::cos(b) + up * std::sin(b));
      m.add_vertex(c + n * r, n, {static_cast<float>(i) / seg * 8, static_cast<float>(j) / sides});
    }
  }
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < sides; ++j) {
      const int32_t a = i * (sides + 1) + j, b = a + sides + 1;
      m.add_tri(a, b + 1, b);
      m.add_tri(a, a + 1, b + 1);
    }
  return m;
}

// Texture coordinates come from world x and y, so grids that touch line up their textures.
Mesh grid(float x0, float y0, float x1, float y1, float z, int nx, int ny, float uv_scale) {
  Mesh m;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const float x = lerpf(x0, x1, static_cast<float>(i) / nx), y = lerpf(y0, y1, static_cast<float>(j) / ny);
      m.add_vertex({x, y, z}, {0, 0, 1}, {x * uv_scale, y * uv_scale});
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // a, b are neighbours on row j and c, d on row j+1; each cell splits along a–d.
      const int32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
      m.add_tri(a, b, d);
      m.add_tri(a, d, c);
    }
  return m;
}

}  // namespace content
