// One whole run of the timeline in capture mode (2 frames a second of demo
// time, so it stays short) with "-bmark", checked from the outside: frame
// counters, the two result files, the window titles, the progress bar. The
// golden frames (tests/golden) are frames of this same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "demo_run.h"
#include "main/includes/parts.h"

namespace nj::test {
const DemoRun& timeline_run();
}

namespace {

using nj::test::DemoRun;

constexpr int FPS = 2;
constexpr int STEP_MS = 1000 / FPS;

using demo::DEMO_LENGTH_MS;
using demo::PARTS;

// A part's line of the report: its name padded to the longest, then ": ".
std::string report_label(const demo::PartSpan& part) {
  std::string label = part.name;
  label.resize(24, ' ');
  return label + ": ";
}

class Timeline : public ::testing::Test {
 protected:
  static const DemoRun* run;
  static void SetUpTestSuite() { run = &nj::test::timeline_run(); }
  void SetUp() override { nj::test::require_finished_run(*run); }
  static std::vector<std::string> report() { return nj::test::split_lines(run->file("benchmarkresult.txt")); }
  static std::vector<std::string> result_fields() {
    std::vector<std::string> fields;
    std::stringstream line(report().at(24));
    for (std::string field; std::getline(line, field, ';');) fields.push_back(field);
    return fields;
  }
  // Frames whose clock reading at the frame's start lies in [start, end).
  static int frames_in(int start, int end) {
    int count = 0;
    for (int i = 0; i * STEP_MS < DEMO_LENGTH_MS; ++i) count += i * STEP_MS >= start && i * STEP_MS < end;
    return count;
  }
};
const DemoRun* Timeline::run = nullptr;

TEST_F(Timeline, EveryPartCountsExactlyTheFramesCapturedInItsRange) {
  const std::vector<std::string> fields = result_fields();
  ASSERT_GE(fields.size(), 12u);
  // The counters follow the GL version field: 8 parts, all frames, seconds.
  const std::size_t first = fields.size() - 10;
  int captured = 0;
  for (const auto& entry : std::filesystem::directory_iterator(run->capture)) {
    captured += entry.path().filename().string().rfind("frame_", 0) == 0;
  }
  int total = 0;
  for (int part = 0; part < 8; ++part) {
    const int counted = std::stoi(fields[first + part]);
    EXPECT_GT(counted, 0) << part + 1;
    EXPECT_EQ(counted, frames_in(PARTS[part].start, PARTS[part].end)) << part + 1;
    total += counted;
  }
  EXPECT_EQ(std::stoi(fields[first + 8]), captured);
  EXPECT_EQ(total, captured);
  EXPECT_EQ(fields[first + 9], std::to_string(DEMO_LENGTH_MS / 1000));
  EXPECT_EQ(fields[0], "Linux");
}

TEST_F(Timeline, ReportHasItsTwentySevenLines) {
  const std::vector<std::string> lines = report();
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "\"nightjar\" - velvet!orbitals benchmarking results");
  EXPECT_EQ(lines[2], "Screen geometry  : 800x600x24 bpp");
  const char* const labels[] = {"CPU Name         : ", "CPU Manufacturer : ", "CPU Rating       : ",
                                "Renderer device  : ", "Texture quality  : High"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[3 + i].rfind(labels[i], 0), 0u) << lines[3 + i];
  EXPECT_TRUE(std::regex_match(lines[5], std::regex("CPU Rating       : [0-9]+ Mhz")));
  for (int blank : {8, 17, 19}) EXPECT_EQ(lines[blank], " ");
  for (int empty : {1, 22, 25, 26}) EXPECT_EQ(lines[empty], "");
  const std::vector<std::string> fields = result_fields();
  const std::size_t first = fields.size() - 10;
  for (int part = 0; part < 8; ++part) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.4f", std::stoi(fields[first + part]) / demo::part_seconds(PARTS[part]));
    EXPECT_EQ(lines[9 + part], report_label(PARTS[part]) + rate + " fps");
  }
  char overall[32];
  std::snprintf(overall, sizeof overall, "%.4f", std::stoi(fields[first + 8]) / demo::DEMO_SECONDS);
  EXPECT_EQ(lines[18], std::string("Overall                 : ") + overall + " fps");
  EXPECT_EQ(lines[20], "The program created a \"benchmarkresult.dat\", please send this dat file to");
  EXPECT_EQ(lines[21], "email: bench@nightjar.invalid. Do not send this txt file, we need only the dat.");
  EXPECT_EQ(lines[23], "The dat file contains the following data encoded:");
  EXPECT_EQ(run->result.err, "Results: AVG.FPS : 2.00 Frames : " + fields[first + 8] + " Time : " +
                             std::to_string(DEMO_LENGTH_MS / 1000) + " secs.\n");
}

TEST_F(Timeline, ResultRecordDecompressesToTheLengthPrefixedLine) {
  const std::string record = nj::test::inflate_result_record(run->file("benchmarkresult.dat"));
  ASSERT_EQ(record.size(), 256u);
  const std::string line = report().at(24);
  ASSERT_LT(line.size(), 256u);
  // The length byte, the line, and zeros in the rest of the record.
  EXPECT_EQ(record, static_cast<char>(line.size()) + line + std::string(255 - line.size(), '\0'));
}

