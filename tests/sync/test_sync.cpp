// The music sync file: layout and loading, rescaled times, the per-frame
// replay of note and controller events, and damaged files (in this process
// through the fatal seam; a few end to end in a child process).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "kivmusicsync/kivmusicsync.h"
#include "kivutils/backtrace.h"
#include "kivutils/sys.h"
#include "test_support.h"

using namespace kivmusicsync;

namespace {

struct Piece {
  std::string name = "demo21";
  int32_t bpm = 120, dtime = 96, length = 1000;
  std::vector<std::string> tracks;
  std::vector<TSYNCDATA> events;
};

void write_piece(const Piece& p, const std::string& path) {
  std::vector<TSYNCTRACK> tracks(p.tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i].NAME = kivutils::make_pstring(p.tracks[i]);
  TMUSICSYNC sync{};
  sync.NAME = kivutils::make_pstring(p.name);
  sync.BPM = p.bpm;
  sync.DTIME = p.dtime;
  sync.LENGTH = p.length;
  sync.TRACKNUM = static_cast<int32_t>(tracks.size());
  sync.EVENTNUM = static_cast<int32_t>(p.events.size());
  sync.TRACKS = tracks.data();
  sync.EVENTS = const_cast<TSYNCDATA*>(p.events.data());
  write_sync_file(sync, path);
}

class Sync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nj::test::init_runtime(); }
  void SetUp() override { dir = nj::test::make_temp_dir("nightjar-sync"); }
  void TearDown() override {
    MSFREESYNCDATA();
    nj::test::remove_tree(dir);
  }
  void load(const Piece& p) {
    write_piece(p, dir + "/piece.msd");
    MSLOADSYNCDATA(dir + "/piece.msd");
  }
  std::string dir;
};

