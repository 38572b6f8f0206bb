// Entry points of the Vorbis module; see vorbis_module.h for the contract.
#include "vorbis_module.h"

#include <ogg/ogg.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorbis_module {
namespace {

constexpr int32_t kStereoFrameBytes = 4;  // two 16-bit samples
constexpr int64_t kMaxSize = INT32_MAX / kStereoFrameBytes * kStereoFrameBytes;
// The largest Ogg page: 27-byte header, 255 lacing values, 255 * 255 bytes.
constexpr long kMaxOggPage = 27 + 255 + 255 * 255;
// First allocation when the stream's length is known; longer sounds grow.
constexpr int64_t kFirstBlockCap = int64_t{64} << 20;
constexpr int64_t kFirstBlockUnknown = int64_t{1} << 20;
constexpr int kFramesPerRead = 4096;

// libvorbisfile reads through these; the module keeps ownership of the FILE.
size_t read_cb(void* ptr, size_t size, size_t count, void* source) {
  return std::fread(ptr, size, count, static_cast<std::FILE*>(source));
}
int seek_cb(void* source, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<std::FILE*>(source), static_cast<off_t>(offset), whence);
}
long tell_cb(void* source) { return static_cast<long>(ftello(static_cast<std::FILE*>(source))); }

const ov_callbacks kFileCallbacks = {read_cb, seek_cb, nullptr, tell_cb};

int64_t file_length(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return static_cast<int64_t>(ftello(file));
}

// A complete Ogg stream ends with a page that carries the end-of-stream flag;
// a truncated one does not (its last whole page is an inner one, or its tail
// is a partial page that fails the checksum and is skipped).
bool last_page_ends_stream(std::FILE* file) {
  int64_t length = file_length(file);
  if (length <= 0) return false;
  long tail = static_cast<long>(std::min<int64_t>(length, 2 * kMaxOggPage));
  if (fseeko(file, static_cast<off_t>(length - tail), SEEK_SET) != 0) return false;

  ogg_sync_state sync;
  ogg_sync_init(&sync);
  bool found = false;
  bool eos = false;
  char* into = ogg_sync_buffer(&sync, tail);
  if (into != nullptr && std::fread(into, 1, static_cast<size_t>(tail), file) == static_cast<size_t>(tail)) {
    ogg_sync_wrote(&sync, tail);
    ogg_page page;
    for (;;) {
      long step = ogg_sync_pageseek(&sync, &page);
      if (step == 0) break;  // no whole page left
      if (step > 0) {
        found = true;
        eos = ogg_page_eos(&page) != 0;
      }
    }
  }
  ogg_sync_clear(&sync);
  std::rewind(file);
  return found && eos;
}

// Opens NAME as a complete Ogg Vorbis stream. On success FILE and VF are
// open and the caller ends them with close_stream.
bool open_stream(const char* name, std::FILE*& file, OggVorbis_File& vf) {
  file = nullptr;
  if (name == nullptr || *name == '\0') return false;
  file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  if (!last_page_ends_stream(file) ||
      ov_open_callbacks(file, &vf, nullptr, 0, kFileCallbacks) != 0) {
    std::fclose(file);
    file = nullptr;
    return false;
  }
  // The record carries the rate as a 32-bit signed number.
  vorbis_info* info = ov_info(&vf, 0);
  if (info == nullptr || info->rate <= 0 || info->rate > INT32_MAX) {
    ov_clear(&vf);
    std::fclose(file);
    file = nullptr;
    return false;
  }
  return true;
}

void close_stream(std::FILE*& file, OggVorbis_File& vf) {
  ov_clear(&vf);
  std::fclose(file);
  file = nullptr;
}

// Decoded byte length from the stream's own length; -1 when unknown or
// when it does not fit the 32-bit SIZE field.
int64_t expected_size(OggVorbis_File& vf) {
  if (!ov_seekable(&vf)) return -1;
  ogg_int64_t frames = ov_pcm_total(&vf, -1);
  if (frames < 0 || frames > kMaxSize / kStereoFrameBytes) return -1;
  return frames * kStereoFrameBytes;
}

// Left/right weights of each channel of a stream with CHANNELS channels.
struct Mix {
  float left[256];
  float right[256];
};

void side_weights(int channels, Mix& mix) {
  constexpr float kMinus3dB = 0.70710678f;
  const float F = 1.0f, C = kMinus3dB, S = kMinus3dB, H = 0.5f;
  // Vorbis channel order for 3 to 8 channels; L/R weight per channel.
  static const float kLeft[9][8] = {
      {}, {}, {},
      {F, C, 0},                    // L C R
      {F, 0, S, 0},                 // FL FR RL RR
      {F, C, 0, S, 0},              // FL C FR RL RR
      {F, C, 0, S, 0, 0},           // FL C FR RL RR LFE
      {F, C, 0, S, 0, H, 0},        // FL C FR SL SR RC LFE
      {F, C, 0, S, 0, S, 0, 0},     // FL C FR SL SR RL RR LFE
  };
  static const float kRight[9][8] = {
      {}, {}, {},
      {0, C, F},
      {0, F, 0, S},
      {0, C, F, 0, S},
      {0, C, F, 0, S, 0},
      {0, C, F, 0, S, H, 0},
      {0, C, F, 0, S, 0, S, 0},
  };
  for (int c = 0; c < channels; ++c) {
    if (channels == 1) {
      mix.left[c] = mix.right[c] = 1.0f;
    } else if (channels == 2) {
      mix.left[c] = c == 0 ? 1.0f : 0.0f;
      mix.right[c] = c == 1 ? 1.0f : 0.0f;
    } else if (channels <= 8) {
      mix.left[c] = kLeft[channels][c];
      mix.right[c] = kRight[channels][c];
    } else {
      mix.left[c] = (c % 2 == 0) ? 1.0f : 0.0f;
      mix.right[c] = (c % 2 == 1) ? 1.0f : 0.0f;
    }
  }
  // Scale each side so that full-scale input on every channel cannot clip.
  float left_sum = 0, right_sum = 0;
  for (int c = 0; c < channels; ++c) left_sum += mix.left[c], right_sum += mix.right[c];
  for (int c = 0; c < channels; ++c) {
    if (left_sum > 1.0f) mix.left[c] /= left_sum;
    if (right_sum > 1.0f) mix.right[c] /= right_sum;
  }
}

