// The sync data made from a score: its length as the player counts it, the
// events and their order, and the written file as the program loads,
// rescales and replays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "score.h"
#include "sync_data.h"
#include "test_support.h"

namespace {

namespace ms = kivmusicsync;
using ms::TSYNCDATA;

// Piano (sync track 3) and drums (track 0): two sections of one 2 s bar.
const char* const kScore =
    "title \"sync test\"\n"
    "length 4.5\n"
    "track 0 drums channel=10 drums=yes velocity=100\n"
    "track 3 piano channel=1 gate=1.0\n"
    "section 1 \"one\" from=0 to=2 bars=1\n"
    "piano: | C4 C4 . E4 |\n"
    "drums: | k . s . |\n"
    "section 2 \"two\" from=2 to=4 bars=1 beats=2\n"
    "piano: | G4 - |\n";

music_score::Score test_score() {
  music_score::Score score;
  std::string error;
  EXPECT_TRUE(music_score::parse_score(kScore, "sync.score", score, error)) << error;
  return score;
}

std::vector<TSYNCDATA> find(const std::vector<TSYNCDATA>& events, uint8_t type, int p1) {
  std::vector<TSYNCDATA> out;
  for (const TSYNCDATA& e : events) {
    if (e.EVENTTYPE == type && e.PARAM1 == p1) out.push_back(e);
  }
  return out;
}

TEST(MusicSync, LengthIsThePlayersDecodedLength) {
  // The player counts bytes / 176.4; the tool counts frames the same way.
  for (int64_t frames : {0LL, 1LL, 44LL, 45LL, 220LL, 221LL, 44100LL, 12524400LL, 12524444LL}) {
    EXPECT_EQ(music_sync::length_ms(frames), kivsoundsystem::bytes_to_ms(static_cast<int32_t>(frames * 4)))
        << frames;
  }
  EXPECT_EQ(music_sync::length_ms(12524400), 284000);
}

TEST(MusicSync, EventsInTimeOrderWithNotesAndControllers) {
  const std::vector<TSYNCDATA> events = music_sync::sync_events(test_score());
  for (std::size_t i = 1; i < events.size(); ++i) {
    EXPECT_LE(events[i - 1].EVENTTIME, events[i].EVENTTIME) << i;
  }
  // Piano: C4 twice, E4, then G4 in section 2; on and off per note.
  const auto c4_on = find(events, ms::EVENT_NOTE_ON, 60);
  const auto c4_off = find(events, ms::EVENT_NOTE_OFF, 60);
  ASSERT_EQ(c4_on.size(), 2u);
  ASSERT_EQ(c4_off.size(), 2u);
  EXPECT_EQ(c4_on[0].EVENTTRACK, 3);
  EXPECT_EQ(c4_on[0].EVENTTIME, 0);
  // 0.5 s is frame 22080 on the block grid: 500.7 ms.
  EXPECT_EQ(c4_on[1].EVENTTIME, 501);
  EXPECT_EQ(c4_off[0].EVENTTIME, 501);
  // The repeated key is released before it is pressed again.
  std::size_t release = 0, press = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].EVENTTYPE == ms::EVENT_NOTE_OFF && events[i].PARAM1 == 60 && events[i].EVENTTIME == 501) release = i;
    if (events[i].EVENTTYPE == ms::EVENT_NOTE_ON && events[i].PARAM1 == 60 && events[i].EVENTTIME == 501) press = i;
  }
  EXPECT_LT(release, press);
  EXPECT_EQ(find(events, ms::EVENT_NOTE_ON, 67).at(0).EVENTTIME, 2000);

  // Drum hits drive controllers 10 (kick) and 11 (snare) with their velocity.
  const auto kick = find(events, ms::EVENT_CONTROLLER, music_sync::CC_KICK);
  ASSERT_EQ(kick.size(), 2u);
  EXPECT_EQ(kick[0].EVENTTIME, 0);
  EXPECT_NEAR(kick[0].PARAM2, 100, 3);
  EXPECT_EQ(kick[1].PARAM2, 0);
  EXPECT_GT(kick[1].EVENTTIME, 0);
  EXPECT_EQ(find(events, ms::EVENT_CONTROLLER, music_sync::CC_SNARE).at(0).EVENTTIME, 1000);

  // Section, bar and beat controllers: section 2 starts at 2000 ms with two
  // beats of 1000 ms.
  const auto sections = find(events, ms::EVENT_CONTROLLER, music_sync::CC_SECTION);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].EVENTTIME, 2000);
  EXPECT_EQ(sections[1].PARAM2, 2);
  const auto beats = find(events, ms::EVENT_CONTROLLER, music_sync::CC_BEAT);
  ASSERT_EQ(beats.size(), 6u);
  EXPECT_EQ(beats[3].EVENTTIME, 1500);  // markers sit on the exact time
  EXPECT_EQ(beats[3].PARAM2, 4);
  EXPECT_EQ(beats[5].EVENTTIME, 3000);
  EXPECT_EQ(beats[5].PARAM2, 2);
}

