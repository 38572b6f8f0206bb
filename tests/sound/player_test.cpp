// The music player: registration, the length in milliseconds, and playback
// through the real openal-soft writing its mix to a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "al/al.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/sys.h"
#include "ogg_writer.h"
#include "test_support.h"

namespace {

// Runs the start-up of the three sound units after the runtime, then checks the slots they took in
// the init and exit lists: OpenAL at 6, Vorbis at 7 and the sound system at 8.
TEST(SoundRegistry, UnitsTakeTheirSlots) {
  nj::test::init_runtime();
  al::startup();
  vorbis::startup();
  kivsoundsystem::startup();
  using kivutils::EXITLIST;
  using kivutils::INITLIST;
  EXPECT_EQ(INITLIST[6].NAME, "OpenAL ...");
  EXPECT_EQ(INITLIST[6].PROC, &al::SYSLOADAL);
  EXPECT_EQ(EXITLIST[6].NAME, "Uninit OpenAL ...");
  EXPECT_EQ(EXITLIST[6].PROC, &al::SYSALDONE);
  EXPECT_EQ(INITLIST[7].NAME, "Vorbis ...");
  EXPECT_EQ(INITLIST[7].PROC, &vorbis::SYSVORBISINIT);
  EXPECT_EQ(EXITLIST[7].NAME, "Uninit Vorbis ...");
  EXPECT_EQ(EXITLIST[7].PROC, &vorbis::SYSVORBISDONE);
  // The sound system's init slot is marked DEL while its exit slot stays live, because it
  // registers only an exit procedure, as the registration log in LogShowsTheUnitsInTheirPlace also
  // shows.
  EXPECT_TRUE(INITLIST[8].DEL);
  EXPECT_FALSE(EXITLIST[8].DEL);
  EXPECT_EQ(EXITLIST[8].NAME, "Uninit sound system ...");
  EXPECT_EQ(EXITLIST[8].PROC, &kivsoundsystem::SSDONE);
}

// A misspelt name in the list would leave its variable null without a word;
// openal-soft has every entry point but those of the OpenAL 1.0 interface.
TEST(SoundOpenAlBinding, EveryCurrentEntryPointBinds) {
  nj::test::init_runtime();
  al::SYSLOADAL();
  ASSERT_NE(al::ALLIB, nullptr);
  // These seven names are the only entries expected to stay unbound; every other entry in
  // AL_ENTRIES must be bound.
  const std::vector<std::string> legacy = {"alHint",           "alGenEnvironmentIASIG",
                                           "alDeleteEnvironmentIASIG", "alIsEnvironmentIASIG",
                                           "alEnvironmentiIASIG", "alEnvironmentfIASIG", "alQueuei"};
  std::size_t windows = 0;
  // bound() must be the opposite of is_legacy, so an unexpected null or an unexpected binding
  // fails with the entry's name; a legacy entry must also never have been called.
  for (const al::AlEntry& entry : al::AL_ENTRIES) {
    bool is_legacy = std::find(legacy.begin(), legacy.end(), entry.name) != legacy.end();
    EXPECT_EQ(entry.bound(), !is_legacy) << entry.name;
    if (is_legacy) {
      EXPECT_FALSE(entry.called) << entry.name;
    }
    // The windows values of all entries are summed and must total 67.
    windows += entry.windows;
  }
  EXPECT_EQ(windows, 67u);
  // An empty string means no entry point that was called is left unbound.
  EXPECT_EQ(al::missing_called_entry_points(), "");
  // The first entry and the entry at index 77 are checked by name, so a reordered or shortened
  // table fails here.
  EXPECT_EQ(std::string(al::AL_ENTRIES[0].name), "alEnable");
  EXPECT_EQ(std::string(al::AL_ENTRIES[77].name), "alcGetIntegerv");
}

// The replacement for V_SIZE is a capture-free lambda, so the size it reports has to come from
// this global, which each case sets before the call.
int32_t g_fake_size = 0;

TEST(SoundMusicLength, MillisecondsOf44100HzStereoTruncated) {
  nj::test::init_runtime();
  // The real V_SIZE is saved so it can be put back after the cases; the EXPECTs below do not
  // abort, so the restore at the end always runs.
  decltype(vorbis::V_SIZE) saved = vorbis::V_SIZE;
  vorbis::V_SIZE = [](const char*) { return g_fake_size; };
  struct Case {
    int32_t bytes;
    int32_t ms;
  };
  // One millisecond is 176.4 bytes of 44100 Hz 16-bit stereo (176400 bytes a second), and the
  // result is truncated: 176 gives 0 and 177 gives 1. INT32_MAX gives 12173943, which shows the
  // length is worked out without overflowing 32 bits.
  for (Case c : {Case{882, 5}, Case{176, 0}, Case{177, 1}, Case{0, 0}, Case{176400, 1000},
                 Case{49744800, 282000}, Case{INT32_MAX, 12173943}}) {
    g_fake_size = c.bytes;
    EXPECT_EQ(kivsoundsystem::SSMUSICLENGTH("Data/demo21.ogg"), c.ms) << c.bytes << " bytes";
  }
  // Restores the real size function for the tests that follow in this process.
  vorbis::V_SIZE = saved;
}

// --- Playback, each run in its own process with its own openal-soft set-up.

struct Wav {
  // Channel count and sample rate, both taken from the fmt chunk.
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved, full scale 1
};

// Copies four bytes at AT in host byte order, which matches the file's little-endian fields on a
// little-endian host; there is no bounds check, so AT+4 must lie within D.
uint32_t u32(const std::string& d, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}
uint16_t u16(const std::string& d, std::size_t at) {
  uint16_t v;
  std::memcpy(&v, d.data() + at, 2);
  return v;
}

// Reads the 16-bit integer or 32-bit float WAV that openal-soft's wave
// writer produces (plain or extensible header).
bool read_wav(const std::string& data, Wav& wav) {
  // A RIFF/WAVE file needs at least its 12-byte header: "RIFF", a size, and then "WAVE".
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return false;
  int format = 0, bits = 0;
  // Walks the chunks in order, each with an 8-byte header holding a 4-byte id and a 32-bit body
  // size; a partial header at the end stops the loop.
  for (std::size_t at = 12; at + 8 <= data.size();) {
    std::string id = data.substr(at, 4);
    std::size_t size = u32(data, at + 4);
    std::size_t body = at + 8;
    if (id == "fmt ") {
      // The fmt body holds the format tag at offset 0, the channels at 2, the rate at 4 and the
      // bits per sample at 14.
      format = u16(data, body);
      wav.channels = u16(data, body + 2);
      wav.rate = static_cast<int>(u32(data, body + 4));
      bits = u16(data, body + 14);
      if (format == 0xFFFE) format = u16(data, body + 24);  // extensible: sub-format
    } else if (id == "data") {
      // Clamps the declared size to the bytes actually present, so a data chunk that claims more
      // than the file holds still reads what is there.
      size = std::min(size, data.size() - body);
      if (format == 1 && bits == 16) {
        // Signed 16-bit samples are scaled by 1/32768, so -32768 becomes -1.0 and 32767 becomes
        // just under 1.0.
        for (std::size_t i = 0; i + 2 <= size; i += 2) wav.samples.push_back(static_cast<int16_t>(u16(data, body + i)) / 32768.0f);
      } else if (format == 3 && bits == 32) {
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
          float v;
          std::memcpy(&v, data.data() + body + i, 4);
          wav.samples.push_back(v);
        }
      } else {
        // Any other format, or a data chunk that comes before fmt (format still 0), is refused.
        return false;
      }
      // Stops at the first data chunk and accepts only stereo.
      return wav.channels == 2;
    }
    // Chunk bodies are padded to an even length, so an odd size skips one more byte.
    at = body + size + (size & 1);
  }
  return false;
}