// Full scale is +-1; louder values clip, and a damaged stream's NaN is silence.
int16_t to_sample(float value) {
  float scaled = value * 32768.0f;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrintf(scaled));
}

// Writes FRAMES stereo frames made from PCM (CHANNELS planes) to OUT.
void write_stereo(float** pcm, int channels, long frames, const Mix& mix, int16_t* out) {
  if (channels == 1) {
    for (long i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = to_sample(pcm[0][i]);
    return;
  }
  if (channels == 2) {
    for (long i = 0; i < frames; ++i) {
      out[2 * i] = to_sample(pcm[0][i]);
      out[2 * i + 1] = to_sample(pcm[1][i]);
    }
    return;
  }
  for (long i = 0; i < frames; ++i) {
    float l = 0, r = 0;
    for (int c = 0; c < channels; ++c) {
      l += pcm[c][i] * mix.left[c];
      r += pcm[c][i] * mix.right[c];
    }
    out[2 * i] = to_sample(l);
    out[2 * i + 1] = to_sample(r);
  }
}

// A growing block of decoded sound.
struct Pcm {
  uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t capacity = 0;
};

bool reserve(Pcm& pcm, int64_t needed) {
  if (needed <= pcm.capacity) return true;
  if (needed > kMaxSize) return false;
  int64_t grown = std::max(needed, std::min(kMaxSize, pcm.capacity * 2));
  void* bigger = std::realloc(pcm.data, static_cast<size_t>(grown));
  if (bigger == nullptr) return false;
  pcm.data = static_cast<uint8_t*>(bigger);
  pcm.capacity = grown;
  return true;
}

// Decodes the whole stream into PCM; false on a decoder error (a gap, a
// broken link), when memory runs out or when the sound outgrows 32 bits.
bool decode_all(OggVorbis_File& vf, Pcm& pcm) {
  // libvorbisfile may leave a fresh chained file positioned past a first
  // stream that fits in one page; start from the very first sample.
  if (ov_seekable(&vf) && ov_pcm_seek(&vf, 0) != 0) return false;
  int64_t expected = expected_size(vf);
  int64_t first = expected >= 0 ? std::min(expected, kFirstBlockCap) : kFirstBlockUnknown;
  if (!reserve(pcm, std::max<int64_t>(first, kStereoFrameBytes))) return false;

  Mix mix;
  int mix_channels = 0;
  for (;;) {
    float** planes = nullptr;
    int link = 0;
    long frames = ov_read_float(&vf, &planes, kFramesPerRead, &link);
    if (frames == 0) return true;
    if (frames < 0) return false;
    vorbis_info* info = ov_info(&vf, link);
    if (info == nullptr || info->channels < 1 || info->channels > 255) return false;
    if (info->channels != mix_channels) {
      mix_channels = info->channels;
      side_weights(mix_channels, mix);
    }
    int64_t bytes = static_cast<int64_t>(frames) * kStereoFrameBytes;
    if (!reserve(pcm, pcm.size + bytes)) return false;
    write_stereo(planes, info->channels, frames, mix,
                 reinterpret_cast<int16_t*>(pcm.data + pcm.size));
    pcm.size += bytes;
  }
}

POGGFILE decode_file(const char* name) {
  std::FILE* file = nullptr;
  OggVorbis_File vf;
  if (!open_stream(name, file, vf)) return nullptr;
  vorbis_info* info = ov_info(&vf, 0);
  Pcm pcm;
  bool ok = decode_all(vf, pcm);
  auto* ogg = ok ? static_cast<POGGFILE>(std::calloc(1, sizeof(TOGGFILE))) : nullptr;
  if (ogg != nullptr) {
    ogg->BUFFER = pcm.data;
    ogg->SIZE = static_cast<int32_t>(pcm.size);
    ogg->CHANNELS = info->channels;
    ogg->RATE = static_cast<int32_t>(info->rate);
  } else {
    std::free(pcm.data);
  }
  close_stream(file, vf);
  return ogg;
}

int32_t stream_size(const char* name) {
  std::FILE* file = nullptr;
  OggVorbis_File vf;
  if (!open_stream(name, file, vf)) return 0;
  int64_t size = expected_size(vf);
  close_stream(file, vf);
  return size < 0 ? 0 : static_cast<int32_t>(size);
}

}  // namespace
}  // namespace vorbis_module

NIGHTJAR_VORBIS_API vorbis_module::POGGFILE v_open(const char* name) {
  return vorbis_module::decode_file(name);
}

NIGHTJAR_VORBIS_API void v_close(vorbis_module::POGGFILE ogg) {
  if (ogg == nullptr) return;
  std::free(ogg->BUFFER);
  std::free(ogg);
}

NIGHTJAR_VORBIS_API int32_t v_size(const char* name) { return vorbis_module::stream_size(name); }
