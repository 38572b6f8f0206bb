// content_common — small shared pieces of the content tool: vectors, a seeded
// random generator, periodic noise, file writing and the failure channel.
//
// Every generator of the tool draws its randomness from Rng with a fixed seed,
// so two runs give byte-identical files. Failures are reported by throwing
// ContentError inside the tool; main turns them into a message and exit 1.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace content {

inline constexpr float PI = 3.14159265358979f;

struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& message);

struct V2 {
  float x = 0, y = 0;
};
struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(float s, V3 a) { return a * s; }
inline V3 mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) {
  const float l = length(a);
  return l > 1e-12f ? a * (1.0f / l) : V3{0, 0, 1};
}
inline V3 lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float smoothstep(float e0, float e1, float x) {
  const float t = clampf((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// Rotation of P about the Z axis (up) by A radians.
inline V3 rot_z(V3 p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}
inline V3 rot_x(V3 p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}
inline V3 rot_y(V3 p, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}

// splitmix64: small, fast and the same on every platform.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float uniform() { return static_cast<float>(next() >> 40) / 16777216.0f; }
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// Value noise on an integer lattice that wraps every PERIOD cells, so textures
// made from it tile; smooth (quintic) between lattice points.
float lattice_noise(float x, float y, int period, uint32_t seed);
// Sum of OCTAVES of lattice_noise, each twice the frequency and half the
// amplitude of the one before; result roughly in [0, 1].
float fbm(float x, float y, int period, int octaves, uint32_t seed);

// Writes DATA to PATH (creating its folder), replacing the file only when its
// bytes differ, so unchanged outputs keep their time stamps.
void write_bytes(const std::string& path, const std::vector<uint8_t>& data);
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
void make_dirs(const std::string& path);

// Formats a float with up to DECIMALS digits after the point, no trailing
// zeros, no exponent ("12.5", "-3", "0.25").
std::string num(double value, int decimals = 3);

}  // namespace content
