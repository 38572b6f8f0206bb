// mocap_take — the motion-capture take of part 7: a procedural dancer made of
// 80 markers, dancing to the soundtrack's tempo.
//
// Units are centimetres, Z up, the figure about 180 tall, feet on the floor at
// Z = 0. Frame F of the take is shown 60 ms * (F - 20) after the part begins;
// beats are counted from the start of the part's section of the music.
//
// Marker layout: 1 the centre of the pelvis, 7 the head, 16-35 the fingers of
// the left hand and 44-63 those of the right (5 fingers x 4 markers), 71 and
// 79 the tips of the left and right foot; the others are joints of the body.
#pragma once

#include <string>

#include "mocap/mocap_io.h"

namespace content {

inline constexpr int MOCAP_CONTROLS = 80;
inline constexpr int MOCAP_FRAMES = 1100;
inline constexpr int MOCAP_FRAME_MS = 60;
inline constexpr int MOCAP_FIRST_SHOWN = 20;

struct DanceTempo {
  double bpm = 122.0;      // beats per minute of the part's music
  double beats_per_bar = 4;
};

// Writes the take to PATH through MOCAP_SAVE.
void make_mocap(const std::string& path, const DanceTempo& tempo);

}  // namespace content
