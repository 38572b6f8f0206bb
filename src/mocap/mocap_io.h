// mocap_io — a motion-capture take: named markers ("controls"), each with one
// position per captured frame, and its ".mcd" file.
//
// File: NUMOFCONTROLS and NUMOFKEYS (int32, little-endian), then per control a
// 31-byte name image (length byte and 30 characters) and NUMOFKEYS X, Y, Z
// float triples. Arrays come from the general heap. A missing or short file
// and a failed write end the program through the run-time error report;
// counts the file cannot hold end it through kivutils::MSGBOX.
#pragma once

#include <cstdint>
#include <string_view>

#include "kivutils/pstring.h"

namespace mocap_io {

struct MOCAP_VECTOR {
  float X, Y, Z;
};

struct MOCAP_CONTROL {
  kivutils::PStr<30> NAME;  // the 31-byte image as the file holds it
  MOCAP_VECTOR* POSITION;   // NUMOFKEYS positions, one per frame
};

struct MOCAP_SCENE {
  MOCAP_CONTROL* CONTROL;  // NUMOFCONTROLS controls
  int32_t NUMOFCONTROLS;
  int32_t NUMOFKEYS;  // frames per control
};

static_assert(sizeof(MOCAP_VECTOR) == 12);
static_assert(sizeof(kivutils::PStr<30>) == 31);

// Loads the take NAME into a zeroed SCENE.
void MOCAP_LOAD(MOCAP_SCENE& SCENE, std::string_view NAME);
// Writes SCENE to NAME, replacing it; the name images are written as held, so
// saving a loaded take reproduces its file byte for byte.
void MOCAP_SAVE(const MOCAP_SCENE& SCENE, std::string_view NAME);
// Releases the position arrays and the control array; the counts stay.
void MOCAP_FREE(MOCAP_SCENE& SCENE);

}  // namespace mocap_io
