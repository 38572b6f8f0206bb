// The Vorbis module through the program's binding: decoding into 16-bit
// stereo, the length without decoding, and files it must refuse.
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstring>
#include <string>
#include <vector>

#include "kivsoundsystem/vorbis.h"
#include "ogg_writer.h"
#include "test_support.h"

namespace {

using nj::test::ToneTrack;

// The suite shares one temp folder and one binding of the Vorbis module; each test writes its
// tracks with write() and opens them through OGGLOAD.
class SoundVorbisModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nj::test::init_runtime();
    // Binds the module only if it is still unbound, since another suite in the same process may
    // already have done so.
    if (vorbis::VLIB == nullptr) vorbis::SYSVORBISINIT();
    dir_ = nj::test::make_temp_dir("nightjar-vorbis");
  }
  static void TearDownTestSuite() { nj::test::remove_tree(dir_); }

  static std::string path(const std::string& name) { return dir_ + "/" + name; }

  static std::string write(const std::string& name, const ToneTrack& track) {
    std::string file = path(name);
    EXPECT_TRUE(nj::test::write_tones(file, track));
    return file;
  }

  // Defined once out of class, set in SetUpTestSuite and removed in TearDownTestSuite.
  static std::string dir_;
};
std::string SoundVorbisModule::dir_;

// BUFFER holds interleaved 16-bit stereo whatever the source's channel count, and SIZE is its
// length in bytes.
const int16_t* samples(vorbis::POGGFILE ogg) { return reinterpret_cast<const int16_t*>(ogg->BUFFER); }
// Four bytes per output frame: two channels of two bytes; for example, SIZE 176400 gives 44100
// frames.
std::size_t frames(vorbis::POGGFILE ogg) { return static_cast<std::size_t>(ogg->SIZE) / 4; }

// Tone energy of one output channel (0 left, 1 right) over the middle half,
// away from the encoder's start and end transients.
double energy(vorbis::POGGFILE ogg, int side, double frequency) {
  // Starts at frame n/4 and covers n/2 frames, stepping over the other channel; with n = 44100
  // that is frames 11025 to 33075.
  std::size_t n = frames(ogg);
  return nj::test::tone_energy(samples(ogg), 2 * (n / 4) + static_cast<std::size_t>(side), n / 2, 2,
                               frequency, ogg->RATE);
}

TEST_F(SoundVorbisModule, StereoToneStaysInItsChannel) {
  ToneTrack track;
  track.frequencies = {440, 660};
  std::string file = write("stereo.ogg", track);

  vorbis::POGGFILE ogg = vorbis::OGGLOAD(file);
  ASSERT_NE(ogg, nullptr);
  // SIZE counts decoded output bytes, 4 per frame, and OGGSIZE must give the same count without
  // decoding.
  EXPECT_EQ(ogg->SIZE, 44100 * 4);
  EXPECT_EQ(ogg->RATE, 44100);
  EXPECT_EQ(ogg->CHANNELS, 2);
  EXPECT_GT(energy(ogg, 0, 440), 100 * energy(ogg, 0, 660));
  EXPECT_GT(energy(ogg, 1, 660), 100 * energy(ogg, 1, 440));
  EXPECT_EQ(vorbis::OGGSIZE(file), ogg->SIZE);
  vorbis::OGGFREE(ogg);
}

TEST_F(SoundVorbisModule, MonoIsCopiedToBothSides) {
  ToneTrack track;
  track.rate = 22050;
  track.frames = 11025;
  track.frequencies = {500};
  vorbis::POGGFILE ogg = vorbis::OGGLOAD(write("mono.ogg", track));
  ASSERT_NE(ogg, nullptr);
  // Mono still decodes to 4 bytes per frame, while CHANNELS reports the source's single channel.
  EXPECT_EQ(ogg->SIZE, 11025 * 4);
  EXPECT_EQ(ogg->RATE, 22050);
  EXPECT_EQ(ogg->CHANNELS, 1);
  // Each frame's left and right samples must be identical.
  for (std::size_t i = 0; i < frames(ogg); ++i) ASSERT_EQ(samples(ogg)[2 * i], samples(ogg)[2 * i + 1]) << i;
  EXPECT_GT(energy(ogg, 0, 500), 1e6);
  vorbis::OGGFREE(ogg);
}