// Each test gets a fresh temp folder holding a 2-second tone track, with 440 Hz on the left and
// 660 Hz on the right, plus a staged probe to run against it.
class SoundPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = nj::test::make_temp_dir("nightjar-sound");
    track_ = dir_ + "/track.ogg";
    nj::test::ToneTrack track;
    // 2 × 44100 frames is 2 s at 44100 Hz, which is the "length 2000" the probe reports.
    track.frames = 2 * 44100;
    track.frequencies = {440, 660};
    ASSERT_TRUE(nj::test::write_tones(track_, track));
  }
  void TearDown() override {
    nj::test::remove_tree(dir_);
  }

  // openal-soft with only its wave writer, mixing 16-bit stereo at 44100 Hz
  // into WAV_FILE.
  std::string alsoft_conf(const std::string& wav_file) {
    // The conf is written into the test's folder and passed to the probe through ALSOFT_CONF, so
    // only the child process's openal-soft reads it.
    std::string conf = dir_ + "/alsoft.conf";
    nj::test::write_file(conf, "drivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n"
                               "[wave]\nfile=" + wav_file + "\n");
    return conf;
  }

  nj::test::RunResult probe(std::vector<std::string> args, std::map<std::string, std::string> env) {
    nj::test::RunOptions options;
    // Every run puts "sound" ahead of the scenario words and sets NIGHTJAR_BATCH, with a 60-second
    // limit.
    args.insert(args.begin(), "sound");
    options.env = std::move(env);
    options.env["NIGHTJAR_BATCH"] = "1";
    options.timeout_seconds = 60;
    return probe_.run(std::move(args), options);
  }

  nj::test::ProbeRun probe_;
  std::string dir_, track_;
};

