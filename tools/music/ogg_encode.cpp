// Ogg Vorbis encoding and decoding.
#include "ogg_encode.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace music_ogg {
namespace {

// Any fixed value serves; a varying one would make every build's file differ.
constexpr int kStreamSerial = 0x6e6a3231;
// Frames handed to the encoder per analysis buffer; the last write takes the rest, e.g. 1 000 000
// frames give 976 full writes and one of 576.
constexpr int kFramesPerWrite = 1024;

// Lets unique_ptr close the output file on every return path, including each early error return in
// encode_file.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A page is written as its header followed by its body; the result is true only if both writes
// complete in full.
bool write_page(std::FILE* out, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) ==
             static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) ==
             static_cast<size_t>(page.body_len);
}

// Holds the libvorbis and libogg state for one encode. info and comment are set up in the
// constructor and always cleared. dsp, block and stream are cleared only once ready is set,
// because encode_file can return before they are initialised, for instance when the encoder
// refuses the settings.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool ready = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (ready) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// Moves every finished packet into pages and the pages into OUT.
bool drain(Encoder& e, std::FILE* out) {
  // Each finished block is analysed and passed to the bitrate manager, which may release several
  // packets. pageout returns only full pages, so a partly filled page stays in the stream until
  // later packets or the final flush.
  while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
    vorbis_analysis(&e.block, nullptr);
    vorbis_bitrate_addblock(&e.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&e.dsp, &packet)) {
      ogg_stream_packetin(&e.stream, &packet);
      ogg_page page;
      while (ogg_stream_pageout(&e.stream, &page)) {
        if (!write_page(out, page)) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool encode_file(const music_render::Audio& audio, double quality, const std::string& title,
                 const std::string& path, std::string& error) {
  File out(std::fopen(path.c_str(), "wb"));
  if (!out) {
    error = path + ": cannot create the file";
    return false;
  }
  Encoder e;
  // Two channels at SAMPLE_RATE, variable bitrate at the given quality.
  if (vorbis_encode_init_vbr(&e.info, 2, music_render::SAMPLE_RATE, static_cast<float>(quality)) != 0) {
    error = "Vorbis: the encoder refused the settings";
    return false;
  }
  vorbis_comment_add_tag(&e.comment, "TITLE", title.c_str());
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, kStreamSerial);
  e.ready = true;

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &header_comment);
  ogg_stream_packetin(&e.stream, &header_code);
  ogg_page page;
  // The headers go on pages of their own, before any audio.
  while (ogg_stream_flush(&e.stream, &page)) {
    if (!write_page(out.get(), page)) {
      error = path + ": write failed";
      return false;
    }
  }

  for (int64_t done = 0; done < audio.frames; done += kFramesPerWrite) {
    const int count = static_cast<int>(std::min<int64_t>(kFramesPerWrite, audio.frames - done));
    float** buffer = vorbis_analysis_buffer(&e.dsp, count);
    std::copy_n(audio.left.data() + done, count, buffer[0]);
    std::copy_n(audio.right.data() + done, count, buffer[1]);
    vorbis_analysis_wrote(&e.dsp, count);
    if (!drain(e, out.get())) {
      error = path + ": write failed";
      return false;
    }
  }
  // Writing zero frames marks the end of the stream, so the last drain releases the final packets
  // and the flush loop forces out the partly filled last page.
  vorbis_analysis_wrote(&e.dsp, 0);  // end of stream
  bool ok = drain(e, out.get());
  while (ok && ogg_stream_flush(&e.stream, &page)) ok = write_page(out.get(), page);
  // fflush surfaces buffered write errors here, before File closes the stream.
  if (!ok || std::fflush(out.get()) != 0) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

bool decode_file(const std::string& path, Decoded& decoded, std::string& error) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    error = path + ": not an Ogg Vorbis file";
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  decoded.rate = static_cast<int32_t>(info->rate);
  decoded.channels = info->channels;
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  decoded.pcm.clear();
  // Two interleaved samples per frame when the stream's length is known.
  if (total > 0) decoded.pcm.reserve(static_cast<std::size_t>(total) * 2);
  char buffer[16384];
  int section = 0;
  for (;;) {
    // ov_read is asked for little-endian (0), 16-bit (2), signed (1) samples and returns a byte
    // count, so got / 2 samples are appended.
    long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      ov_clear(&vf);
      error = path + ": damaged Vorbis data";
      return false;
    }
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
    decoded.pcm.insert(decoded.pcm.end(), samples, samples + got / 2);
  }
  ov_clear(&vf);
  if (decoded.channels != 2) {
    error = path + ": not stereo";
    return false;
  }
  // The samples are interleaved left and right, so halving their count gives frames only because
  // stereo was confirmed above.
  decoded.frames = static_cast<int64_t>(decoded.pcm.size() / 2);
  // A negative total means the length is unknown, and the comparison is skipped.
  if (total >= 0 && total != decoded.frames) {
    error = path + ": the stream's length and its decoded samples differ";
    return false;
  }
  return true;
}

}  // namespace music_ogg
