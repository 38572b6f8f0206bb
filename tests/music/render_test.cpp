// Small scores rendered with FluidSynth and the Debian SoundFont, encoded and
// checked the way the program uses them: a note sounds when its sync event
// says so, the same score gives the same bytes, the levels are mastered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "content_music.h"
#include "kivmusicsync/kivmusicsync.h"
#include "ogg_encode.h"
#include "render.h"
#include "score.h"
#include "sync_data.h"
#include "test_support.h"

namespace {

namespace ms = kivmusicsync;

const std::string kSoundFont = NJ_SOUNDFONT;

// One piano note, alone, at 1.25 s.
const char* const kOneNote =
    "title \"onset\"\n"
    "length 3\n"
    "track 3 piano channel=1 program=0 velocity=110 gate=1.0\n"
    "section 1 \"one\" from=0 to=2 bars=1\n"
    "piano: | . . . . . C4 - . |\n";

// Drums, bass, pad and a piano: reverb, chorus and many voices at once.
const char* const kBand =
    "title \"band\"\n"
    "length 5\n"
    "track 0 drums channel=10 drums=yes\n"
    "track 1 bass channel=1 program=38 octave=2\n"
    "track 2 pad channel=2 program=89 chorus=60 reverb=100 gate=1.0\n"
    "track 3 piano channel=3 program=0\n"
    "section 1 \"one\" from=0 to=4 bars=2\n"
    "chords: | Am9 | Fmaj7 |\n"
    "drums: | k . h . s . h h k k h . s . o . |\n"
    "bass: | 1 . 1' . 1 . 3 . |\n"
    "pad: | * - - - |\n"
    "piano: | 1 3 5 3 2' 3 5 3 |\n";

music_score::Score parse(const char* text) {
  music_score::Score score;
  std::string error;
  EXPECT_TRUE(music_score::parse_score(text, "test.score", score, error)) << error;
  return score;
}

class MusicRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nj::test::init_runtime();
    dir_ = nj::test::make_temp_dir("nightjar-music-render");
  }
  static void TearDownTestSuite() { nj::test::remove_tree(dir_); }
  void SetUp() override {
    if (!nj::test::exists(kSoundFont)) GTEST_SKIP() << "no SoundFont at " << kSoundFont;
  }

  // Makes the two files of SCORE in a fresh folder under the suite's.
  static std::string generate(const music_score::Score& score, const std::string& name,
                              content_music::Report& report) {
    const std::string out = dir_ + "/" + name;
    content_music::Options options;
    options.demo_checks = false;
    std::string error;
    EXPECT_TRUE(content_music::generate_score(score, kSoundFont, out, options, report, error)) << error;
    return out;
  }

  static std::string dir_;
};
std::string MusicRender::dir_;

// First frame whose louder channel reaches SHARE of the loudest frame.
template <class Sample>
int64_t first_frame_above(const Sample* left, const Sample* right, int64_t frames, int stride, double share) {
  double peak = 0.0;
  for (int64_t i = 0; i < frames; ++i) {
    peak = std::max({peak, std::fabs(double(left[i * stride])), std::fabs(double(right[i * stride]))});
  }
  for (int64_t i = 0; i < frames; ++i) {
    if (std::max(std::fabs(double(left[i * stride])), std::fabs(double(right[i * stride]))) >= share * peak) return i;
  }
  return -1;
}

