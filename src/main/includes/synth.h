// synth — synthesiser mode: the keyboard of part 5, held still, following the
// notes of one sync track while the music plays.
#pragma once

#include <cstdint>

namespace demo {

inline constexpr float SYNTH_SCENE_FRAME = 330.0f;

void PARTX(float T, int32_t CHANNEL);

// Ends the program with a clear message when "-synth" lacks a usable track
// number (missing, not a number, or no such sync track).
void check_synth_channel(bool channel_given, const char* text);

}  // namespace demo