int32_t le32_at(const std::string& bytes, std::size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST_F(Sync, FileLayoutAndLoadedRecords) {
  Piece p;
  p.tracks = {"piano", "bass", "drums"};
  p.events = {{5, 1, 0, 60, 0}, {6, 3, 2, 7, 99}, {8, 2, 0, 60, 0}, {9, 0, 2, 1, 1}};
  write_piece(p, dir + "/piece.msd");
  const std::string bytes = nj::test::read_file(dir + "/piece.msd");
  ASSERT_EQ(bytes.size(), 276u + 3 * 256 + 4 * 8);
  EXPECT_EQ(bytes.substr(0, 7), "\x06" "demo21");
  EXPECT_EQ(le32_at(bytes, 256), 120);
  EXPECT_EQ(le32_at(bytes, 260), 96);
  EXPECT_EQ(le32_at(bytes, 264), 3);
  EXPECT_EQ(le32_at(bytes, 268), 1000);
  EXPECT_EQ(le32_at(bytes, 272), 4);
  EXPECT_EQ(bytes.substr(276 + 256, 5), "\x04" "bass");
  const std::size_t event1 = 276 + 3 * 256 + 8;
  EXPECT_EQ(le32_at(bytes, event1), 6);
  EXPECT_EQ(bytes.substr(event1 + 4, 4), std::string("\x03\x02\x07\x63", 4));

  MSLOADSYNCDATA(dir + "/piece.msd");
  EXPECT_EQ(MUSICSYNC.NAME.view(), "demo21");
  EXPECT_EQ(MUSICSYNC.BPM, 120);
  EXPECT_EQ(MUSICSYNC.DTIME, 96);
  EXPECT_EQ(MUSICSYNC.LENGTH, 1000);
  ASSERT_EQ(MUSICSYNC.EVENTNUM, 4);
  EXPECT_EQ(MUSICSYNC.EVENTS[1].PARAM2, 99);
  ASSERT_EQ(INSTRUMENTNUM, 3);
  EXPECT_EQ(INSTRUMENTS[2].NAME.view(), "drums");
  // ACTIVE: which instruments have notes and which controllers have events.
  EXPECT_TRUE(INSTRUMENTS[0].ACTIVE);
  EXPECT_FALSE(INSTRUMENTS[1].ACTIVE);
  EXPECT_FALSE(INSTRUMENTS[2].ACTIVE);  // only a controller and an ignored event
  EXPECT_TRUE(CONTROLLERS[7].ACTIVE);
  EXPECT_FALSE(CONTROLLERS[1].ACTIVE);
}

TEST_F(Sync, RescaledTimesAreTruncatedTowardZero) {
  struct Case {
    int32_t length, music;
    std::vector<int32_t> times, want;
  };
  // 1000 -> 3000 ms: the ratio 1/3 held as a float is a hair above a third,
  // so every time lands just below a whole millisecond and is cut down.
  const Case cases[] = {
      {1000, 3000, {0, 1, 500, 999, 1000, -1}, {0, 2, 1499, 2996, 2999, -2}},
      {1000, 2000, {0, 1, 999, 1000}, {0, 2, 1998, 2000}},
      {282000, 282000, {0, 12345, 282000}, {0, 12345, 282000}},
      // Times past the 32-bit range stop at its ends.
      {1, 2000000000, {3, -3}, {2147483647, -2147483647 - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " -> " + std::to_string(c.music));
    Piece p;
    p.length = c.length;
    for (int32_t t : c.times) p.events.push_back({t, 0, 0, 0, 0});
    load(p);
    MSRESCALETIME(c.music);
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(MUSICSYNC.EVENTS[i].EVENTTIME, c.want[i]) << i;
  }
}

using State = std::pair<std::set<std::pair<int, int>>, std::map<int, int>>;

// Keys down and non-zero controller values, as the dispatcher left them.
State current_state() {
  State s;
  for (int t = 0; t < INSTRUMENTNUM; ++t) {
    for (int n = 0; n < NOTES; ++n) {
      if (key_down(INSTRUMENTS[t], n)) s.first.insert({t, n});
    }
  }
  for (int c = 0; c < CONTROLLER_COUNT; ++c) {
    if (CONTROLLERS[c].VALUE) s.second[c] = CONTROLLERS[c].VALUE;
  }
  return s;
}

// The same, replayed independently from the event list.
State replay(const std::vector<TSYNCDATA>& events, int32_t time) {
  State s;
  for (const TSYNCDATA& e : events) {
    if (e.EVENTTIME > time) break;
    const std::pair<int, int> key{e.EVENTTRACK, e.PARAM1};
    if (e.EVENTTYPE == 1) s.first.insert(key);
    if (e.EVENTTYPE == 2 && !s.first.erase(key)) s.first.insert(key);
    if (e.EVENTTYPE == 3) s.second[e.PARAM1] = e.PARAM2;
  }
  for (auto it = s.second.begin(); it != s.second.end();) it = it->second ? std::next(it) : s.second.erase(it);
  return s;
}

TEST_F(Sync, DispatchRebuildsKeysAndControllersForATime) {
  Piece p;
  p.tracks = {"piano", "bass"};
  p.events = {{10, 1, 0, 60, 0}, {10, 1, 0, 64, 0}, {20, 3, 0, 7, 100}, {30, 2, 0, 60, 0},
              {30, 2, 1, 40, 0}, {40, 3, 1, 7, 5},  {50, 1, 1, 127, 0}, {50, 9, 1, 200, 200}};
  load(p);
  struct Case {
    int32_t time;
    State want;
  };
  const Case cases[] = {
      {9, {{}, {}}},                                  // before the first event
      {10, {{{0, 60}, {0, 64}}, {}}},                 // both events at 10, the time itself
      {29, {{{0, 60}, {0, 64}}, {{7, 100}}}},
      {30, {{{0, 64}, {1, 40}}, {{7, 100}}}},         // a note off without a note on puts it down
      {45, {{{0, 64}, {1, 40}}, {{7, 5}}}},           // the latest value of the controller
      {1 << 30, {{{0, 64}, {1, 40}, {1, 127}}, {{7, 5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    MSPROCESSMESSAGES(c.time);
    EXPECT_EQ(current_state(), c.want);
  }
}

TEST_F(Sync, DispatchAtAnyTimeEqualsAReplayFromTheStart) {
  std::mt19937 random(21);
  Piece p;
  p.tracks = {"a", "b", "c", "d"};
  int32_t time = 0;
  for (int i = 0; i < 3000; ++i) {
    time += static_cast<int32_t>(random() % 7);
    const uint8_t type = static_cast<uint8_t>(random() % 5);
    p.events.push_back({time, type, static_cast<uint8_t>(random() % 4),
                        static_cast<uint8_t>(random() % (type == 3 ? 120 : 128)),
                        static_cast<uint8_t>(random() % 256)});
  }
  load(p);
  for (int step = 0; step < 200; ++step) {
    const int32_t at = static_cast<int32_t>(random() % (time + 40)) - 20;  // jumps both ways
    MSPROCESSMESSAGES(at);
    ASSERT_EQ(current_state(), replay(p.events, at)) << "time " << at;
  }
}

TEST_F(Sync, DamagedFilesEndTheProgram) {
  const std::string runtime_error(kivutils::RUNTIME_ERROR_MESSAGE);
  struct Case {
    const char* what;
    Piece piece;
    std::vector<std::string> args;  // after the scenario and the file
    std::string message;            // "@" is the file's path; empty: it loads
    std::size_t cut = 0;            // bytes taken off the end of the file
  };
  Piece two;
  two.tracks = {"piano", "bass"};
  auto with = [&](std::vector<TSYNCDATA> events, int32_t length = 1000) {
    Piece p = two;
    p.events = std::move(events);
    p.length = length;
    return p;
  };
  Piece many;
  many.tracks.assign(256, "t");
  const std::string corrupt = "Sync file (@) is corrupt: ";
  const Case cases[] = {
      {"header cut short", with({}), {}, runtime_error, 277 + 2 * 256 - 200},
      {"events cut short", with({{1, 1, 0, 1, 0}, {2, 1, 0, 2, 0}}), {},
       corrupt + "2 tracks and 2 events do not fit in the file.", 3},
      {"256 tracks", many, {}, corrupt + "it has 256 tracks (at most 255)."},
      {"zero length", with({}, 0), {}, corrupt + "the length of the piece is 0."},
      {"negative length", with({}, -5), {}, corrupt + "the length of the piece is -5."},
      {"note on a track that does not exist", with({{1, 1, 0, 1, 0}, {2, 2, 2, 1, 0}}), {},
       corrupt + "event 1 plays on track 2 of 2."},
      {"note 128", with({{1, 1, 1, 128, 0}}), {}, corrupt + "event 0 plays note 128 (at most 127)."},
      {"controller 120", with({{1, 3, 0, 120, 1}}), {},
       corrupt + "event 0 sets controller 120 (at most 119)."},
      {"unknown event types are not checked", with({{1, 7, 9, 255, 255}}), {}, ""},
      {"zero music length", with({{1, 1, 0, 1, 0}}), {"0"},
       "Sync file (@) cannot be fitted to a soundtrack of 0 ms."},
      {"rescaled", with({{1, 1, 0, 1, 0}}), {"282000"}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/sync" + std::to_string(n++) + ".msd";
    write_piece(c.piece, path);
    if (c.cut) {
      const std::string bytes = nj::test::read_file(path);
      nj::test::write_file(path, bytes.substr(0, bytes.size() - c.cut));
    }
    const auto fatal = nj::test::catch_fatal([&] {
      MSLOADSYNCDATA(path);
      if (!c.args.empty()) MSRESCALETIME(std::stoi(c.args[0]));
    });
    MSFREESYNCDATA();
    std::string want = c.message;
    if (const auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, path);
    EXPECT_EQ(fatal ? fatal->text : "", want);
    EXPECT_EQ(fatal ? fatal->exit_code : 0, nj::test::status_for_message(want));
  }
}

TEST_F(Sync, DamagedFilesEndTheProcessWithTheirMessage) {
  nj::test::ProbeRun probe;
  Piece piece;
  piece.tracks = {"piano"};
  piece.length = 0;
  const std::string path = probe.path("zero.msd");
  write_piece(piece, path);
  const nj::test::RunResult& r = probe.run({"sync", "load", path});
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, "Sync file (" + path + ") is corrupt: the length of the piece is 0.\n");
  EXPECT_EQ(r.out, "");
  const nj::test::RunResult& missing = probe.run({"sync", "load", dir + "/none.msd"});
  EXPECT_EQ(missing.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(missing.err, std::string(kivutils::RUNTIME_ERROR_MESSAGE) + "\n");
}

}  // namespace
