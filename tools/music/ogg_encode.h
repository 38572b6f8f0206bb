// ogg_encode — Ogg Vorbis encoding and decoding of the soundtrack.
//
// Depends on libvorbisenc (encoding) and libvorbisfile (reading back).
// Encoding uses a fixed stream serial number and fixed comments, so the same
// samples give the same file on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render.h"

namespace music_ogg {

// Writes AUDIO (44100 Hz stereo) as Ogg Vorbis at VBR QUALITY (0-1) to PATH.
bool encode_file(const music_render::Audio& audio, double quality, const std::string& title,
                 const std::string& path, std::string& error);

struct Decoded {
  int64_t frames = 0;       // stereo frames
  int32_t rate = 0;
  int32_t channels = 0;
  std::vector<int16_t> pcm;  // interleaved left/right
};

// Decodes PATH completely as 16-bit stereo, as the program's decoder does.
bool decode_file(const std::string& path, Decoded& decoded, std::string& error);

}  // namespace music_ogg
