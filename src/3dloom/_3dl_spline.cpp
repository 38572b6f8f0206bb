#include "3dloom/_3dl_spline.h"

namespace loom_spline {

namespace {

// Working values of the latest evaluation. The segment indices of the two
// camera tracks are kept between calls.
float POS_KEYMIN = 0, POS_KEYMAX = 0;
float TAR_KEYMIN = 0, TAR_KEYMAX = 0;
int32_t POS_KEYS = 0, TAR_KEYS = 0;
int32_t POS_ACT = 0, TAR_ACT = 0;
float DELTA = 0;
float B0 = 0, B1 = 0, B2 = 0, B3 = 0;

_3DL_VECTOR point_of(const _3DL_KEYVECTOR& key) { return {key.X, key.Y, key.Z}; }

// Key frames are whole numbers anywhere in the 32-bit range; their
// difference is taken without overflow.
float key_span(const _3DL_KEYVECTOR& from, const _3DL_KEYVECTOR& to) {
  return static_cast<float>(static_cast<int64_t>(to.KEY) - static_cast<int64_t>(from.KEY));
}

void init_track(_3DL_VECTOR* ease, const _3DL_KEYVECTOR* keys, int32_t n, float& keymin,
                float& keymax, int32_t& count) {
  count = n;
  if (n < 1) return;
  keymin = static_cast<float>(keys[0].KEY);
  keymax = static_cast<float>(keys[n - 1].KEY);
  if (!ease) return;
  if (n == 1) {
    ease[0] = {0, 0, 0};  // a single key is never interpolated
    return;
  }
  SPLINE_INIT_EASE(ease[0], keys[0], keys[1]);
  SPLINE_INIT_EASE(ease[n - 1], keys[n - 2], keys[n - 1]);
  for (int32_t i = 1; i <= n - 2; ++i) SPLINE_INIT_EASE(ease[i], keys[i - 1], keys[i + 1]);
}

// One camera track at FRAME; ACT is the track's remembered segment.
_3DL_VECTOR camera_track(const _3DL_KEYVECTOR* keys, const _3DL_VECTOR* ease, int32_t n,
                         float& keymin, float& keymax, int32_t& count, int32_t& act,
                         float frame) {
  init_track(nullptr, keys, n, keymin, keymax, count);
  if (n < 1 || !keys) return {0, 0, 0};
  if (frame <= keymin) return point_of(keys[0]);
  if (frame >= keymax) return point_of(keys[n - 1]);
  for (int32_t i = 0; i <= n - 2; ++i) {
    if (static_cast<float>(keys[i].KEY) <= frame && frame < static_cast<float>(keys[i + 1].KEY)) {
      act = i;
    }
  }
  // Keys out of order (or a frame that is not a number) can leave the
  // segment of another track or scene behind; keep it inside this one.
  if (act < 0 || act > n - 2) act = 0;
  const _3DL_KEYVECTOR& p0 = keys[act];
  const _3DL_KEYVECTOR& p1 = keys[act + 1];
  const float t = (frame - static_cast<float>(p0.KEY)) / key_span(p0, p1);
  DELTA = t;
  B0 = (1 - t) * (1 - t) * (1 - t);
  B1 = 3 * t * (1 - t) * (1 - t);
  B2 = 3 * t * t * (1 - t);
  B3 = t * t * t;
  const _3DL_VECTOR e0 = ease ? ease[act] : _3DL_VECTOR{0, 0, 0};
  const _3DL_VECTOR e1 = ease ? ease[act + 1] : _3DL_VECTOR{0, 0, 0};
  return {B0 * p0.X + B1 * (p0.X + e0.X) + B2 * (p1.X - e1.X) + B3 * p1.X,
          B0 * p0.Y + B1 * (p0.Y + e0.Y) + B2 * (p1.Y - e1.Y) + B3 * p1.Y,
          B0 * p0.Z + B1 * (p0.Z + e0.Z) + B2 * (p1.Z - e1.Z) + B3 * p1.Z};
}

_3DL_VECTOR linear_track(const _3DL_KEYVECTOR* keys, int32_t n, float frame) {
  if (n < 1 || !keys) return {0, 0, 0};
  if (static_cast<float>(keys[0].KEY) >= frame) return point_of(keys[0]);
  if (static_cast<float>(keys[n - 1].KEY) <= frame) return point_of(keys[n - 1]);
  int32_t s = -1;
  for (int32_t i = 0; i <= n - 2; ++i) {
    if (static_cast<float>(keys[i].KEY) <= frame && frame < static_cast<float>(keys[i + 1].KEY)) {
      s = i;
    }
  }
  if (s < 0) return point_of(keys[0]);  // keys out of order: no segment holds FRAME
  const _3DL_KEYVECTOR& p0 = keys[s];
  const _3DL_KEYVECTOR& p1 = keys[s + 1];
  DELTA = key_span(p0, p1);
  const float u = frame - static_cast<float>(p0.KEY);
  return {p0.X + (p1.X - p0.X) * u / DELTA, p0.Y + (p1.Y - p0.Y) * u / DELTA,
          p0.Z + (p1.Z - p0.Z) * u / DELTA};
}

}  // namespace

void SPLINE_INIT_EASE(_3DL_VECTOR& RESULT, _3DL_KEYVECTOR A, _3DL_KEYVECTOR B) {
  RESULT.X = (B.X - A.X) / 6;
  RESULT.Y = (B.Y - A.Y) / 6;
  RESULT.Z = (B.Z - A.Z) / 6;
}

void SPLINE_INITIALIZE(_3DL_SCENE& SCENE) {
  init_track(SCENE.CAMPOSEASE, SCENE.CAMPOSITION, SCENE.CAMPOSKEYS, POS_KEYMIN, POS_KEYMAX,
             POS_KEYS);
  init_track(SCENE.CAMTARGETEASE, SCENE.CAMTARGET, SCENE.CAMTARGETKEYS, TAR_KEYMIN, TAR_KEYMAX,
             TAR_KEYS);
}

void SPLINE_CAMVECTORS(_3DL_VECTOR& POS, _3DL_VECTOR& TARGET, const _3DL_SCENE& SCENE,
                       float FRAME) {
  POS = camera_track(SCENE.CAMPOSITION, SCENE.CAMPOSEASE, SCENE.CAMPOSKEYS, POS_KEYMIN, POS_KEYMAX,
                     POS_KEYS, POS_ACT, FRAME);
  TARGET = camera_track(SCENE.CAMTARGET, SCENE.CAMTARGETEASE, SCENE.CAMTARGETKEYS, TAR_KEYMIN,
                        TAR_KEYMAX, TAR_KEYS, TAR_ACT, FRAME);
}

void SPLINE_LINEAR_POS(_3DL_VECTOR& RESULT, const _3DL_SCENE& SCENE, int32_t OBJECT, float FRAME) {
  const _3DL_OBJECT& o = SCENE.OBJ[OBJECT];
  RESULT = linear_track(o.POSITION, o.POSKEYS, FRAME);
}

void SPLINE_LIGHT_POS(_3DL_VECTOR& RESULT, const _3DL_SCENE& SCENE, int32_t LIGHT, float FRAME) {
  const _3DL_LIGHT& l = SCENE.LIGHT[LIGHT];
  RESULT = linear_track(l.POSITION, l.POSKEYS, FRAME);
}

}  // namespace loom_spline
