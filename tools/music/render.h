// render — plays a score through FluidSynth into stereo samples.
//
// Depends on libfluidsynth and a General MIDI SoundFont file. Rendering runs
// the synthesiser offline through its own render call (no audio driver), one
// 64-frame block at a time; every event is placed on a block boundary, so its
// sound starts exactly at the event's frame. The result is the same on every
// run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

namespace music_render {

inline constexpr int SAMPLE_RATE = 44100;
inline constexpr int BLOCK = 64;  // FluidSynth's own block; events land on it

// The frame of an event at TIME seconds, on a block boundary.
int64_t event_frame(double time);

struct Audio {
  int64_t frames = 0;
  std::vector<float> left, right;
};

// Renders SCORE for score.length seconds with the SoundFont at SOUNDFONT.
// Returns false and sets ERROR when the synthesiser or the SoundFont fails.
bool render_score(const music_score::Score& score, const std::string& soundfont, Audio& audio,
                  std::string& error);

}  // namespace music_render