// Channels are placed by the Vorbis channel order: what reaches the left
// side, what the right, and what neither (LFE).
struct MixCase {
  std::vector<double> frequencies;
  std::vector<double> left_only, right_only, both, dropped;
};

TEST_F(SoundVorbisModule, SurroundIsMixedDownBySide) {
  // Each case lists one frequency per source channel in Vorbis order, with the sides it must
  // reach; the comment above a case names its channel layout.
  const std::vector<MixCase> cases = {
      // L C R
      {{300, 500, 700}, {300}, {700}, {500}, {}},
      // FL FR RL RR
      {{300, 700, 400, 800}, {300, 400}, {700, 800}, {}, {}},
      // FL C FR RL RR LFE
      {{300, 500, 700, 400, 800, 100}, {300, 400}, {700, 800}, {500}, {100}},
      // FL C FR SL SR RL RR LFE
      {{300, 500, 700, 400, 800, 350, 850, 100}, {300, 400, 350}, {700, 800, 850}, {500}, {100}},
      // ten channels: even ones left, odd ones right
      {{300, 700, 320, 720, 340, 740, 360, 760, 380, 780},
       {300, 320, 340, 360, 380}, {700, 720, 740, 760, 780}, {}, {}},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.frequencies.size()) + " channels");
    ToneTrack track;
    track.frequencies = c.frequencies;
    track.frames = 22050;
    track.amplitude = 0.9f;  // loud on every channel: the mix must not clip
    vorbis::POGGFILE ogg = vorbis::OGGLOAD(write("surround.ogg", track));
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->CHANNELS, static_cast<int32_t>(c.frequencies.size()));
    EXPECT_EQ(ogg->SIZE, 22050 * 4);
    const double present = 1e4;  // far above the codec's leakage between channels
    for (double f : c.left_only) {
      EXPECT_GT(energy(ogg, 0, f), present) << f;
      // On the wrong side a tone must be below 1/100 of its energy on its own side.
      EXPECT_LT(energy(ogg, 1, f), energy(ogg, 0, f) / 100) << f;
    }
    for (double f : c.right_only) {
      EXPECT_GT(energy(ogg, 1, f), present) << f;
      EXPECT_LT(energy(ogg, 0, f), energy(ogg, 1, f) / 100) << f;
    }
    for (double f : c.both) {
      EXPECT_GT(energy(ogg, 0, f), present) << f;
      // A centre tone must be present on both sides, with energies within 10% of each other.
      EXPECT_NEAR(energy(ogg, 0, f), energy(ogg, 1, f), energy(ogg, 0, f) * 0.1) << f;
    }
    for (double f : c.dropped) {
      // LFE tones must stay under 1/100 of the presence threshold on both sides.
      EXPECT_LT(energy(ogg, 0, f), present / 100) << f;
      EXPECT_LT(energy(ogg, 1, f), present / 100) << f;
    }
    int clipped = 0;
    // Counts the samples at full scale on either side; any such sample counts as clipping.
    for (std::size_t i = 0; i < 2 * frames(ogg); ++i) {
      clipped += samples(ogg)[i] == 32767 || samples(ogg)[i] == -32768;
    }
    EXPECT_EQ(clipped, 0);
    vorbis::OGGFREE(ogg);
  }
}

TEST_F(SoundVorbisModule, SizeWithoutDecodingMatchesTheDecodedLength) {
  struct Case {
    int rate;
    int64_t frames;
    int channels;
  };
  // Covers single frames, odd counts, mono, 6 channels at 8000 Hz and an empty track; the expected
  // SIZE is frames × 4, so 12345 frames give 49380 bytes.
  for (Case c : {Case{44100, 1, 2}, Case{44100, 12345, 2}, Case{48000, 48001, 1}, Case{8000, 4097, 6},
                 Case{44100, 0, 2}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames, " +
                 std::to_string(c.channels) + " channels");
    ToneTrack track;
    track.rate = c.rate;
    track.frames = c.frames;
    track.frequencies.assign(static_cast<size_t>(c.channels), 440.0);
    std::string file = write("length.ogg", track);
    vorbis::POGGFILE ogg = vorbis::OGGLOAD(file);
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->SIZE, c.frames * 4);
    EXPECT_EQ(vorbis::OGGSIZE(file), ogg->SIZE);
    vorbis::OGGFREE(ogg);
  }
}

