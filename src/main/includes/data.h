// data — the demo's records, owned by the program for the whole run.
#pragma once

#include <cstdint>

#include "3dloom/_3dl_format.h"
#include "main/includes/studio_keyboard.h"
#include "ife/ife_main.h"
#include "mocap/mocap_io.h"

namespace demo {

extern loom_format::_3DL_SCENE SCENE, SCENE1, SCENE2, SCENE4, SCENE5;
extern ife_main::IFE_INTERFACE FADEIN, FADEOUT, _2DSCENE, _2DSCENE1, _2DSCENE2, _2DSCENE3,
    _2DSCENE4, _2DSCENE5, _2DSCENE6, _2DSCENE7;
extern mocap_io::MOCAP_SCENE MOCAP;

inline constexpr int KEYBOARD_KEYS = studio_keyboard::KEYS;
inline constexpr int KEYBOARD_LOWEST_NOTE = studio_keyboard::LOWEST_NOTE;
inline constexpr int MOCAP_CONTROLS = 80;
// The largest frame part 7 reads: (58983 / 60 rounded) + 20.
inline constexpr int MOCAP_FRAMES_NEEDED = 1004;

// Studio key materials.
using studio_keyboard::BLACK_KEY_DOWN;
using studio_keyboard::BLACK_KEY_UP;
using studio_keyboard::WHITE_KEY_DOWN;
using studio_keyboard::WHITE_KEY_UP;
// Part 2 turns objects 0 to 5 of its scene.
inline constexpr int32_t PART2_TURNING_OBJECTS = 6;

extern int32_t GOMB[KEYBOARD_KEYS];
extern int32_t MOCAPSIZE[MOCAP_CONTROLS];
extern int32_t FLARE;

void fill_gomb();
// The studio scene must hold every key object of GOMB.
int32_t keyboard_objects_needed();
void fill_mocapsize();

}  // namespace demo
