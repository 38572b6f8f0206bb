// textures — the frame textures of the image sequence ("Data/zsizsa.dat") and
// the generated noise textures laid over part 6.
#pragma once

#include <cstdint>

namespace demo {

inline constexpr int ZSIZSA_FRAMES = 100;
inline constexpr int ZSIZSA_SIDE = 64;
inline constexpr int ZSIZSA_FRAME_BYTES = ZSIZSA_SIDE * ZSIZSA_SIDE * 3;  // 12288
inline constexpr int NOISE_TEXTURES = 8;
inline constexpr int NOISE_SIDE = 256;
inline constexpr int NOISE_MAX_LEVEL = 32;

extern uint32_t ZSIZSA[ZSIZSA_FRAMES];
extern uint32_t NOISE[NOISE_TEXTURES];

// Uploads the 100 frames of "Data/zsizsa.dat" and 8 grey noise images; a
// missing or short file is a run-time error.
void LOADZSIZSA();
// Deletes the frame textures, then the noise textures.
void UNLOADZSIZSA();

// The noise generator: the same sequence on every run.
void reset_noise_generator();
int32_t next_noise_level();  // 0 .. NOISE_MAX_LEVEL

}  // namespace demo
