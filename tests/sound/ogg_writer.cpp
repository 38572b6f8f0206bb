/*
 * Encodes synthetic Ogg Vorbis test tracks and measures tone energy in decoded samples.
 * encode_tones sets up the libvorbis encoder and writes the three header packets, flushed onto
 * their own pages. It then feeds sample frames in blocks of 1024, draining finished packets into
 * pages after each block and once more after the end-of-stream mark. write_tones stores those
 * bytes to disk, and both tone_energy overloads share one Goertzel template for 16-bit and float
 * samples.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace nj::test {
namespace {

// An Ogg page in the output is its header bytes followed directly by its body bytes.
void append_page(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Moves every finished packet of the encoder into pages of OUT.
void drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::string& out) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
    }
  }
}

// Goertzel recurrence s = x + 2cos(w)·s1 - s2, with power s1² + s2² - c·s1·s2 divided by count².
// For a sine of amplitude A exactly on the probed frequency, the power is about (A·N/2)², which
// normalises to A²/4 whatever N is.
template <class Sample>
double goertzel(const Sample* samples, std::size_t first, std::size_t count, std::size_t stride,
                double frequency, double rate) {
  // An empty window returns early instead of dividing by zero.
  if (count == 0) return 0.0;
  double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    double s = static_cast<double>(samples[first + i * stride]) + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return power / (static_cast<double>(count) * static_cast<double>(count));
}

}  // namespace

std::string encode_tones(const ToneTrack& track) {
  const int channels = static_cast<int>(track.frequencies.size());
  vorbis_info info;
  vorbis_info_init(&info);
  std::string out;
  // Zero channels or a rejected encoder setup yields an empty string, which write_tones reports as
  // failure; info was initialised, so it is cleared on this path too.
  if (channels < 1 || vorbis_encode_init_vbr(&info, channels, track.rate, track.quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, track.serial);

  ogg_packet header, header_comment, header_code;
  // The three header packets are flushed before any audio so they sit on their own pages at the
  // start of the stream.
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  constexpr int64_t kChunk = 1024;
  // Linear congruential generator: seed >> 8 gives 0 to 16777215, dividing by 8388608 (2^23) gives
  // 0 to 2, and subtracting 1 gives -1 to 1, which is then scaled by track.noise.
  uint32_t seed = 12345;  // noise is the same on every run
  auto noise = [&seed, &track] {
    seed = seed * 1664525u + 1013904223u;
    return track.noise * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  };
  // The last block is shorter: 44100 frames give 43 full blocks (44032 frames) and one of 68.
  for (int64_t done = 0; done < track.frames; done += kChunk) {
    int64_t n = std::min(kChunk, track.frames - done);
    float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (int c = 0; c < channels; ++c) {
      double step = 2.0 * M_PI * track.frequencies[static_cast<size_t>(c)] / track.rate;
      for (int64_t i = 0; i < n; ++i) {
        // The phase uses the absolute frame index done + i, so each sine continues smoothly across
        // block boundaries.
        planes[c][i] = track.amplitude * static_cast<float>(std::sin(step * static_cast<double>(done + i)));
        if (track.noise != 0.0f) planes[c][i] += noise();
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain(dsp, block, stream, out);
  }
  // Writing 0 frames tells the encoder the stream is over, so the drain emits its last packets and
  // the flush writes the final partial page.
  vorbis_analysis_wrote(&dsp, 0);  // end of stream
  drain(dsp, block, stream, out);
  while (ogg_stream_flush(&stream, &page) != 0) append_page(out, page);

  // Encoder state is released in reverse order of initialisation.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

bool write_tones(const std::string& path, const ToneTrack& track) {
  std::string data = encode_tones(track);
  if (data.empty()) return false;
  // Truncating replaces any older file, and the result reflects the stream state after the write.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(file);
}

double tone_energy(const int16_t* samples, std::size_t first, std::size_t count, std::size_t stride,
                   double frequency, double rate) {
  return goertzel(samples, first, count, stride, frequency, rate);
}

double tone_energy(const float* samples, std::size_t first, std::size_t count, std::size_t stride,
                   double frequency, double rate) {
  return goertzel(samples, first, count, stride, frequency, rate);
}

}  // namespace nj::test
