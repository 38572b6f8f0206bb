// Whole-program runs of the demo for the tests: a staged copy of the program
// with the build's data tree, run under Xvfb, optionally in capture mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace nj::test {

struct DemoRun {
  std::string dir;  // staged program folder
  std::string capture;  // capture folder (inside dir)
  RunResult result;
  std::vector<std::string> titles;  // distinct window titles seen while it ran
  ~DemoRun() {
    if (!dir.empty()) remove_tree(dir);
  }
  std::string file(const std::string& name) const { return read_file(dir + "/" + name); }
  bool has(const std::string& name) const { return exists(dir + "/" + name); }
};

struct DemoOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::vector<std::string> unset_env;
  std::map<std::string, long> data_cuts;
  std::map<std::string, std::string> extra_files;  // staged path -> source (replaces a cut file)
  int capture_fps = 0;  // 0: no capture (real time)
  bool capture_loading = false;
  bool watch_titles = false;
  int timeout_seconds = 300;
};

// Environment for runs without a person or a sound device.
std::map<std::string, std::string> quiet_environment();

void run_demo(DemoRun& run, const DemoOptions& options);

// For the SetUp of tests that share one run: skips without a display or a
// data tree, fails when the run timed out or ended with an error.
void require_finished_run(const DemoRun& run);

// Decoded RGB picture.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};
Picture load_png(const std::string& path);

// benchmarkresult.dat unpacked with zlib: the raw record, which holds the
// result line behind its length byte. Empty, with a test failure naming
// zlib's code, when it does not inflate (into twice a record's room).
std::string inflate_result_record(const std::string& packed);

// ---- sound through openal-soft's wave writer ---------------------------------

// An openal-soft configuration (for ALSOFT_CONF) that mixes 44100 Hz 16-bit
// stereo into the WAV file WAV_PATH instead of playing it.
std::string wave_writer_config(const std::string& wav_path);

// Waits until the file at PATH holds TEXT (a line of a log, say); false when
// TIMEOUT_SECONDS passed first.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_seconds);

// The interleaved 16-bit samples of a WAV file's "data" chunk, found by
// walking the chunks; empty without one. A size that runs past the end of
// the file gives what is there.
std::vector<int16_t> read_wav_samples(const std::string& bytes);

}  // namespace nj::test