TEST_F(Timeline, FrameTimesHaveARowPerFrameAndASummaryPerPart) {
  const std::vector<std::string> rows = nj::test::split_lines(run->file("benchmarkframes.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "part,demo_ms,frame_ms");
  const std::vector<std::string> fields = result_fields();
  ASSERT_EQ(rows.size() - 1, static_cast<std::size_t>(std::stoi(fields[fields.size() - 2])));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i], m, std::regex("([1-8]),([0-9]+),([0-9]+\\.[0-9]{3})"))) << rows[i];
    const int ms = std::stoi(m[2]);
    EXPECT_EQ(ms, static_cast<int>(i - 1) * STEP_MS) << rows[i];
    const int part = std::stoi(m[1]);
    EXPECT_TRUE(ms >= PARTS[part - 1].start && ms < PARTS[part - 1].end) << rows[i];
    EXPECT_GT(std::stod(m[3]), 0.0) << rows[i];
  }
  // The same summary on the console and in the log.
  const std::string log = run->file("debug.log");
  for (const demo::PartSpan& part : PARTS) {
    const std::string name = part.name;
    const std::regex row("(^|\\n)(\\[main\\] )?" + std::regex_replace(name, std::regex("[()#]"), "\\$&") +
                         " +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+\\n");
    EXPECT_TRUE(std::regex_search(run->result.out, row)) << name << "\n" << run->result.out;
    EXPECT_TRUE(std::regex_search(log, row)) << name;
  }
  EXPECT_TRUE(std::regex_search(run->result.out, std::regex("\nOverall +" + fields[fields.size() - 2] + " ")))
      << run->result.out;
}

TEST_F(Timeline, TitlesShowTheLoadingStepThenTheStatistics) {
  const std::regex loading("\"nightjar\"  -  loading : (Data|Interfaces|3DData|Textures)/.+");
  const std::regex running(
      "\"nightjar\"  -  velvet!orbitals  AVG\\.FPS : [0-9]+\\.[0-9]{2} Frames : [0-9]+ Time : [0-9]+ secs\\.");
  int loading_seen = 0, running_seen = 0;
  for (const std::string& title : run->titles) {
    if (std::regex_match(title, loading)) {
      ++loading_seen;
    } else if (std::regex_match(title, running)) {
      ++running_seen;
    } else {
      EXPECT_EQ(title, "nightjar - velvet!orbitals showdown2003");
    }
  }
  EXPECT_GT(running_seen, 0);
  EXPECT_GT(loading_seen + running_seen, 1);
}

TEST_F(Timeline, LogAnnouncesEveryLoadingStepAndTheStart) {
  const std::vector<std::string> lines = nj::test::split_lines(run->file("debug.log"));
  std::vector<std::string> steps;
  for (const std::string& line : lines) {
    if (line.rfind("Load: ", 0) == 0) steps.push_back(line.substr(6));
  }
  ASSERT_EQ(steps.size(), 25u);
  EXPECT_EQ(steps.front(), "Data/demo21.ogg");
  EXPECT_EQ(steps[20], "3DData/studio_test4.3dl - Textures");
  EXPECT_EQ(steps.back(), "Data/demo21.msd");
  const std::string log = run->file("debug.log");
  EXPECT_NE(log.find("[main] reseting timers ...\n[main] play music ...\n[main] play demo ...\n"),
            std::string::npos);
  EXPECT_NE(log.find("[main] uninit.\n"), std::string::npos);
}

// The loading frames: 0 is the black start, n the frame of loading step n.
TEST_F(Timeline, ProgressBarGrowsToTheFramesInnerEdge) {
  struct Probe {
    int step;
    int white_x, frame_x;  // a pixel on the bar, a pixel of the frame past its end
  };
  // Bar from x = -0.98 to step / 12.75 - 0.98 in an 800-pixel window.
  for (const Probe& probe : {Probe{1, 30, 50}, Probe{25, 780, 795}}) {
    char name[64];
    std::snprintf(name, sizeof name, "/loading_%06d.png", probe.step);
    const nj::test::Picture picture = nj::test::load_png(run->capture + name);
    ASSERT_EQ(picture.width, 800) << name;
    const unsigned char* bar = picture.at(probe.white_x, 300);
    EXPECT_GT(bar[0], 240) << name;
    EXPECT_GT(bar[2], 240) << name;
    const unsigned char* frame = picture.at(probe.frame_x, 300);
    EXPECT_NEAR(frame[0], 153, 3) << name;
    EXPECT_NEAR(frame[2], 178, 3) << name;
    EXPECT_LT(picture.at(400, 100)[0], 5) << name;  // black around it
  }
}

}  // namespace

namespace nj::test {

// Made by the first suite that asks for it and kept to the end of the
// process, so that the timeline checks and the golden frames share it.
const DemoRun& timeline_run() {
  static DemoRun run;
  static const bool ran = [] {
    if (!have_display() || !have_data()) return false;
    DemoOptions options;
    options.args = {"-bmark", "-v"};
    options.capture_fps = FPS;
    options.capture_loading = true;
    options.watch_titles = true;
    run_demo(run, options);
    return true;
  }();
  static_cast<void>(ran);
  return run;
}

}  // namespace nj::test