TEST_F(MusicRender, NoteSoundsAtItsSyncTime) {
  const music_score::Score score = parse(kOneNote);
  const int64_t event = music_render::event_frame(1.25);

  // In the synthesiser's output the note starts within 3 ms of its event.
  music_render::Audio audio;
  std::string error;
  ASSERT_TRUE(music_render::render_score(score, kSoundFont, audio, error)) << error;
  const int64_t rendered = first_frame_above(audio.left.data(), audio.right.data(), audio.frames, 1, 0.01);
  EXPECT_GE(rendered, event);
  EXPECT_LE(rendered - event, 3 * 44);

  // After encoding and decoding, the note-on's rescaled time in the loaded
  // sync file still matches the audible onset within a few milliseconds.
  content_music::Report report;
  const std::string out = generate(score, "onset", report);
  music_ogg::Decoded decoded;
  ASSERT_TRUE(music_ogg::decode_file(out + "/Data/demo21.ogg", decoded, error)) << error;
  ASSERT_EQ(decoded.frames, 3 * 44100);
  const int64_t heard = first_frame_above(decoded.pcm.data(), decoded.pcm.data() + 1, decoded.frames, 2, 0.01);
  const double heard_ms = static_cast<double>(heard) * 1000.0 / 44100.0;

  ms::MSLOADSYNCDATA(out + "/Data/demo21.msd");
  ms::MSRESCALETIME(music_sync::length_ms(decoded.frames));
  int32_t note_on = -1;
  for (int32_t i = 0; i < ms::MUSICSYNC.EVENTNUM; ++i) {
    const ms::TSYNCDATA& e = ms::MUSICSYNC.EVENTS[i];
    if (e.EVENTTYPE == ms::EVENT_NOTE_ON && e.EVENTTRACK == 3 && e.PARAM1 == 60) note_on = e.EVENTTIME;
  }
  EXPECT_EQ(ms::MUSICSYNC.LENGTH, 3000);
  ms::MSFREESYNCDATA();
  ASSERT_EQ(note_on, 1250);
  EXPECT_NEAR(heard_ms, note_on, 5.0);
}

TEST_F(MusicRender, SameScoreGivesTheSameBytes) {
  const music_score::Score score = parse(kBand);
  content_music::Report first, second;
  const std::string a = generate(score, "same-a", first);
  const std::string b = generate(score, "same-b", second);
  for (const char* name : {"/Data/demo21.ogg", "/Data/demo21.msd"}) {
    const std::string bytes = nj::test::read_file(a + name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == nj::test::read_file(b + name)) << name << " differs between runs";
  }
}

TEST_F(MusicRender, MasteredLevels) {
  content_music::Report report;
  const std::string out = generate(parse(kBand), "levels", report);
  music_ogg::Decoded decoded;
  std::string error;
  ASSERT_TRUE(music_ogg::decode_file(out + "/Data/demo21.ogg", decoded, error)) << error;
  EXPECT_EQ(decoded.rate, 44100);
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.frames, 5 * 44100);

  int peak = 0;
  double sum = 0.0;
  for (int16_t s : decoded.pcm) {
    peak = std::max(peak, std::abs(int(s)));
    sum += s;
  }
  const double peak_db = 20.0 * std::log10(peak / 32768.0);
  EXPECT_LE(peak_db, -0.8);
  EXPECT_GE(peak_db, -1.7);
  EXPECT_EQ(report.clipped, 0);
  // No DC offset is left (the SoundFont's bass and pad carry some).
  EXPECT_LT(std::fabs(sum / decoded.pcm.size() / 32768.0), 0.002);
  // The end is faded, so the loop point does not click.
  for (std::size_t i = decoded.pcm.size() - 64; i < decoded.pcm.size(); ++i) {
    EXPECT_LT(std::abs(int(decoded.pcm[i])), 200) << i;
  }
}

TEST_F(MusicRender, MissingSoundFontLeavesNoFiles) {
  content_music::Report report;
  content_music::Options options;
  options.demo_checks = false;
  std::string error;
  const std::string out = dir_ + "/no-font";
  EXPECT_FALSE(content_music::generate_score(parse(kOneNote), "/nonexistent/none.sf2", out, options, report, error));
  EXPECT_EQ(error, "/nonexistent/none.sf2: cannot load the SoundFont");
  EXPECT_FALSE(nj::test::exists(out + "/Data/demo21.ogg"));
  EXPECT_FALSE(nj::test::exists(out + "/Data/demo21.msd"));
}

}  // namespace
