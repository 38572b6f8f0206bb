// Writes Ogg Vorbis test soundtracks with libvorbisenc: one sine tone per
// channel (frequency 0 = silence), so that decoders and players can be
// checked by measuring the tones that come out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nj::test {

struct ToneTrack {
  int rate = 44100;
  int64_t frames = 44100;             // sample frames per channel
  std::vector<double> frequencies;    // one per channel, in Vorbis channel order
  float amplitude = 0.5f;             // of every tone, full scale = 1
  float noise = 0.0f;                 // white noise added to every channel
  float quality = 0.3f;               // libvorbisenc VBR quality, -0.1 .. 1
  int serial = 1;                     // Ogg stream serial number
};

// The complete Ogg Vorbis file as bytes.
std::string encode_tones(const ToneTrack& track);
// Writes the file; false when it cannot be written.
bool write_tones(const std::string& path, const ToneTrack& track);

// Energy of FREQUENCY in every STRIDE-th sample starting at FIRST (Goertzel),
// normalised by the sample count, so tones of the same amplitude compare
// alike over windows of any length.
double tone_energy(const int16_t* samples, std::size_t first, std::size_t count,
                   std::size_t stride, double frequency, double rate);
double tone_energy(const float* samples, std::size_t first, std::size_t count,
                   std::size_t stride, double frequency, double rate);

}  // namespace nj::test