TEST_F(SoundVorbisModule, ChainedStreamsDecodeAsOneSound) {
  ToneTrack first, second;
  first.frequencies = {440, 440};
  first.frames = 10000;
  // The second link has a different serial number and channel count; a mono link must still fill
  // both output sides.
  second.frequencies = {660};  // a mono link after a stereo one
  second.frames = 5000;
  second.serial = 2;
  std::string file = path("chained.ogg");
  nj::test::write_file(file, nj::test::encode_tones(first) + nj::test::encode_tones(second));

  vorbis::POGGFILE ogg = vorbis::OGGLOAD(file);
  ASSERT_NE(ogg, nullptr);
  // The links decode back to back: 10000 + 5000 = 15000 frames.
  EXPECT_EQ(ogg->SIZE, 15000 * 4);
  EXPECT_EQ(vorbis::OGGSIZE(file), ogg->SIZE);
  const int16_t* s = samples(ogg);
  // Frames 11000 to 14000 lie inside the mono 660 Hz link.
  double tail_left = nj::test::tone_energy(s, 2 * 11000, 3000, 2, 660, 44100);
  double tail_right = nj::test::tone_energy(s, 2 * 11000 + 1, 3000, 2, 660, 44100);
  EXPECT_GT(tail_left, 1e6);
  // The tolerance is tight because mono is copied to both sides, so their energies must be
  // practically equal.
  EXPECT_NEAR(tail_left, tail_right, tail_left * 1e-6);
  vorbis::OGGFREE(ogg);
}

// Ogg pages of a stream that is not Vorbis.
std::string ogg_without_vorbis() {
  // Stream serial 7 carries three 200-byte packets of 'x', the first marked beginning of stream
  // and the last end of stream, so the file is well-formed Ogg whose first packet is not a Vorbis
  // header.
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  std::string out;
  std::vector<unsigned char> body(200, 'x');
  for (int i = 0; i < 3; ++i) {
    ogg_packet packet{};
    packet.packet = body.data();
    packet.bytes = static_cast<long>(body.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i == 2;
    packet.packetno = i;
    packet.granulepos = i * 100;
    ogg_stream_packetin(&stream, &packet);
  }
  ogg_page page;
  // Flushes every buffered packet into pages until none remain; each page's header and body are
  // appended in order.
  while (ogg_stream_flush(&stream, &page) != 0) {
    out.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
  }
  ogg_stream_clear(&stream);
  return out;
}

// Offset of the last Ogg page.
std::size_t last_page_start(const std::string& data) { return data.rfind("OggS"); }

TEST_F(SoundVorbisModule, RefusesFilesThatAreNotWholeOggVorbis) {
  ToneTrack track;
  track.frequencies = {440, 660};
  track.frames = 30000;
  const std::string good = nj::test::encode_tones(track);
  ASSERT_GT(good.size(), 1000u);
  std::string flipped = good;
  // XORs one byte in the middle of the file with 0x55, damaging the page that holds it.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);

  struct Case {
    std::string name;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "This is not a sound file.\n"},
      {"random", std::string(5000, '\x9b')},
      {"first bytes only", good.substr(0, 100)},
      {"headers only", good.substr(0, 4000 < good.size() / 2 ? 4000 : good.size() / 2)},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"last page missing", good.substr(0, last_page_start(good))},
      {"page damaged in the middle", flipped},
      {"ogg but not vorbis", ogg_without_vorbis()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = path("bad.ogg");
    nj::test::write_file(file, c.data);
    vorbis::POGGFILE ogg = vorbis::OGGLOAD(file);
    EXPECT_EQ(ogg, nullptr);
    // OGGFREE is also called on the null result.
    vorbis::OGGFREE(ogg);
    // For the damaged page only OGGLOAD's refusal is checked; OGGSIZE is not.
    if (c.name != "page damaged in the middle") {
      EXPECT_EQ(vorbis::OGGSIZE(file), 0);
    }
  }
  // A missing file, a directory and an empty name must all give null and a size of 0.
  for (const std::string& name : {path("missing.ogg"), dir_, std::string()}) {
    SCOPED_TRACE("name: '" + name + "'");
    EXPECT_EQ(vorbis::OGGLOAD(name), nullptr);
    EXPECT_EQ(vorbis::OGGSIZE(name), 0);
  }
  vorbis::V_CLOSE(nullptr);  // accepted and ignored
}

}  // namespace