TEST(MusicSync, EventTimesAreTheRenderedFrames) {
  // Times land on 64-frame blocks, then on the nearest millisecond.
  EXPECT_EQ(music_sync::event_ms(0.0), 0);
  EXPECT_EQ(music_sync::event_ms(1.0), 1000);     // 44096 frames: 999.9 ms
  EXPECT_EQ(music_sync::event_ms(0.001), 1);      // 64 frames: 1.45 ms
  EXPECT_EQ(music_sync::event_ms(0.0007), 0);     // 0 frames
  EXPECT_EQ(music_sync::event_ms(0.0022), 3);     // 128 frames: 2.9 ms
}

class MusicSyncFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nj::test::init_runtime();
    dir_ = nj::test::make_temp_dir("nightjar-music-sync");
  }
  static void TearDownTestSuite() { nj::test::remove_tree(dir_); }
  static std::string dir_;
};
std::string MusicSyncFile::dir_;

TEST_F(MusicSyncFile, WrittenFileLoadsRescalesAndReplays) {
  const music_score::Score score = test_score();
  const std::string path = dir_ + "/demo21.msd";
  const int32_t length = 4500;
  music_sync::write_sync(score, length, path);

  ms::MSLOADSYNCDATA(path);
  const ms::TMUSICSYNC& s = ms::MUSICSYNC;
  EXPECT_EQ(s.NAME.str(), "sync test");
  EXPECT_EQ(s.LENGTH, length);
  EXPECT_EQ(s.DTIME, 1000);
  EXPECT_EQ(s.BPM, 120);
  // Tracks 0 ... 3; the unused 1 and 2 are empty.
  ASSERT_EQ(s.TRACKNUM, 4);
  EXPECT_EQ(s.TRACKS[0].NAME.str(), "drums");
  EXPECT_EQ(s.TRACKS[1].NAME.str(), "");
  EXPECT_EQ(s.TRACKS[3].NAME.str(), "piano");
  EXPECT_EQ(s.EVENTNUM, static_cast<int32_t>(music_sync::sync_events(score).size()));

  // The file's length is the soundtrack's: rescaling keeps every time.
  ms::MSRESCALETIME(length);
  const std::vector<TSYNCDATA> written = music_sync::sync_events(score);
  for (int32_t i = 0; i < s.EVENTNUM; ++i) EXPECT_EQ(s.EVENTS[i].EVENTTIME, written[static_cast<std::size_t>(i)].EVENTTIME);

  const struct {
    int32_t time;
    int note;
    bool down;
  } keys[] = {{0, 60, true},    {500, 60, true},  {501, 60, true},  {999, 60, true},  {1000, 60, false},
              {1000, 64, false}, {1501, 64, true}, {1999, 64, true}, {2000, 64, false},
              {2000, 67, true},  {3999, 67, true}, {4000, 67, false}, {4500, 60, false}};
  for (const auto& k : keys) {
    ms::MSPROCESSMESSAGES(k.time);
    EXPECT_EQ(ms::key_down(ms::INSTRUMENTS[3], k.note), k.down) << k.time << " ms, note " << k.note;
  }
  ms::MSPROCESSMESSAGES(1000);
  EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_SECTION].VALUE, 1);
  EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_BEAT].VALUE, 3);
  EXPECT_GT(ms::CONTROLLERS[music_sync::CC_SNARE].VALUE, 80);
  ms::MSPROCESSMESSAGES(2500);
  EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_SECTION].VALUE, 2);
  EXPECT_EQ(ms::CONTROLLERS[music_sync::CC_SNARE].VALUE, 0);
  ms::MSFREESYNCDATA();
}

}  // namespace
