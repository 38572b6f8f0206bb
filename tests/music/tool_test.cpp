// The nightjar-music driver as the build runs it: a fault in the score, a
// missing SoundFont or a score that does not fit the demo fails the build
// (status 1, a message naming the fault) and leaves no data files behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/includes/parts.h"
#include "test_support.h"

namespace {

const std::string kTool = nj::test::build_dir() + "/nightjar-music";
const std::string kSoundFont = NJ_SOUNDFONT;
const std::string kScore = NJ_SCORE;

// A score shaped like the demo's: twelve tracks and eight sections at the
// parts' times. KEYBOARD_LINE is added to part 5.
std::string demo_shaped(const std::string& keyboard_line) {
  std::string text = "title \"t\"\nlength 283\n";
  for (int i = 0; i < 12; ++i) {
    text += "track " + std::to_string(i) + " t" + std::to_string(i) + " channel=" + std::to_string(i + 1) + "\n";
  }
  for (int s = 0; s < demo::PART_COUNT; ++s) {
    text += "section " + std::to_string(s + 1) + " \"p\" from=" + std::to_string(demo::PARTS[s].start / 1000.0) +
            " to=" + std::to_string(demo::PARTS[s].end / 1000.0) + " bars=4\n";
    if (s == 4) {
      for (int track : {3, 6, 7, 9, 10, 11}) text += "t" + std::to_string(track) + ": | C4 D4 E4 F4 |\n";
      text += keyboard_line;
    }
  }
  return text;
}

class MusicTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = nj::test::make_temp_dir("nightjar-music-tool");
    std::filesystem::create_directories(dir_ + "/Data");
  }
  void TearDown() override { nj::test::remove_tree(dir_); }

  nj::test::RunResult run_tool(const std::vector<std::string>& args) {
    nj::test::RunOptions options;
    options.args = args;
    options.timeout_seconds = 120;
    return nj::test::run(kTool, options);
  }

  void expect_no_files() {
    for (const char* name : {"demo21.ogg", "demo21.msd", "demo21.ogg.part", "demo21.msd.part"}) {
      EXPECT_FALSE(nj::test::exists(dir_ + "/Data/" + name)) << name;
    }
  }

  std::string dir_;
};

TEST_F(MusicTool, WrongArgumentsShowTheUsage) {
  nj::test::RunResult r = run_tool({"only-one"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: nightjar-music SCORE SOUNDFONT OUT_DIR"), std::string::npos) << r.err;
}

TEST_F(MusicTool, RefusedInputsFailWithAMessage) {
  const std::string bad = dir_ + "/bad.score";
  nj::test::write_file(bad, "title \"x\"\nlength 5\ntrack 0 a channel=1\nsection 1 \"s\" from=0 to=4 bars=2\na: | Q4 |\n");
  const std::string wrong_keys = dir_ + "/keys.score";
  nj::test::write_file(wrong_keys, demo_shaped("t3: | . . . F5 |\n"));  // F5 = 77 is the top key
  const std::string beyond = dir_ + "/beyond.score";
  nj::test::write_file(beyond, demo_shaped("t9: | . . . F#5 |\n"));
  const std::string silent = dir_ + "/silent.score";
  std::string no_vibes = demo_shaped("");
  no_vibes.replace(no_vibes.find("t9: | C4 D4 E4 F4 |\n"), 21, "");
  nj::test::write_file(silent, no_vibes);
  const std::string small = dir_ + "/small.score";
  nj::test::write_file(small, "title \"x\"\nlength 5\ntrack 0 a channel=1\nsection 1 \"s\" from=0 to=4 bars=2\na: | C4 |\n");

  const struct {
    std::string score;
    std::string soundfont;
    std::string message;
  } cases[] = {
      {dir_ + "/none.score", kSoundFont, dir_ + "/none.score: cannot open the score"},
      {bad, kSoundFont, bad + ":5: bad note 'Q4'"},
      {small, kSoundFont, small + ": the score has 1 tracks, at least 12 are needed"},
      {beyond, kSoundFont, "keyboard track 9 plays note 78"},
      {silent, kSoundFont, "keyboard track 9 plays 0 notes in part 5"},
      {kScore, "/nonexistent/none.sf2", "/nonexistent/none.sf2: cannot load the SoundFont"},
  };
  for (const auto& c : cases) {
    // Files of an earlier run do not survive a failed one: the build runs
    // the step again instead of keeping stale music.
    nj::test::write_file(dir_ + "/Data/demo21.ogg", "old");
    nj::test::write_file(dir_ + "/Data/demo21.msd", "old");
    ASSERT_TRUE(nj::test::exists(dir_ + "/Data/demo21.ogg"));
    nj::test::RunResult r = run_tool({c.score, c.soundfont, dir_});
    EXPECT_EQ(r.status, 1) << c.score;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    expect_no_files();
  }
  // The top key itself is on the keyboard: that score passes the score checks
  // and fails only at the missing SoundFont.
  nj::test::RunResult r = run_tool({wrong_keys, "/nonexistent/none.sf2", dir_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot load the SoundFont"), std::string::npos) << r.err;
}

}  // namespace
