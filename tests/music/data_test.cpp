// The soundtrack and sync file the build made (Data/ in the build tree), read
// through the program's own Vorbis binding and sync loader: the length maps,
// the sections change at the parts, the keyboard plays in part 5 and the
// levels are those of a mastered piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "main/includes/parts.h"
#include "sync_data.h"
#include "test_support.h"

namespace {

namespace ms = kivmusicsync;

constexpr int kKeyboardTracks[6] = {11, 10, 3, 9, 6, 7};
using demo::PARTS;

// The stereo frame of the soundtrack at demo time MS.
std::size_t sample_at(int32_t ms) { return static_cast<std::size_t>(ms) * 44100 / 1000; }

class MusicData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nj::test::init_runtime();  // working directory: the build tree
    if (vorbis::VLIB == nullptr) vorbis::SYSVORBISINIT();
    length_ = kivsoundsystem::SSMUSICLENGTH("Data/demo21.ogg");
    ms::MSLOADSYNCDATA("Data/demo21.msd");
    file_length_ = ms::MUSICSYNC.LENGTH;
    ms::MSRESCALETIME(length_);
  }
  static void TearDownTestSuite() { ms::MSFREESYNCDATA(); }

  static int32_t length_;
  static int32_t file_length_;
};
int32_t MusicData::length_ = 0;
int32_t MusicData::file_length_ = 0;

TEST_F(MusicData, SyncLengthIsTheSoundtracksLength) {
  EXPECT_GT(length_, 282000);
  EXPECT_LT(length_, 286000);
  // The file's time base is milliseconds of the decoded soundtrack, so the
  // rescaling divides by exactly 1 and the end lands on the end.
  EXPECT_EQ(file_length_, length_);
  const float ratio = static_cast<float>(static_cast<double>(file_length_) / length_);
  EXPECT_NEAR(std::trunc(file_length_ / ratio), length_, 1.0);
  EXPECT_GE(ms::MUSICSYNC.TRACKNUM, 12);
  const ms::TSYNCDATA* e = ms::MUSICSYNC.EVENTS;
  for (int32_t i = 1; i < ms::MUSICSYNC.EVENTNUM; ++i) ASSERT_LE(e[i - 1].EVENTTIME, e[i].EVENTTIME) << i;
  EXPECT_LE(e[ms::MUSICSYNC.EVENTNUM - 1].EVENTTIME, length_);
}

TEST_F(MusicData, SectionsChangeWithTheParts) {
  for (int part = 1; part <= 8; ++part) {
    const int32_t start = PARTS[part - 1].start;
    ms::MSPROCESSMESSAGES(start);
    EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_SECTION].VALUE, part) << "at " << start << " ms";
    ms::MSPROCESSMESSAGES(start + 1000);
    EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_BAR].VALUE, 1) << "part " << part;
    if (part > 1) {
      ms::MSPROCESSMESSAGES(start - 2);
      EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_SECTION].VALUE, part - 1);
    }
  }
}

TEST_F(MusicData, KeyboardPlaysInPartFive) {
  int busy[6] = {};
  int frames = 0;
  std::vector<bool> used(128, false);
  for (int32_t t = 118200; t < 161900; t += 16, ++frames) {
    ms::MSPROCESSMESSAGES(t);
    for (int k = 0; k < 6; ++k) {
      bool any = false;
      for (int note = 0; note < 128; ++note) {
        if (!ms::key_down(ms::INSTRUMENTS[kKeyboardTracks[k]], note)) continue;
        ASSERT_GE(note, 29) << "track " << kKeyboardTracks[k] << " at " << t;
        ASSERT_LE(note, 77) << "track " << kKeyboardTracks[k] << " at " << t;
        used[static_cast<std::size_t>(note)] = true;
        any = true;
      }
      busy[k] += any;
    }
  }
  for (int k = 0; k < 6; ++k) EXPECT_GT(busy[k], frames / 4) << "track " << kKeyboardTracks[k];
  // The keyboard moves over much of its range, not a handful of keys.
  EXPECT_GE(std::count(used.begin(), used.end(), true), 24);
  // Each of the six is an instrument of the file, named.
  for (int track : kKeyboardTracks) EXPECT_FALSE(ms::INSTRUMENTS[track].NAME.empty()) << track;
}

TEST_F(MusicData, LevelsOfTheDecodedSoundtrack) {
  vorbis::POGGFILE ogg = vorbis::OGGLOAD("Data/demo21.ogg");
  ASSERT_NE(ogg, nullptr);
  EXPECT_EQ(ogg->RATE, 44100);
  EXPECT_EQ(ogg->CHANNELS, 2);
  const auto* pcm = reinterpret_cast<const int16_t*>(ogg->BUFFER);
  const std::size_t frames = static_cast<std::size_t>(ogg->SIZE) / 4;

  int peak = 0;
  for (std::size_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
  const double peak_db = 20.0 * std::log10(peak / 32768.0);
  EXPECT_LE(peak_db, -0.8);
  EXPECT_GE(peak_db, -1.7);
  EXPECT_LT(peak, 32767);

  // No 100 ms window from 0.25 s to 2 s before the end is below -60 dBFS,
  // and each part stays at a level one listens to.
  const std::size_t window = 4410;
  for (std::size_t start = 11025; start + window + 2 * 44100 <= frames; start += window) {
    double sum = 0.0;
    for (std::size_t i = 2 * start; i < 2 * (start + window); ++i) sum += double(pcm[i]) * pcm[i];
    const double db = 10.0 * std::log10(sum / (2.0 * window) / (32768.0 * 32768.0) + 1e-30);
    ASSERT_GT(db, -60.0) << "silent at " << double(start) / 44100 << " s";
  }
  for (int part = 0; part < 8; ++part) {
    const std::size_t from = sample_at(PARTS[part].start);
    const std::size_t to = sample_at(PARTS[part].end);
    double sum = 0.0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) sum += double(pcm[i]) * pcm[i];
    const double rms_db = 10.0 * std::log10(sum / (2.0 * (to - from)) / (32768.0 * 32768.0));
    EXPECT_GT(rms_db, -30.0) << "part " << part + 1;
    EXPECT_LT(rms_db, -10.0) << "part " << part + 1;
  }
  vorbis::OGGFREE(ogg);
}

}  // namespace
