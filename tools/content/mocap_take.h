// mocap_take — the motion-capture take of part 7: a procedural dancer made of
// 80 markers, dancing to the soundtrack's tempo and stepping from floor tile
// to floor tile.
//
// The take is made for the view that shows it: a camera 700 units from the
// pelvis with a 45-degree lens, in a viewport squeezed to 0.6 of its width.
// A dancer of 180 cm would stand 200 pixels tall there and read as a thin
// column, so the figure is danced in centimetres and written scaled: 1.7
// times up (about 305 units tall) and 2.8 times across (1.7 / 0.6), so that it
// looks upright and in proportion after the squeeze. Z up, feet on the floor
// at Z = 0. Frame F of the take is shown 60 ms * (F - 20) after the part
// begins; beats are counted from the start of the part's section of the
// music.
//
// Marker layout: 1 the centre of the body (at the navel), 7 the head, 16-35 the fingers of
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
inline constexpr float FIGURE_SCALE_Z = 1.7f;
inline constexpr float FIGURE_SCALE_XY = 1.7f / 0.6f;

struct DanceTempo {
  double bpm = 122.0;      // beats per minute of the part's music
  double beats_per_bar = 4;
};

// Writes the take to PATH through MOCAP_SAVE.
void make_mocap(const std::string& path, const DanceTempo& tempo);

}  // namespace content
