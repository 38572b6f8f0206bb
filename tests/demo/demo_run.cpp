#include "demo_run.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace nj::test {

std::map<std::string, std::string> quiet_environment() {
  return {{"CI", "1"}, {"NIGHTJAR_NOSOUND", "1"}, {"NIGHTJAR_VSYNC", "0"}};
}

namespace {

std::string title_of(const std::string& window) {
  RunOptions name;
  name.args = {"getwindowname", window};
  name.timeout_seconds = 5;
  std::string title = run("/usr/bin/xdotool", name).out;
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

}  // namespace

void run_demo(DemoRun& run_state, const DemoOptions& options) {
  StageOptions stage_options;
  stage_options.with_data = true;
  stage_options.data_cuts = options.data_cuts;
  stage_options.extra_files = options.extra_files;
  run_state.dir = stage("nightjar", stage_options);
  RunOptions run_options;
  run_options.args = options.args;
  run_options.env = quiet_environment();
  for (const auto& [key, value] : options.env) run_options.env[key] = value;
  run_options.unset_env = options.unset_env;
  run_options.timeout_seconds = options.timeout_seconds;
  if (options.capture_fps > 0) {
    run_state.capture = run_state.dir + "/capture";
    run_options.env["NIGHTJAR_CAPTURE_DIR"] = run_state.capture;
    run_options.env["NIGHTJAR_CAPTURE_FPS"] = std::to_string(options.capture_fps);
    run_options.env["NIGHTJAR_CAPTURE_LOADING"] = options.capture_loading ? "1" : "0";
  }
  Process process = start(run_state.dir + "/nightjar", run_options);
  if (options.watch_titles) {
    const std::string window = wait_for_window(process.pid, 30);
    while (!window.empty()) {
      const std::string title = title_of(window);
      if (title.empty()) break;  // the window is gone
      if (std::find(run_state.titles.begin(), run_state.titles.end(), title) ==
              run_state.titles.end() &&
          run_state.titles.size() < 2000) {
        run_state.titles.push_back(title);
      }
    }
  }
  run_state.result = finish(process);
}

void require_finished_run(const DemoRun& run) {
  if (!have_display()) GTEST_SKIP() << "no display";
  if (!have_data()) GTEST_SKIP() << "no data tree built";
  ASSERT_FALSE(run.result.timed_out);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
}

Picture load_png(const std::string& path) {
  Picture picture;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (!data) return picture;
  picture.rgb.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 3);
  stbi_image_free(data);
  return picture;
}

std::string inflate_result_record(const std::string& packed) {
  // Twice the record's size, so that a record grown by mistake inflates
  // whole and fails on its size rather than on zlib's buffer.
  std::string record(512, '\0');
  uLongf length = record.size();
  const int status = uncompress(reinterpret_cast<Bytef*>(record.data()), &length,
                                reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  if (status != Z_OK) {
    ADD_FAILURE() << "uncompress: zlib code " << status << " on " << packed.size() << " bytes";
    return "";
  }
  record.resize(length);
  return record;
}

std::string wave_writer_config(const std::string& wav_path) {
  return "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" + wav_path +
         "\n";
}

bool wait_for_text(const std::string& path, const std::string& text, int timeout_seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::vector<int16_t> read_wav_samples(const std::string& bytes) {
  std::vector<int16_t> samples;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return samples;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      size = static_cast<uint32_t>(std::min<std::size_t>(size, bytes.size() - at - 8));
      samples.resize(size / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      break;
    }
    at += 8 + std::size_t{size} + (size & 1);
  }
  return samples;
}

}  // namespace nj::test
