#include "mocap_take.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "content_common.h"

namespace content {

namespace {

constexpr V3 UP{0, 0, 1};

// What a dance move sets; moves are blended by mixing these.
struct Pose {
  float bounce = 0;        // how deep the knees dip on the beat, cm
  float sway = 0;          // sideways lean of the torso, radians
  float twist = 0;         // turn of the shoulders against the hips, radians
  float nod = 0;           // head nod, cm
  float arm_raise[2]{};    // 0 hanging, PI/2 sideways, PI overhead
  float arm_swing[2]{};    // forward angle of the arm, radians
  float elbow[2]{};        // elbow bend, radians
  float finger_curl = 0.3f;
};

Pose mix(const Pose& a, const Pose& b, float t) {
  Pose p;
  p.bounce = lerpf(a.bounce, b.bounce, t);
  p.sway = lerpf(a.sway, b.sway, t);
  p.twist = lerpf(a.twist, b.twist, t);
  p.nod = lerpf(a.nod, b.nod, t);
  for (int s = 0; s < 2; ++s) {
    p.arm_raise[s] = lerpf(a.arm_raise[s], b.arm_raise[s], t);
    p.arm_swing[s] = lerpf(a.arm_swing[s], b.arm_swing[s], t);
    p.elbow[s] = lerpf(a.elbow[s], b.elbow[s], t);
  }
  p.finger_curl = lerpf(a.finger_curl, b.finger_curl, t);
  return p;
}

float pulse(float beat) {  // 1 on the beat, falling off until the next
  const float f = beat - std::floor(beat);
  return std::exp(-f * 5.0f);
}

// Step-touch: arms swing in turn, the body sways from side to side.
Pose move_step_touch(float b) {
  Pose p;
  const float s = std::sin(PI * b);
  p.bounce = 5 * pulse(b);
  p.sway = 0.10f * s;
  p.twist = 0.18f * s;
  p.nod = 3 * pulse(b);
  p.arm_raise[0] = 0.35f + 0.15f * s;
  p.arm_raise[1] = 0.35f - 0.15f * s;
  p.arm_swing[0] = 0.6f * s;
  p.arm_swing[1] = -0.6f * s;
  p.elbow[0] = 1.2f + 0.3f * s;
  p.elbow[1] = 1.2f - 0.3f * s;
  p.finger_curl = 0.6f;
  return p;
}

// Both arms up, pumping on every beat.
Pose move_pump(float b) {
  Pose p;
  const float k = pulse(b);
  p.bounce = 7 * k;
  p.sway = 0.05f * std::sin(PI * b);
  p.nod = 5 * k;
  for (int s = 0; s < 2; ++s) {
    p.arm_raise[s] = 2.55f + 0.25f * k;
    p.arm_swing[s] = 0.25f;
    p.elbow[s] = 0.55f - 0.4f * k;
  }
  p.finger_curl = 0.9f - 0.7f * k;
  return p;
}

// Arms out like wings; the figure turns.
Pose move_wings(float b) {
  Pose p;
  const float s = std::sin(PI * b * 0.5f);
  p.bounce = 4 * pulse(b);
  p.sway = 0.22f * s;
  p.twist = 0.1f * std::sin(PI * b);
  p.nod = 2 * pulse(b);
  p.arm_raise[0] = 1.55f + 0.35f * s;
  p.arm_raise[1] = 1.55f - 0.35f * s;
  p.arm_swing[0] = p.arm_swing[1] = 0.1f;
  p.elbow[0] = p.elbow[1] = 0.15f;
  p.finger_curl = 0.0f;
  return p;
}

// Waving overhead from side to side, stepping forward and back.
Pose move_wave(float b) {
  Pose p;
  const float s = std::sin(PI * b * 0.5f);
  p.bounce = 5 * pulse(b);
  p.sway = 0.25f * s;
  p.twist = -0.15f * s;
  p.nod = 3 * pulse(b);
  p.arm_raise[0] = 2.6f + 0.3f * s;
  p.arm_raise[1] = 2.6f - 0.3f * s;
  p.arm_swing[0] = p.arm_swing[1] = 0.15f;
  p.elbow[0] = 0.35f + 0.25f * s;
  p.elbow[1] = 0.35f - 0.25f * s;
  p.finger_curl = 0.15f;
  return p;
}

struct Frame {
  V3 at[MOCAP_CONTROLS];
};

// Knee of a two-bone leg from HIP to ANKLE, bending towards FWD.
V3 knee_of(V3 hip, V3 ankle, float thigh, float shin, V3 fwd) {
  const V3 d = ankle - hip;
  const float len = std::min(length(d), thigh + shin - 0.01f);
  const V3 dir = normalize(d);
  const float a = (thigh * thigh - shin * shin + len * len) / (2 * len);
  const float h = std::sqrt(std::max(0.0f, thigh * thigh - a * a));
  const V3 side = normalize(fwd - dir * dot(fwd, dir));
  return hip + dir * a + side * h;
}

// Arm of one side (0 left, 1 right) written from marker BASE on: shoulder,
// upper arm, elbow, forearm, wrist, palm, back of hand, thumb; FINGERS gets
// the 20 finger markers.
void place_arm(Frame& fr, int base, int fingers, V3 shoulder, V3 out, V3 fwd, const Pose& p, int s) {
  const float raise = p.arm_raise[s], swing = p.arm_swing[s];
  V3 lateral = normalize(out * std::cos(swing) + fwd * std::sin(swing));
  V3 d1 = normalize(UP * -std::cos(raise) + lateral * std::sin(raise));
  V3 bend = normalize(fwd - d1 * dot(fwd, d1));
  if (length(fwd - d1 * dot(fwd, d1)) < 0.2f) bend = UP;
  const V3 d2 = normalize(d1 * std::cos(p.elbow[s]) + bend * std::sin(p.elbow[s]));
  const V3 elbow = shoulder + d1 * 30.0f;
  const V3 wrist = elbow + d2 * 27.0f;
  const V3 across = normalize(cross(d2, bend)) * (s == 0 ? 1.0f : -1.0f);
  fr.at[base + 0] = shoulder;
  fr.at[base + 1] = shoulder + d1 * 15.0f;
  fr.at[base + 2] = elbow;
  fr.at[base + 3] = elbow + d2 * 13.5f;
  fr.at[base + 4] = wrist;
  fr.at[base + 5] = wrist + d2 * 5.0f + bend * 1.5f;
  fr.at[base + 6] = wrist + d2 * 5.0f - bend * 2.0f;
  fr.at[base + 7] = wrist + d2 * 2.0f + across * 3.5f;
  static const float finger_len[5] = {6.0f, 8.5f, 9.5f, 9.0f, 7.0f};
  for (int f = 0; f < 5; ++f) {
    const float spread = (f - 2) * (0.12f + 0.1f * (1 - p.finger_curl));
    V3 dir = normalize(d2 * std::cos(spread) + across * std::sin(spread));
    V3 at = wrist + d2 * 8.0f + across * ((f - 2) * 1.9f);
    if (f == 0) {  // the thumb leaves from the side of the palm
      at = wrist + d2 * 3.5f + across * 4.0f;
      dir = normalize(dir + across * 0.8f);
    }
    const float seg = finger_len[f] / 3.0f;
    fr.at[fingers + f * 4] = at;
    for (int j = 1; j < 4; ++j) {
      const float curl = p.finger_curl * 0.55f * j;
      dir = normalize(dir * std::cos(curl * 0.6f) + bend * std::sin(curl * 0.6f));
      at = at + dir * seg;
      fr.at[fingers + f * 4 + j] = at;
    }
  }
}

// Leg of one side written from marker BASE on: hip, thigh, knee, shin,
// ankle, heel, ball, toe (the toe is the foot marker).
void place_leg(Frame& fr, int base, V3 hip, V3 ankle, V3 fwd) {
  const V3 knee = knee_of(hip, ankle, 45.0f, 44.0f, fwd);
  fr.at[base + 0] = hip;
  fr.at[base + 1] = lerp(hip, knee, 0.5f);
  fr.at[base + 2] = knee;
  fr.at[base + 3] = lerp(knee, ankle, 0.5f);
  fr.at[base + 4] = ankle;
  fr.at[base + 5] = ankle - fwd * 5.0f + V3{0, 0, -5.0f};
  fr.at[base + 6] = ankle + fwd * 12.0f + V3{0, 0, -6.0f};
  fr.at[base + 7] = ankle + fwd * 19.0f + V3{0, 0, -6.5f};
}

// ---- the floor -------------------------------------------------------------
//
// The program lights the tile around (trunc(round(x) / 200) * 200, same for
// y) under each foot, a 200-unit square centred there. Truncation towards
// zero means a foot at x lies on its tile only when |x| mod 200 <= 100: on
// the outer half of every tile but the middle one. Planted feet are nudged
// into that half so the light is under them.
constexpr float TILE = 200.0f;

float onto_lit_half(float x) {
  const int j = static_cast<int>(std::lround(x / TILE));
  const float margin = 18.0f;
  const float lo = j > 0 ? j * TILE + margin : j * TILE - (TILE / 2 - margin);
  const float hi = j < 0 ? j * TILE - margin : j * TILE + (TILE / 2 - margin);
  return clampf(x, lo, hi);
}

V3 to_world(V3 body) { return {body.x * FIGURE_SCALE_XY, body.y * FIGURE_SCALE_XY, body.z * FIGURE_SCALE_Z}; }
V3 to_body(V3 world) { return {world.x / FIGURE_SCALE_XY, world.y / FIGURE_SCALE_XY, world.z / FIGURE_SCALE_Z}; }

// ---- the choreography --------------------------------------------------------
//
// Worked out beat by beat in whole floor tiles: where the dancer stands,
// which way it faces, which foot steps (or both, for a jump) and which move
// the arms do. Feet land on the beat; the stepping foot is in the air during
// the second half of the beat before.
enum class Arms { swing, pump, wings, wave };

struct Beat {
  V2 tile;          // the body's tile (may be between two tiles for wide stances)
  float yaw = 0;    // facing, radians
  int foot = 0;     // 0 left, 1 right, 2 both (a jump), -1 none (a tap in place)
  float lift = 30;  // how high the stepping foot rises, body cm
  float stance = 0.18f;  // half the distance between the feet across the body, tiles
  Arms arms = Arms::swing;
};

constexpr int PLAN_FIRST = -8;   // beats before the part starts (the trail frames)
constexpr int PLAN_BEATS = 150;  // enough for the whole take

V2 add(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }

// A square walk of SIDE tiles a side, one tile a beat, turning at the corners.
void walk_square(std::vector<Beat>& plan, int from, int beats, V2 corner, int side, Arms arms) {
  static const V2 dirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  V2 at = corner;
  for (int b = 0; b < beats; ++b) {
    const int leg = (b / side) % 4;
    at = add(at, dirs[leg]);
    Beat& x = plan[from + b - PLAN_FIRST];
    x.tile = at;
    x.yaw = leg * PI / 2;
    x.foot = (from + b) & 1;
    x.lift = 26;
    x.arms = arms;
  }
}

// Rocking on a wide stance across two tiles, tapping each foot in turn.
void rock(std::vector<Beat>& plan, int from, int beats, V2 tile, float yaw, Arms arms) {
  for (int b = 0; b < beats; ++b) {
    Beat& x = plan[from + b - PLAN_FIRST];
    x.tile = tile;
    x.yaw = yaw;
    x.foot = (from + b) & 1;
    x.lift = 38;
    x.stance = 0.5f;
    x.arms = arms;
  }
}

// Round a ring of eight tiles about CENTRE, a tile a beat, facing out: the
// dancer spins once a lap.
void ring(std::vector<Beat>& plan, int from, int beats, V2 centre, Arms arms) {
  static const V2 around[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (int b = 0; b < beats; ++b) {
    Beat& x = plan[from + b - PLAN_FIRST];
    const int i = b % 8;
    x.tile = add(centre, around[i]);
    x.yaw = i * PI / 4 + PI / 2 + 2 * PI * (b / 8);
    x.foot = (from + b) & 1;
    x.lift = 34;
    x.stance = 0.25f;
    x.arms = arms;
  }
}

// A zig-zag march LEN tiles forward along X, then back.
void zigzag(std::vector<Beat>& plan, int from, int beats, V2 start, int len, Arms arms) {
  V2 at = start;
  for (int b = 0; b < beats; ++b) {
    const int lap = b / len;
    const float dir = lap % 2 == 0 ? 1.0f : -1.0f;
    at = add(at, {dir, b % 2 == 0 ? 1.0f : -1.0f});
    Beat& x = plan[from + b - PLAN_FIRST];
    x.tile = at;
    x.yaw = lap % 2 == 0 ? 0.0f : PI;
    x.yaw += 4 * PI * (lap / 2);  // keep turning the same way
    x.foot = (from + b) & 1;
    x.lift = 40;
    x.stance = 0.22f;
    x.arms = arms;
  }
}

// Jumps every other beat to the next corner of a square, landing wide;
// taps on the beats between.
void jumps(std::vector<Beat>& plan, int from, int beats, V2 corner, Arms arms) {
  static const V2 hops[4] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  V2 at = corner;
  for (int b = 0; b < beats; ++b) {
    Beat& x = plan[from + b - PLAN_FIRST];
    if (b % 2 == 0) at = add(at, hops[(b / 2) % 4]);
    x.tile = at;
    x.yaw = (b / 2) * PI / 2;
    x.foot = b % 2 == 0 ? 2 : -1;
    x.lift = b % 2 == 0 ? 45.0f : 0.0f;
    x.stance = 0.5f;
    x.arms = arms;
  }
}

// Each move starts where the one before ended, so no foot has to cross the
// floor at a change.
std::vector<Beat> choreography() {
  std::vector<Beat> plan(PLAN_BEATS - PLAN_FIRST);
  auto last = [&](int beat) { return plan[beat - PLAN_FIRST]; };
  walk_square(plan, PLAN_FIRST, 24, {-2, -2}, 4, Arms::swing);  // bars 1-4: walking in
  const Beat walked = last(15);
  const V2 aside{-std::sin(walked.yaw) * 0.5f, std::cos(walked.yaw) * 0.5f};
  rock(plan, 16, 16, add(walked.tile, aside), walked.yaw, Arms::pump);  // bars 5-8: the beat drops
  const V2 rocked = last(31).tile;
  ring(plan, 32, 32, {std::round(rocked.x) - 1, std::round(rocked.y)}, Arms::wings);  // bars 9-16: spinning
  zigzag(plan, 64, 32, last(63).tile, 8, Arms::wave);  // bars 17-24: the choir
  jumps(plan, 96, 20, last(95).tile, Arms::pump);      // bars 25-29: leaps
  rock(plan, 116, PLAN_BEATS - 116, last(115).tile, last(115).yaw, Arms::wave);  // the last bar and after
  return plan;
}

Pose arms_pose(Arms a, float beat) {
  switch (a) {
    case Arms::swing: return move_step_touch(beat);
    case Arms::pump: return move_pump(beat);
    case Arms::wings: return move_wings(beat);
    default: return move_wave(beat);
  }
}

// Where each toe is planted after the step of beat B lands (world units).
struct Plants {
  V3 toe[2];
  float yaw = 0;
};

Plants plants_of(const Beat& x) {
  const float c = std::cos(x.yaw), s = std::sin(x.yaw);
  const V2 left{-s * x.stance, c * x.stance};
  Plants p;
  p.yaw = x.yaw;
  for (int side = 0; side < 2; ++side) {
    const float sign = side == 0 ? 1.0f : -1.0f;
    const float wx = (x.tile.x + sign * left.x) * TILE, wy = (x.tile.y + sign * left.y) * TILE;
    p.toe[side] = {onto_lit_half(wx), onto_lit_half(wy), 0};
  }
  return p;
}

float ease(float f) { return f * f * (3 - 2 * f); }

float unwrap_towards(float from, float to) {
  while (to - from > PI) to -= 2 * PI;
  while (to - from < -PI) to += 2 * PI;
  return to;
}

// The toes at a moment of the dance (world units) and the facing.
struct Feet {
  V3 toe[2];
  float yaw = 0;
  float air = 0;  // 0..1: how far both feet are off the floor together
};

Feet feet_at(const std::vector<Beat>& plan, float beat) {
  const int last = static_cast<int>(plan.size()) - 1;
  const int b = std::clamp(static_cast<int>(std::floor(beat)), PLAN_FIRST, PLAN_FIRST + last - 1);
  const float f = clampf(beat - b, 0, 1);
  // Each foot rests where its latest step put it; the step of beat b+1
  // moves it during the second half of this beat.
  Feet out;
  const Beat& next = plan[b + 1 - PLAN_FIRST];
  float yaw_now = plan[b - PLAN_FIRST].yaw;
  const float yaw_next = unwrap_towards(yaw_now, next.yaw);
  out.yaw = lerpf(yaw_now, yaw_next, ease(clampf((f - 0.3f) / 0.7f, 0, 1)));
  for (int side = 0; side < 2; ++side) {
    // The latest beat at or before b whose step moved this foot.
    int rest = b;
    while (rest > PLAN_FIRST) {
      const int foot = plan[rest - PLAN_FIRST].foot;
      if (foot == side || foot == 2) break;
      --rest;
    }
    const V3 from = plants_of(plan[rest - PLAN_FIRST]).toe[side];
    out.toe[side] = from;
    const bool moves = next.foot == side || next.foot == 2 || next.foot == -1;
    if (!moves || f < 0.45f) continue;
    const bool tap = next.foot == -1;
    const float s = (f - 0.45f) / 0.55f;
    const V3 to = tap ? from : plants_of(next).toe[side];
    const float lift = tap ? 18.0f * (side == (b & 1) ? 1.0f : 0.0f) : next.lift;
    out.toe[side] = lerp(from, to, ease(s));
    out.toe[side].z = lift * FIGURE_SCALE_Z * std::sin(PI * s);
    if (next.foot == 2) out.air = std::sin(PI * s);
  }
  return out;
}

Frame dancer(const std::vector<Beat>& plan, float beat) {
  const int b = std::clamp(static_cast<int>(std::floor(beat)), PLAN_FIRST, PLAN_FIRST + static_cast<int>(plan.size()) - 2);
  const float f = beat - b;
  const Beat& now = plan[b - PLAN_FIRST];
  const Beat& next = plan[b + 1 - PLAN_FIRST];
  Pose p = arms_pose(now.arms, beat);
  if (next.arms != now.arms) p = mix(p, arms_pose(next.arms, beat), smoothstep(0, 1, f));
  const Feet feet = feet_at(plan, beat);

  const V3 fwd{std::cos(feet.yaw), std::sin(feet.yaw), 0};
  const V3 left{-std::sin(feet.yaw), std::cos(feet.yaw), 0};
  V3 toe[2], ankle[2];
  for (int s = 0; s < 2; ++s) {
    toe[s] = to_body(feet.toe[s]) + V3{0, 0, 2.0f};
    ankle[s] = toe[s] - fwd * 19.0f + V3{0, 0, 6.5f};
  }
  // The pelvis rides between the ankles, as low as the legs need to reach
  // them and lower still on the beat; a jump lifts it with the feet.
  V3 base = lerp(ankle[0], ankle[1], 0.5f);
  base.z = 0;
  float hip_z = 93.0f - p.bounce + 35.0f * feet.air;
  for (int s = 0; s < 2; ++s) {
    const V3 hip = base + left * (s == 0 ? 10.0f : -10.0f);
    const float dx = ankle[s].x - hip.x, dy = ankle[s].y - hip.y;
    const float reach = 88.0f * 88.0f - (dx * dx + dy * dy);
    hip_z = std::min(hip_z, std::min(ankle[0].z, ankle[1].z) + 4.0f + std::sqrt(std::max(0.0f, reach)));
  }
  hip_z = std::max(hip_z, 62.0f);  // a foot out of reach leaves its leg straight instead

  Frame fr{};
  const V3 c = base + V3{0, 0, hip_z};
  const V3 lean = left * std::sin(p.sway);
  auto spine = [&](float h) { return c + UP * h + lean * h; };
  const V3 tl = normalize(left * std::cos(p.twist) + fwd * std::sin(p.twist));
  const V3 tf = normalize(fwd * std::cos(p.twist) - left * std::sin(p.twist));

  fr.at[0] = c - fwd * 8.0f + UP * -3.0f;  // sacrum
  // The camera looks at marker 1: at the navel rather than the pelvis it
  // rides higher, sees the floor from above and frames raised arms too.
  fr.at[1] = spine(24);
  fr.at[2] = spine(14);
  fr.at[3] = spine(30);
  fr.at[4] = spine(46);
  fr.at[5] = spine(58) + tf * (p.nod * 0.3f);
  fr.at[6] = spine(66) + tf * (2.0f + p.nod * 0.6f) - UP * (p.nod * 0.3f);
  fr.at[7] = spine(78) + tf * (3.0f + p.nod) - UP * (p.nod * 0.5f);

  // Left arm: 8 shoulder .. 15 thumb base, fingers 16-35.
  place_arm(fr, 8, 16, spine(52) + tl * 19.0f, tl, tf, p, 0);
  // Right arm: 36 shoulder .. 43 thumb base, fingers 44-63.
  place_arm(fr, 36, 44, spine(52) - tl * 19.0f, tl * -1.0f, tf, p, 1);

  place_leg(fr, 64, c + left * 10.0f - UP * 4.0f, ankle[0], fwd);
  place_leg(fr, 72, c - left * 10.0f - UP * 4.0f, ankle[1], fwd);
  for (auto& v : fr.at) {
    v.z = std::max(v.z, 1.0f);
    v = to_world(v);
  }
  return fr;
}

const char* const MARKER_NAMES[MOCAP_CONTROLS] = {
    "sacrum", "centre", "spine1", "chest", "chest2", "neck", "jaw", "head",
    "l_shoulder", "l_upperarm", "l_elbow", "l_forearm", "l_wrist", "l_palm", "l_handback", "l_thumbbase",
    "l_thumb1", "l_thumb2", "l_thumb3", "l_thumb4", "l_index1", "l_index2", "l_index3", "l_index4",
    "l_middle1", "l_middle2", "l_middle3", "l_middle4", "l_ring1", "l_ring2", "l_ring3", "l_ring4",
    "l_little1", "l_little2", "l_little3", "l_little4",
    "r_shoulder", "r_upperarm", "r_elbow", "r_forearm", "r_wrist", "r_palm", "r_handback", "r_thumbbase",
    "r_thumb1", "r_thumb2", "r_thumb3", "r_thumb4", "r_index1", "r_index2", "r_index3", "r_index4",
    "r_middle1", "r_middle2", "r_middle3", "r_middle4", "r_ring1", "r_ring2", "r_ring3", "r_ring4",
    "r_little1", "r_little2", "r_little3", "r_little4",
    "l_hip", "l_thigh", "l_knee", "l_shin", "l_ankle", "l_heel", "l_ball", "l_foot",
    "r_hip", "r_thigh", "r_knee", "r_shin", "r_ankle", "r_heel", "r_ball", "r_foot"};

}  // namespace

void make_mocap(const std::string& path, const DanceTempo& tempo) {
  std::vector<std::vector<mocap_io::MOCAP_VECTOR>> tracks(MOCAP_CONTROLS,
                                                          std::vector<mocap_io::MOCAP_VECTOR>(MOCAP_FRAMES));
  const std::vector<Beat> plan = choreography();
  for (int f = 0; f < MOCAP_FRAMES; ++f) {
    const double seconds = (f - MOCAP_FIRST_SHOWN) * MOCAP_FRAME_MS / 1000.0;
    const double beat = seconds * tempo.bpm / 60.0;
    const Frame fr = dancer(plan, static_cast<float>(beat));
    for (int c = 0; c < MOCAP_CONTROLS; ++c) tracks[c][f] = {fr.at[c].x, fr.at[c].y, fr.at[c].z};
  }
  std::vector<mocap_io::MOCAP_CONTROL> controls(MOCAP_CONTROLS);
  for (int c = 0; c < MOCAP_CONTROLS; ++c) {
    std::memset(controls[c].NAME.image, 0, sizeof controls[c].NAME.image);
    controls[c].NAME.set(MARKER_NAMES[c]);
    controls[c].POSITION = tracks[c].data();
  }
  mocap_io::MOCAP_SCENE scene{controls.data(), MOCAP_CONTROLS, MOCAP_FRAMES};
  make_dirs(path);
  mocap_io::MOCAP_SAVE(scene, path);
}

}  // namespace content
