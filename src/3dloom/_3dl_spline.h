// _3dl_spline — positions of a scene's keyframe tracks at a frame.
//
// The camera position and target each follow a Catmull-Rom curve through their
// keys, evaluated in Bézier form with tangents (ease vectors) computed once per
// scene; object and light position tracks are piecewise linear. Frames are
// floats, keys whole frame numbers; outside the keyed range a track holds its
// first or last key. The working values of the latest evaluation are unit
// state, so evaluation is not re-entrant.
#pragma once

#include <cstdint>

#include "3dloom/_3dl_format.h"

namespace loom_spline {

using namespace loom_format;

// RESULT := (B - A) / 6 per coordinate; the key frames play no part.
void SPLINE_INIT_EASE(_3DL_VECTOR& RESULT, _3DL_KEYVECTOR A, _3DL_KEYVECTOR B);
// Fills CAMPOSEASE and CAMTARGETEASE (allocated by the caller, one entry per
// key) from the camera tracks. A one-key track gets a zero ease vector.
void SPLINE_INITIALIZE(_3DL_SCENE& SCENE);
// Camera position and target at FRAME. A track without keys gives (0, 0, 0).
void SPLINE_CAMVECTORS(_3DL_VECTOR& POS, _3DL_VECTOR& TARGET, const _3DL_SCENE& SCENE, float FRAME);
// Position of object OBJECT at FRAME; the object must have position keys.
void SPLINE_LINEAR_POS(_3DL_VECTOR& RESULT, const _3DL_SCENE& SCENE, int32_t OBJECT, float FRAME);
// Position of light LIGHT (0 to 7) at FRAME; the light must have position keys.
void SPLINE_LIGHT_POS(_3DL_VECTOR& RESULT, const _3DL_SCENE& SCENE, int32_t LIGHT, float FRAME);

}  // namespace loom_spline
