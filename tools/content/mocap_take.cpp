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
  float step_width = 0;    // side step amplitude, cm
  float step_fwd = 0;      // forward/back step amplitude, cm
  float lift = 6;          // how high a stepping foot rises, cm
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
  p.step_width = lerpf(a.step_width, b.step_width, t);
  p.step_fwd = lerpf(a.step_fwd, b.step_fwd, t);
  p.lift = lerpf(a.lift, b.lift, t);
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
  p.step_width = 22;
  p.lift = 8;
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
  p.step_width = 8;
  p.lift = 10;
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
  p.step_width = 14;
  p.step_fwd = 10;
  p.lift = 7;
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
  p.step_fwd = 20;
  p.lift = 9;
  return p;
}

Pose dance_pose(float beat, float beats_per_bar) {
  // Eight-bar phrases cycle through the four moves, one bar of crossfade.
  const float phrase = 8 * beats_per_bar;
  const float in_phrase = std::fmod(std::fmod(beat, 4 * phrase) + 4 * phrase, 4 * phrase);
  const int move = static_cast<int>(in_phrase / phrase);
  const float into = in_phrase - move * phrase;
  auto pose_of = [&](int m) {
    switch (((m % 4) + 4) % 4) {
      case 0: return move_step_touch(beat);
      case 1: return move_pump(beat);
      case 2: return move_wings(beat);
      default: return move_wave(beat);
    }
  };
  const float fade = smoothstep(phrase - beats_per_bar, phrase, into);
  return mix(pose_of(move), pose_of(move + 1), fade);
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

// Where a foot stands: side steps alternate feet every beat; the stepping
// foot rises in the first half of its beat.
V3 foot_offset(float beat, int side, const Pose& p, V3 out, V3 fwd) {
  const float phase = beat * 0.5f + (side == 0 ? 0.0f : 0.5f);  // one step per two beats each
  const float f = phase - std::floor(phase);
  const float reach = std::sin(PI * std::min(1.0f, f * 2.0f));  // out and back in one beat
  const float up = f < 0.5f ? std::sin(PI * f * 2.0f) : 0.0f;
  return out * (p.step_width * reach) + fwd * (p.step_fwd * reach * (side == 0 ? 1.0f : -1.0f)) +
         V3{0, 0, p.lift * up};
}

Frame dancer(float beat, float beats_per_bar, float seconds) {
  const Pose p = dance_pose(beat, beats_per_bar);
  // The dancer wanders over the floor on a slow figure eight and turns.
  const float w = seconds * 2 * PI / 48.0f;
  const V3 base{260.0f * std::sin(w), 150.0f * std::sin(2 * w), 0};
  const float phrase = 8 * beats_per_bar;
  const int move = static_cast<int>(std::floor(beat / phrase));
  float yaw = 0.35f * std::sin(seconds * 0.4f) + w;
  if (((move % 4) + 4) % 4 == 2) yaw += 2 * PI * smoothstep(0, phrase, beat - move * phrase);
  const V3 fwd{std::cos(yaw), std::sin(yaw), 0};
  const V3 left{-std::sin(yaw), std::cos(yaw), 0};

  Frame fr{};
  const float hip_z = 93.0f - p.bounce;
  const V3 c = base + V3{0, 0, hip_z};
  const V3 lean = left * std::sin(p.sway);
  auto spine = [&](float h) { return c + UP * h + lean * h; };
  const V3 tl = normalize(left * std::cos(p.twist) + fwd * std::sin(p.twist));
  const V3 tf = normalize(fwd * std::cos(p.twist) - left * std::sin(p.twist));

  fr.at[0] = c - fwd * 8.0f + UP * -3.0f;  // sacrum
  fr.at[1] = c;
  fr.at[2] = spine(14);
  fr.at[3] = spine(30);
  fr.at[4] = spine(46);
  fr.at[5] = spine(58) + tf * (p.nod * 0.3f);
  fr.at[6] = spine(66) + tf * (2.0f + p.nod * 0.6f) - UP * (p.nod * 0.3f);
  fr.at[7] = spine(78) + tf * (3.0f + p.nod) - UP * (p.nod * 0.5f);
  fr.at[8] = spine(52) + tl * 19.0f;  // left shoulder

  // Left arm: 8 shoulder .. 15 thumb base, fingers 16-35.
  place_arm(fr, 8, 16, spine(52) + tl * 19.0f, tl, tf, p, 0);
  // Right arm: 36 shoulder .. 43 thumb base, fingers 44-63.
  place_arm(fr, 36, 44, spine(52) - tl * 19.0f, tl * -1.0f, tf, p, 1);

  const V3 hip_l = c + left * 10.0f - UP * 4.0f;
  const V3 hip_r = c - left * 10.0f - UP * 4.0f;
  const V3 stance_l = base + left * 12.0f + V3{0, 0, 8.5f};
  const V3 stance_r = base - left * 12.0f + V3{0, 0, 8.5f};
  place_leg(fr, 64, hip_l, stance_l + foot_offset(beat, 0, p, left, fwd), fwd);
  place_leg(fr, 72, hip_r, stance_r + foot_offset(beat, 1, p, left * -1.0f, fwd), fwd);
  for (auto& v : fr.at) v.z = std::max(v.z, 1.0f);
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
  for (int f = 0; f < MOCAP_FRAMES; ++f) {
    const double seconds = (f - MOCAP_FIRST_SHOWN) * MOCAP_FRAME_MS / 1000.0;
    const double beat = seconds * tempo.bpm / 60.0;
    const Frame fr = dancer(static_cast<float>(beat), static_cast<float>(tempo.beats_per_bar),
                            static_cast<float>(seconds));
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
