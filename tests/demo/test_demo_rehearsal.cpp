// Rehearsal runs with sound: a start at 150 s and a loop over 120 .. 125 s,
// played in real time through openal-soft's wave writer and compared sample
// for sample with the soundtrack; and -bmark refusing both.
#include <gtest/gtest.h>
#include <signal.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "demo_run.h"

namespace {

constexpr int RATE = 44100;
constexpr int PERIOD = 1024;  // openal-soft's default output period, in sample frames
// openal-soft fades a source in over its first samples: the comparisons
// begin after that.
constexpr std::size_t FADE_IN = 2048;

// Interleaved 16-bit stereo.
using Samples = std::vector<int16_t>;

Samples decode_soundtrack(const std::string& path) {
  Samples samples;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return samples;
  char block[16384];
  int link = 0;
  for (long got; (got = ov_read(&file, block, sizeof block, 0, 2, 1, &link)) > 0;) {
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(got) / 2);
    std::memcpy(samples.data() + at, block, static_cast<std::size_t>(got));
  }
  ov_clear(&file);
  return samples;
}

// Sample frame of the first sound in the recording (silence before it).
std::size_t first_sound(const Samples& wav) {
  for (std::size_t i = 0; i < wav.size(); ++i) {
    if (std::abs(wav[i]) > 64) return i / 2;
  }
  return wav.size() / 2;
}

// Largest difference between `count` frames of the recording from `at` and
// of the soundtrack from `music_at`.
int largest_difference(const Samples& wav, std::size_t at, const Samples& music, std::size_t music_at,
                       std::size_t count) {
  int largest = 0;
  for (std::size_t i = 0; i < 2 * count; ++i)
    largest = std::max(largest, std::abs(wav[2 * at + i] - music[2 * music_at + i]));
  return largest;
}

// The soundtrack frame within `music_at` +- `reach` that the recording from
// `at` matches best over 0.1 s.
std::size_t best_match(const Samples& wav, std::size_t at, const Samples& music, std::size_t music_at,
                       std::size_t reach) {
  std::size_t best = music_at - reach;
  int64_t best_error = INT64_MAX;
  for (std::size_t m = music_at - reach; m <= music_at + reach; ++m) {
    int64_t error = 0;
    for (std::size_t i = 0; i < 2 * RATE / 10 && error < best_error; ++i)
      error += std::abs(wav[2 * at + i] - music[2 * m + i]);
    if (error < best_error) {
      best_error = error;
      best = m;
    }
  }
  return best;
}

class Rehearsal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nj::test::have_display()) GTEST_SKIP() << "no display";
    if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
    dir = nj::test::make_temp_dir("nightjar-rehearsal");
  }
  void TearDown() override {
    if (!dir.empty()) nj::test::remove_tree(dir);
  }

  // Plays the demo in real time with these settings for `seconds` of wall
  // time (after loading), then ends it the way a closed terminal would;
  // returns the recorded sound.
  Samples play(const std::map<std::string, std::string>& settings, int seconds) {
    const std::string conf = dir + "/alsoft.conf", wav = dir + "/out.wav";
    nj::test::write_file(conf, nj::test::wave_writer_config(wav));
    const std::string stage = nj::test::stage("nightjar", {.with_data = true});
    nj::test::RunOptions options;
    options.env = nj::test::quiet_environment();
    options.env["NIGHTJAR_NOSOUND"] = "0";
    options.env["NIGHTJAR_WIDTH"] = "160";
    options.env["NIGHTJAR_HEIGHT"] = "120";
    options.env["ALSOFT_CONF"] = conf;
    for (const auto& [key, value] : settings) options.env[key] = value;
    options.args = {"-v"};
    options.timeout_seconds = seconds + 120;
    nj::test::Process process = nj::test::start(stage + "/nightjar", options);
    // The log says when the music starts.
    nj::test::wait_for_text(stage + "/debug.log", "[main] play demo", 120);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    kill(process.pid, SIGTERM);
    result = nj::test::finish(process);
    log = nj::test::read_file(stage + "/debug.log");
    nj::test::remove_tree(stage);
    return nj::test::read_wav_samples(nj::test::read_file(wav));
  }

  std::string dir, log;
  nj::test::RunResult result;
};

