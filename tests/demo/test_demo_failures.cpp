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
