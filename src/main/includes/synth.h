// synth — synthesiser mode: the keyboard of part 5, held still, following the
// notes of one sync track while the music plays.
#pragma once

#include <cstdint>

namespace demo {

inline constexpr float SYNTH_SCENE_FRAME = 330.0f;

void PARTX(float T, int32_t CHANNEL);

// Ends the program with a clear message when "-synth" lacks a track number
// (missing or not a number). Needs nothing loaded, so it runs before loading.
void check_synth_switch(bool channel_given, const char* text);
// Ends the program with a clear message when the sync data has no track
// SYNTHCHANNEL. Needs the sync data.
void check_synth_track();

}  // namespace demo
