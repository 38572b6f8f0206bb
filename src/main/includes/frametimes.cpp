#include "main/includes/frametimes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>

#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/benchmark.h"
#include "main/includes/hitches.h"

namespace demo {

namespace {

using Clock = std::chrono::steady_clock;

struct FrameRecord {
  int32_t demo_ms;
  float frame_ms;
  uint8_t part;
};

// Room for 282 s at 2000 frames a second. The pages are only touched as
// frames are recorded; a faster run grows the array now and then.
constexpr std::size_t RESERVED_FRAMES = 282 * 2000;

struct FrameLog {
  bool on = false;
  bool open = false;  // a frame has been marked and not closed
  Clock::time_point started;
  std::vector<FrameRecord> frames;
};
FrameLog g_log;

// What a summary row calls the frames of a FrameRecord's part.
const char* slot_name(int part) {
  if (part == FRAME_SYNTH) return "Synthesiser";
  if (part >= 1 && part <= PART_COUNT) return PART_NAMES[part - 1];
  return "(after the end)";
}
constexpr int PART_SLOTS = FRAME_SYNTH + 1;

void close_frame(Clock::time_point now) {
  if (!g_log.open) return;
  g_log.frames.back().frame_ms = std::chrono::duration<float, std::milli>(now - g_log.started).count();
  g_log.open = false;
}

std::string fixed(double value, int decimals) { return kivutils::float_to_str(value, decimals); }

std::string padded(const std::string& text, std::size_t width, bool left) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return left ? text + fill : fill + text;
}

std::string summary_row(const std::string& name, const FrameStats& s) {
  return padded(name, 24, true) + padded(kivutils::int_to_str(s.frames), 8, false) +
         padded(fixed(s.average_fps, 2), 10, false) + padded(fixed(s.low_1_fps, 2), 13, false) +
         padded(fixed(s.p99_ms, 2), 14, false) + padded(fixed(s.worst_ms, 2), 10, false);
}

std::string csv_part(uint8_t part) {
  if (part == FRAME_SYNTH) return "synth";
  if (part == FRAME_NO_PART) return "none";
  return kivutils::int_to_str(part);
}

}  // namespace

void frame_times_start(bool enabled) {
  g_log = FrameLog{};
  g_log.on = enabled;
  if (enabled) g_log.frames.reserve(RESERVED_FRAMES);
}

void frame_times_mark(uint8_t part, int32_t demo_ms) {
  if (!g_log.on) return;
  const Clock::time_point now = Clock::now();
  close_frame(now);
  g_log.frames.push_back({demo_ms, 0.0f, part});
  g_log.started = now;
  g_log.open = true;
}

void frame_times_stop() {
  if (g_log.on) close_frame(Clock::now());
}

FrameStats summarize_frame_times(std::vector<float> times_ms) {
  FrameStats s;
  s.frames = static_cast<int64_t>(times_ms.size());
  if (times_ms.empty()) return s;
  std::sort(times_ms.begin(), times_ms.end());
  const double total = std::accumulate(times_ms.begin(), times_ms.end(), 0.0);
  s.average_fps = total > 0 ? s.frames * 1000.0 / total : 0.0;
  // Nearest rank: the smallest time that at least 99 % of the frames stay within.
  const std::size_t rank = (times_ms.size() * 99 + 99) / 100;
  s.p99_ms = times_ms[rank - 1];
  s.worst_ms = times_ms.back();
  const std::size_t slowest = (times_ms.size() + 99) / 100;
  const double slow_total = std::accumulate(times_ms.end() - static_cast<std::ptrdiff_t>(slowest), times_ms.end(), 0.0);
  s.low_1_fps = slow_total > 0 ? slowest * 1000.0 / slow_total : 0.0;
  return s;
}

std::vector<std::string> frame_summary_lines() {
  std::vector<float> by_part[PART_SLOTS];
  std::vector<float> all;
  for (const FrameRecord& f : g_log.frames) {
    by_part[f.part < PART_SLOTS ? f.part : FRAME_NO_PART].push_back(f.frame_ms);
    all.push_back(f.frame_ms);
  }
  std::vector<std::string> lines = {
      padded("frame times", 24, true) + padded("frames", 8, false) + padded("avg fps", 10, false) +
      padded("1% low fps", 13, false) + padded("99th pct ms", 14, false) + padded("worst ms", 10, false)};
  // Timeline parts in order, then the synthesiser and frames past the end.
  for (int part : {1, 2, 3, 4, 5, 6, 7, 8, int{FRAME_SYNTH}, int{FRAME_NO_PART}}) {
    if (!by_part[part].empty()) lines.push_back(summary_row(slot_name(part), summarize_frame_times(by_part[part])));
  }
  lines.push_back(summary_row("Overall", summarize_frame_times(all)));
  return lines;
}

std::vector<std::string> frame_hitch_lines() {
  std::vector<PartFrame> frames;
  frames.reserve(g_log.frames.size());
  for (const FrameRecord& f : g_log.frames) frames.push_back({f.part, {f.demo_ms, f.frame_ms}});
  return hitch_report_lines(frames, PART_NAMES);
}

void write_frame_times() {
  if (!g_log.on) return;
  kivutils::RtFile file;
  create_benchmark_file(file, "benchmarkframes.csv");
  kivutils::rt_write_line(file, "part,demo_ms,frame_ms");
  for (const FrameRecord& f : g_log.frames) {
    kivutils::rt_write_line(file, csv_part(f.part) + "," + kivutils::int_to_str(f.demo_ms) + "," +
                                      fixed(f.frame_ms, 3));
  }
  kivutils::rt_close(file);
  std::vector<std::string> lines = frame_summary_lines();
  const std::vector<std::string> hitches = frame_hitch_lines();
  lines.push_back("");
  lines.insert(lines.end(), hitches.begin(), hitches.end());
  for (const std::string& line : lines) {
    logger::LOG("[main] " + line);
    // With "-c" the log already copies it to the console.
    if (!logger::DCONSOLE) std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
}

}  // namespace demo