// Matches whole lines only, so "length 2000" does not match "length 20000".
bool has_line(const std::string& text, const std::string& line) {
  auto lines = nj::test::split_lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(SoundPlayback, TonesPlayInTheirChannelsAndLoop) {
  const std::string wav_file = dir_ + "/out.wav";
  // Plays the 2000 ms track for 4000 ms, so a correct run loops at least once.
  auto result = probe({"play", track_, "4000"}, {{"ALSOFT_CONF", alsoft_conf(wav_file)}});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(has_line(result.out, "sound on")) << result.out;
  EXPECT_TRUE(has_line(result.out, "length 2000")) << result.out;
  EXPECT_TRUE(has_line(result.out, "end")) << result.out;  // SSSTOP, SSDONE twice, exit procedures

  Wav wav;
  ASSERT_TRUE(read_wav(nj::test::read_file(wav_file), wav));
  ASSERT_EQ(wav.rate, 44100);
  const std::size_t frames = wav.samples.size() / 2;
  std::size_t start = 0;
  while (start < frames && std::abs(wav.samples[2 * start]) < 0.01f) ++start;
  // The last window ends 2.5 s after the start, so at least 2.6 s of output must follow it.
  ASSERT_GT(frames, start + static_cast<std::size_t>(2.6 * 44100)) << "played too short";

  // Windows of 0.25 s: two inside the soundtrack, one after its end, where
  // only looping can bring the tones back.
  const std::size_t window = 11025;
  double first_left = 0;
  for (double at : {0.25, 1.25, 2.25}) {
    SCOPED_TRACE("at " + std::to_string(at) + " s");
    // FROM counts frames; the sample index of the left channel is 2 × FROM and the right is one
    // after it, with a stride of 2.
    std::size_t from = start + static_cast<std::size_t>(at * 44100);
    double l440 = nj::test::tone_energy(wav.samples.data(), 2 * from, window, 2, 440, 44100);
    double l660 = nj::test::tone_energy(wav.samples.data(), 2 * from, window, 2, 660, 44100);
    double r440 = nj::test::tone_energy(wav.samples.data(), 2 * from + 1, window, 2, 440, 44100);
    double r660 = nj::test::tone_energy(wav.samples.data(), 2 * from + 1, window, 2, 660, 44100);
    // Each tone must be at least 100 times stronger on its own side than the other tone.
    EXPECT_GT(l440, 100 * l660);
    EXPECT_GT(r660, 100 * r440);
    // The first window's left energy is the reference: the later windows, including the one after
    // the loop point, must keep more than half of it on both sides.
    if (first_left == 0) first_left = l440;
    EXPECT_GT(l440, first_left / 2);
    EXPECT_GT(r660, first_left / 2);
  }
}

TEST_F(SoundPlayback, WithoutAnyDeviceTheDemoRunsSilent) {
  // The wave writer cannot open its file, so neither the old device name nor
  // the default device opens: the soundtrack is not even decoded.
  auto result = probe({"load", dir_ + "/missing.ogg"},
                      {{"ALSOFT_CONF", alsoft_conf(dir_ + "/no-such-folder/out.wav")}});
  // Running without sound still counts as success.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(has_line(result.out, "sound off")) << result.out;
  EXPECT_TRUE(has_line(result.out, "end")) << result.out;
  EXPECT_EQ(result.err.find("Music not found."), std::string::npos) << result.err;
}

// With NIGHTJAR_NOSOUND the length is still reported (0 for a missing file, 2000 for the track),
// and the WAV file must never appear.
TEST_F(SoundPlayback, NoSoundSettingDecodesNothingButKnowsTheLength) {
  const std::string wav_file = dir_ + "/out.wav";
  const std::string conf = alsoft_conf(wav_file);
  struct Case {
    std::string file;
    std::string length;
  };
  for (const Case& c : {Case{dir_ + "/missing.ogg", "length 0"}, Case{track_, "length 2000"}}) {
    SCOPED_TRACE(c.file);
    auto result = probe({"load", c.file}, {{"ALSOFT_CONF", conf}, {"NIGHTJAR_NOSOUND", "1"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(has_line(result.out, "sound off")) << result.out;
    EXPECT_TRUE(has_line(result.out, c.length)) << result.out;
    EXPECT_TRUE(has_line(result.out, "end")) << result.out;
    // The wave writer creates its file only when a device opens, so its absence shows that none
    // did.
    EXPECT_FALSE(nj::test::exists(wav_file)) << "a device was opened";
  }
}

// The probe runs the hooks of kivmem, kivutils, al, vorbis and
// kivsoundsystem in the program's order (without gl and glu).
TEST_F(SoundPlayback, LogShowsTheUnitsInTheirPlace) {
  // "-v" makes the probe write the log that is read below.
  auto result = probe({"register", "-v"}, {});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> registered, exits;
  for (const std::string& line : probe_.log_lines()) {
    const std::string init = "[init] register proc: ", exit = "[exit] call : ";
    // rfind with position 0 is a starts-with test; the prefix is cut off and the rest is kept.
    if (line.rfind(init, 0) == 0) registered.push_back(line.substr(init.size()));
    if (line.rfind(exit, 0) == 0) exits.push_back(line.substr(exit.size()));
  }
  const std::vector<std::string> expected = {"CPU detection ...", "Texture loader ...", "Z lib ...",
                                             "Window manager ...", "Timer ...", "OpenAL ...",
                                             "Vorbis ..."};
  // The registration order must match exactly, with no sound-system entry because it registers
  // only an exit procedure.
  EXPECT_EQ(registered, expected);
  const std::vector<std::string> expected_exits = {
      "Uninit z lib ...",          "Uninit sound system ...", "Uninit Vorbis ...",
      "Uninit OpenAL ...",         "Uninit texture loader ...", "Uninit window manager ...",
      "Free unfreed memory ...",   "Base ..."};
  // Exit procedures run in this order, with the sound units between the z lib and the texture
  // loader.
  EXPECT_EQ(exits, expected_exits);
}

}  // namespace
