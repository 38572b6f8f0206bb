#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "kivutils/backtrace.h"
#include "kivutils/fatal.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"
#include "test_support.h"

using nj::test::ProbeRun;

namespace {

const std::string MESSAGE(kivutils::RUNTIME_ERROR_MESSAGE);
// Code addresses in full: 8 hex digits in the 32-bit build, 16 in the 64-bit one.
const std::string ADDRESS_DIGITS = "[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}";

}  // namespace

TEST(RuntimeError, MessageIsTheFixed181Characters) {
  EXPECT_EQ(MESSAGE.size(), 181u);
  EXPECT_EQ(std::count(MESSAGE.begin(), MESSAGE.end(), '"'), 4);
  EXPECT_EQ(MESSAGE.substr(MESSAGE.size() - 10), "Thank you.");
}

TEST(RuntimeError, EachFaultLogsItsNumberAndBacktraceThenEndsThroughTheMessage) {
  struct Case {
    const char* scenario;
    int number;
  };
  for (const Case& c : {Case{"io-error", 2}, Case{"segv", 216}, Case{"fpe", 200}}) {
    SCOPED_TRACE(c.scenario);
    ProbeRun probe;
    probe.run({"runtime", c.scenario, "", "-v"});
    EXPECT_EQ(probe.result.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
    EXPECT_EQ(probe.result.err, MESSAGE + "\n");
    const std::vector<std::string> lines = probe.log_lines();
    auto first = std::find(lines.begin(), lines.end(), "--- [backtrace] ---");
    ASSERT_NE(first, lines.end());
    auto last = std::find(first + 1, lines.end(), "--- [backtrace] ---");
    ASSERT_NE(last, lines.end());
    EXPECT_TRUE(std::regex_match(*(first + 1), std::regex("runtime error " +
                                                          std::to_string(c.number) +
                                                          " at " + ADDRESS_DIGITS)))
        << *(first + 1);
    const auto frames = last - first - 2;
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 65);
    // The message follows, logged by the message box road, then the shutdown.
    EXPECT_NE(probe.log().find("--- [backtrace] ---\n" + MESSAGE + "\n[exit] "), std::string::npos);
    if (std::string(c.scenario) == "io-error") {
      // A frame names the routine that failed.
      EXPECT_NE(std::find_if(first, last,
                             [](const std::string& line) {
                               return line.find("rt_reset") != std::string::npos;
                             }),
                last);
    }
  }
}

TEST(RuntimeError, WithoutLoggingOnlyTheMessageAndAnOrderlyEnd) {
  ProbeRun probe;
  probe.run({"runtime", "io-error"});
  EXPECT_EQ(probe.result.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(probe.result.err, MESSAGE + "\n");
  EXPECT_FALSE(probe.has("debug.log"));
}

// std::terminate on a thread other than the main one (a library's): the
// report reaches the log, then the program ends at once without the shutdown,
// which belongs to the main thread (still waiting for the other one here).
TEST(RuntimeError, TerminateOnAnotherThreadLogsTheReportAndEndsAtOnce) {
  ProbeRun probe;
  probe.run({"runtime", "terminate-on-a-thread", "", "-v"});
  EXPECT_FALSE(probe.result.timed_out);
  EXPECT_EQ(probe.result.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(probe.result.err, MESSAGE + "\n");
  const std::vector<std::string> lines = probe.log_lines();
  const auto report = std::find(lines.begin(), lines.end(), "--- [backtrace] ---");
  ASSERT_NE(report, lines.end());
  ASSERT_LT(report + 1, lines.end());
  EXPECT_EQ(report[1].rfind("runtime error 217 at ", 0), 0u) << report[1];
  EXPECT_TRUE(std::none_of(report, lines.end(),
                          [](const std::string& line) { return line.rfind("[exit] call : ", 0) == 0; }))
      << "the shutdown ran on the other thread:\n" << probe.log();
  EXPECT_EQ(lines.back(), "[exit] ended at once after a run-time error");
}

// The fatal seam: what a test that takes control back from a fatal road gets,
// and what it finds afterwards.
namespace {

std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace

TEST(FatalSeam, ARoadComesBackWithItsTextStatusAndNumberAndLeavesNoFileOpen) {
  nj::test::init_runtime();
  const nj::test::TempDir dir("nightjar-seam");
  nj::test::write_file(dir.file("short.dat"), "ab");
  const std::size_t before = open_descriptors();
  const auto read_error = nj::test::catch_fatal([&] {
    kivutils::RtFile f;
    kivutils::rt_reset(f, dir.file("short.dat"));
    char buffer[4];
    kivutils::rt_read(f, buffer, sizeof buffer);
  });
  ASSERT_TRUE(read_error);
  EXPECT_EQ(read_error->text, MESSAGE);
  EXPECT_EQ(read_error->exit_code, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(read_error->runtime_error, kivutils::RTE_DISK_READ_ERROR);
  EXPECT_EQ(open_descriptors(), before);

  const auto message = nj::test::catch_fatal([] { kivutils::MSGBOX("Music not found. "); });
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text, "Music not found. ");
  EXPECT_EQ(message->exit_code, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(message->runtime_error, 0);

  EXPECT_FALSE(nj::test::catch_fatal([] {}));
  // Each catch puts back the handler it found: none, the message box road.
  EXPECT_EQ(kivutils::set_fatal_handler(nullptr), nullptr);
}
