// A data tree with one file missing or cut short, and bad switches: the run
// ends with a clear message and its failure status, never with a crash.
#include <gtest/gtest.h>

#include "demo_run.h"
#include "kivutils/backtrace.h"
#include "kivutils/sys.h"

namespace {

using nj::test::DemoRun;

const std::string RUNTIME_ERROR = std::string(kivutils::RUNTIME_ERROR_MESSAGE) + "\n";

#define REQUIRE_DATA()                                                    \
  if (!nj::test::have_display()) GTEST_SKIP() << "no display";            \
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built"

struct Damage {
  const char* file;
  long keep;  // -1: missing; otherwise the bytes kept
  std::string message;
  bool with_sound = false;
};

// A sound device that plays nowhere, so the soundtrack is really decoded.
std::string null_sound_config(const std::string& dir) {
  const std::string path = dir + "/alsoft.conf";
  nj::test::write_file(path, "[general]\ndrivers=null\n");
  return path;
}

TEST(DemoData, EveryMissingOrCutFileEndsWithItsMessage) {
  REQUIRE_DATA();
  const Damage cases[] = {
      {"3DData/part2.3dl", -1, "File (3DData/part2.3dl) not found.\n"},
      {"3DData/studio_test4.3dl", 1000, ""},
      {"Interfaces/cim.ife", -1, RUNTIME_ERROR},
      {"Interfaces/greets.ife", 100, ""},
      {"Textures/flare_rgb.tga", -1, ""},
      {"Data/built.mcd", -1, RUNTIME_ERROR},
      {"Data/built.mcd", 5000, ""},
      {"Data/zsizsa.dat", -1, RUNTIME_ERROR},
      {"Data/zsizsa.dat", 12288 * 50, RUNTIME_ERROR},
      {"Data/demo21.msd", -1, RUNTIME_ERROR},
      {"Data/demo21.msd", 300, ""},
      {"Data/demo21.ogg", -1, "Music not found. \n", true},
      // Without sound the soundtrack is not decoded, but its length is needed.
      {"Data/demo21.ogg", -1, "Music not found. \n"},
      {"Data/demo21.ogg", 0, "Music not found. \n"},
      {"Data/demo21.ogg", 100, "Music not found. \n"},
      {"Data/demo21.ogg", 20000, "Music not found. \n", true},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(std::string(damage.file) + (damage.keep < 0 ? " missing" : " cut"));
    DemoRun run;
    nj::test::DemoOptions options;
    options.data_cuts = {{damage.file, damage.keep}};
    options.timeout_seconds = 120;
    const std::string conf_dir = nj::test::make_temp_dir();
    if (damage.with_sound) {
      options.env = {{"NIGHTJAR_NOSOUND", "0"}, {"ALSOFT_CONF", null_sound_config(conf_dir)}};
    }
    if (!damage.with_sound) {
      // A run that survived the damage ends after half a second of demo time
      // (capture mode has no sound, so the soundtrack cases run in real time).
      options.capture_fps = 10;
      options.env["NIGHTJAR_CAPTURE_END"] = "500";
    }
    nj::test::run_demo(run, options);
    nj::test::remove_tree(conf_dir);
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_FALSE(run.result.err.empty());
    if (!damage.message.empty()) {
      EXPECT_EQ(run.result.err, damage.message);
      EXPECT_EQ(run.result.status, nj::test::status_for_message(damage.message));
    } else {
      EXPECT_EQ(run.result.status, nj::test::status_for_message(run.result.err));
      // Cut files: a message that names the file, or the run-time error report.
      const std::string name = std::string(damage.file).substr(std::string(damage.file).find('/') + 1);
      EXPECT_TRUE(run.result.err == RUNTIME_ERROR || run.result.err.find(name) != std::string::npos)
          << run.result.err;
    }
  }
}

// The timeline presses the studio's keys and swaps their materials by fixed
// object and material numbers: a studio scene that holds fewer is refused while
// loading, with a message naming the file, instead of being read past its end.
TEST(DemoData, AStudioSceneWithoutTheKeysIsRefused) {
  REQUIRE_DATA();
  DemoRun run;
  nj::test::DemoOptions options;
  const std::string studio = "3DData/studio_test4.3dl";
  options.data_cuts = {{studio, -1}};
  options.extra_files = {{studio, nj::test::build_dir() + "/3DData/part1.3dl"}};
  options.timeout_seconds = 120;
  nj::test::run_demo(run, options);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(run.result.err.rfind(studio + ": the scene has ", 0), 0u) << run.result.err;
  EXPECT_NE(run.result.err.find("; the demo needs at least 343 objects and 43 materials.\n"), std::string::npos)
      << run.result.err;
}

// A motion-capture take of CONTROLS markers and FRAMES frames, every position 0.
std::string take(int32_t controls, int32_t frames) {
  auto le32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  std::string bytes = le32(controls) + le32(frames);
  for (int32_t c = 0; c < controls; ++c) {
    std::string name(31, '\0');
    name[0] = 1;
    name[1] = 'm';
    bytes += name + std::string(static_cast<std::size_t>(frames) * 12, '\0');
  }
  return bytes;
}

// Part 7 draws 80 markers and reads frames up to 1003: a take one short in
// either is refused while loading, with a message naming the file.
TEST(DemoData, AMotionCaptureTakeTooSmallForPartSevenIsRefused) {
  REQUIRE_DATA();
  struct Case {
    int32_t controls, frames;
  };
  for (const Case& c : {Case{80, 1003}, Case{79, 1004}}) {
    SCOPED_TRACE(std::to_string(c.controls) + " controls, " + std::to_string(c.frames) + " frames");
    const std::string dir = nj::test::make_temp_dir("nightjar-take");
    nj::test::write_file(dir + "/built.mcd", take(c.controls, c.frames));
    DemoRun run;
    nj::test::DemoOptions options;
    options.data_cuts = {{"Data/built.mcd", -1}};
    options.extra_files = {{"Data/built.mcd", dir + "/built.mcd"}};
    options.timeout_seconds = 120;
    nj::test::run_demo(run, options);
    nj::test::remove_tree(dir);
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
    EXPECT_EQ(run.result.err, "Data/built.mcd: the motion-capture take has " + std::to_string(c.controls) +
                                  " controls and " + std::to_string(c.frames) +
                                  " frames; the demo needs at least 80 controls and 1004 frames.\n");
  }
}

// A complete "-bmark" run whose folder cannot take the result files (here a
// folder stands where the record goes, which stops root as well) writes them
// to the user's data folder and says where, instead of losing them.
TEST(DemoData, BenchmarkResultsGoToTheUsersDataFolderWhenTheProgramsCannotBeWritten) {
  REQUIRE_DATA();
  const std::string data_home = nj::test::make_temp_dir("nightjar-data-home");
  DemoRun run;
  nj::test::DemoOptions options;
  options.args = {"-bmark", "-v"};
  options.capture_fps = 2;
  // The end of the timeline straight away: a complete run in two frames.
  options.env = {{"NIGHTJAR_CAPTURE_START", "281000"}, {"NIGHTJAR_CAPTURE_CATCHUP", "0"},
                 {"XDG_DATA_HOME", data_home}};
  options.extra_files = {{"benchmarkresult.dat/blocked", nj::test::build_dir() + "/nightjar.nfo"}};
  options.timeout_seconds = 120;
  nj::test::run_demo(run, options);
  EXPECT_FALSE(run.result.timed_out);
  EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_NORMAL) << run.result.err;
  const std::string folder = data_home + "/nightjar";
  EXPECT_EQ(run.result.err.rfind("Results: AVG.FPS : ", 0), 0u) << run.result.err;
  EXPECT_NE(run.result.err.find("\n\nThe result files are in " + folder + ".\n"), std::string::npos)
      << run.result.err;
  EXPECT_TRUE(nj::test::exists(folder + "/benchmarkresult.dat"));
  EXPECT_EQ(nj::test::read_file(folder + "/benchmarkresult.txt").rfind("\"nightjar\" - velvet!orbitals", 0), 0u);
  EXPECT_NE(run.file("debug.log").find("benchmark files go to " + folder), std::string::npos);
  nj::test::remove_tree(data_home);
}

TEST(DemoSwitches, SynthWithoutAUsableTrackNumberSaysSo) {
  REQUIRE_DATA();
  struct Case {
    std::vector<std::string> args;
    std::string begins;
    bool loads;  // the track number is checked against the sync data
  };
  const std::string no_number = "The switch \"-synth\" needs a sync track number, for example: ";
  const Case cases[] = {
      {{"-synth"}, no_number, false},
      {{"-synth", "three"}, no_number, false},
      {{"-synth", "-bmark"}, no_number, false},
      {{"-synth", "200"}, "The sync data \"Data/demo21.msd\" has no track 200 for \"-synth\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    DemoRun run;
    nj::test::DemoOptions options;
    options.args = c.args;
    options.args.push_back("-v");
    nj::test::run_demo(run, options);
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.status, kivutils::EXIT_CODE_BAD_SWITCH);
    EXPECT_EQ(run.result.err.rfind(c.begins, 0), 0u) << run.result.err;
    // A missing number is told before the loading starts.
    EXPECT_EQ(run.file("debug.log").find("Load: ") != std::string::npos, c.loads);
  }
}

}  // namespace
