// The fatal roads of the sound units, each in a child process: the exact
// message on stderr and in the log, the fatal-message exit status, and the exit procedures
// run on the way out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "kivutils/sys.h"
#include "test_support.h"

namespace {

// Folder holding the fake OpenAL and Vorbis modules, fixed at build time.
const std::string kTestMods = NJ_SOUND_TESTMODS_DIR;

struct FatalCase {
  std::string name;
  std::vector<std::string> args;              // scenario; "@dir" is the temp folder
  std::map<std::string, std::string> env;     // "@dir" likewise
  // Module names left out of the staged install for this case.
  std::vector<std::string> without_modules;
  std::string message;
};

// Replaces each "@dir" with the case's temporary folder, searching from the start again after
// every replacement.
std::string expand(std::string text, const std::string& dir) {
  for (auto at = text.find("@dir"); at != std::string::npos; at = text.find("@dir")) text.replace(at, 4, dir);
  return text;
}

// Found as a whole line (the messages may end in a space).
bool has_line(const std::string& text, const std::string& line) {
  // The leading newline lets the first line match, and the required trailing newline means a
  // message cannot match as part of a longer line. Trailing spaces in messages therefore count.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(SoundFatal, EachRoadEndsWithItsMessage) {
  // The OpenAL configuration sends output to a wave file in the temporary folder, so no audio
  // device is needed and the test can see whether anything was played.
  const std::string alsoft = "drivers=wave\nsample-type=int16\n[wave]\nfile=@dir/out.wav\n";
  const std::vector<FatalCase> cases = {
      {"no Vorbis module", {"vorbis"}, {}, {"Vorbis"},
       "Ogg Vorbis decoder not found. Please reinstall this software."},
      {"no OpenAL library", {"al"}, {{"NIGHTJAR_LIBS", "OpenAL32="}}, {},
       " OpenAL32 not found. Please reinstall this software."},
      {"OpenAL without entry points the player calls", {"al"},
       {{"NIGHTJAR_LIBS", "OpenAL32=" + kTestMods + "/FakeOpenAL.so"}}, {},
       " OpenAL32 lacks alSourcePlay, alBufferData. Please reinstall this software."},
      {"Vorbis module without v_size", {"vorbis"},
       {{"NIGHTJAR_LIBS", "Vorbis=" + kTestMods + "/FakeVorbisNoSize.so"}}, {},
       "Ogg Vorbis decoder lacks v_size. Please reinstall this software."},
      {"soundtrack that does not decode", {"load", "@dir/garbage.ogg"},
       {{"ALSOFT_CONF", "@dir/alsoft.conf"}}, {}, "Music not found. "},
      {"missing soundtrack", {"load", "@dir/missing.ogg"}, {{"ALSOFT_CONF", "@dir/alsoft.conf"}}, {},
       "Music not found. "},
      {"upload refused by OpenAL", {"load", "@dir/any.ogg"},
       {{"ALSOFT_CONF", "@dir/alsoft.conf"},
        {"NIGHTJAR_LIBS", "Vorbis=" + kTestMods + "/FakeVorbis.so"},
        {"NJ_FAKE_VORBIS_SIZE", "6"}},  // not whole 16-bit stereo frames
       {}, "Not enough memory for music playing."},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = nj::test::make_temp_dir("nightjar-soundfatal");
    nj::test::write_file(dir + "/alsoft.conf", expand(alsoft, dir));
    // Starts with the Ogg capture pattern but holds nothing that decodes.
    nj::test::write_file(dir + "/garbage.ogg", "OggS but nothing that decodes");
    nj::test::StageOptions stage;
    stage.without_modules = c.without_modules;
    nj::test::ProbeRun probe(stage);

    std::vector<std::string> args = {"sound"};
    for (const std::string& arg : c.args) args.push_back(expand(arg, dir));
    args.push_back("-v");
    nj::test::RunOptions options;
    for (const auto& [key, value] : c.env) options.env[key] = expand(value, dir);
    options.env["NIGHTJAR_BATCH"] = "1";
    // Each case runs in its own child process with its own staged install, so a fatal exit ends
    // only that child.
    const nj::test::RunResult& result = probe.run(args, options);

    EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE) << result.err;
    EXPECT_TRUE(has_line(result.err, c.message)) << "stderr: " << result.err;
    // "end" must not appear on stdout, which shows the run stopped before finishing.
    EXPECT_EQ(result.out.find("end"), std::string::npos) << result.out;
    const std::string log = probe.log();
    EXPECT_TRUE(has_line(log, c.message)) << log;
    const auto sound = log.find("[exit] call : Uninit sound system ...");
    const auto decoder = log.find("[exit] call : Uninit Vorbis ...");
    const auto openal = log.find("[exit] call : Uninit OpenAL ...");
    // npos is the largest position, so with sound < decoder < openal, requiring openal to be found
    // means all three calls were logged, in the order sound system, Vorbis, OpenAL.
    EXPECT_TRUE(sound < decoder && decoder < openal && openal != std::string::npos) << log;
    // Only the load cases may get as far as creating the wave file.
    EXPECT_FALSE(nj::test::exists(dir + "/out.wav") && c.args[0] != "load");

    nj::test::remove_tree(dir);
  }
}

}  // namespace