TEST_F(Rehearsal, StartingAt150SecondsTheSoundBeginsWithTheSoundtrackThere) {
  const Samples music = decode_soundtrack(nj::test::build_dir() + "/Data/demo21.ogg");
  ASSERT_GT(music.size(), 2u * 160 * RATE);
  const Samples wav = play({{"NIGHTJAR_START", "150000"}}, 3);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t begin = first_sound(wav);
  ASSERT_GT(wav.size() / 2, begin + RATE) << "less than a second of sound";
  const std::size_t at_150 = 150 * RATE;
  const std::size_t match = best_match(wav, begin + FADE_IN, music, at_150 + FADE_IN, 2 * PERIOD) - FADE_IN;
  EXPECT_LE(match > at_150 ? match - at_150 : at_150 - match, static_cast<std::size_t>(PERIOD));
  EXPECT_LE(largest_difference(wav, begin + FADE_IN, music, match + FADE_IN, RATE), 2)
      << "the sound is not the soundtrack's";
  EXPECT_NE(log.find("[al] output latency"), std::string::npos) << log;
}

TEST_F(Rehearsal, ALoopPlaysItsStretchAgainWithoutAGapAtTheSeams) {
  const Samples music = decode_soundtrack(nj::test::build_dir() + "/Data/demo21.ogg");
  ASSERT_GT(music.size(), 2u * 130 * RATE);
  const Samples wav = play({{"NIGHTJAR_LOOP_START", "120000"}, {"NIGHTJAR_LOOP_END", "125000"}}, 17);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t begin = first_sound(wav), loop_start = 120 * RATE, length = 5 * RATE;
  ASSERT_GT(wav.size() / 2, begin + 3 * length) << "less than three passes of sound";
  const std::size_t match = best_match(wav, begin + FADE_IN, music, loop_start + FADE_IN + PERIOD, PERIOD) - FADE_IN;
  ASSERT_LE(match - loop_start, static_cast<std::size_t>(PERIOD));
  // Every sample of three passes, the seams included, is the soundtrack's.
  std::size_t position = match + FADE_IN, at = begin + FADE_IN;
  for (std::size_t done = FADE_IN; done < 3 * length;) {
    const std::size_t run = std::min(loop_start + length - position, 3 * length - done);
    SCOPED_TRACE("pass " + std::to_string(done / length) + ", " + std::to_string(position - loop_start) +
                 " frames into the loop");
    ASSERT_LE(largest_difference(wav, at, music, position, run), 2);
    done += run;
    at += run;
    position = loop_start;
  }
}

// A loop reaching past the music's end cannot be set on the sound: the clock
// still loops, so following the music would pull it at every seam.
TEST_F(Rehearsal, ALoopTheMusicCannotPlayLeavesTheClockUnpulled) {
  play({{"NIGHTJAR_LOOP_START", "280000"}, {"NIGHTJAR_LOOP_END", "290000"}}, 1);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(log.find("[al] the loop lies outside the music"), std::string::npos) << log;
  EXPECT_NE(log.find("measured only (the music does not loop)"), std::string::npos) << log;
  EXPECT_EQ(log.find("the clock follows what is heard"), std::string::npos) << log;
}

TEST_F(Rehearsal, BenchmarkRefusesALateStartOrALoop) {
  for (const auto& settings : std::vector<std::map<std::string, std::string>>{
           {{"NIGHTJAR_START", "1000"}}, {{"NIGHTJAR_LOOP_START", "1000"}, {"NIGHTJAR_LOOP_END", "2000"}}}) {
    nj::test::DemoRun run;
    nj::test::DemoOptions options;
    options.args = {"-bmark"};
    options.env = settings;
    options.timeout_seconds = 120;
    nj::test::run_demo(run, options);
    EXPECT_EQ(run.result.status, 2);
    EXPECT_NE(run.result.err.find("\"-bmark\" measures the whole timeline from its start"), std::string::npos)
        << run.result.err;
    EXPECT_FALSE(run.has("benchmarkresult.txt"));
  }
}

}  // namespace
