// The program as a new user meets it: started from its folder, with modules
// missing or replaced, ended by Escape, by closing the window or by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <cstdlib>

#include "kivutils/backtrace.h"
#include "kivutils/sys.h"
#include "test_support.h"

// Xlib last: its macros (None, Bool) clash with the test framework.
#include <X11/Xlib.h>

using nj::test::RunOptions;
using nj::test::RunResult;

namespace {

struct Staged {
  std::string dir;
  explicit Staged(nj::test::StageOptions options = {.with_data = true})
      : dir(nj::test::stage("nightjar", options)) {}
  ~Staged() { nj::test::remove_tree(dir); }
  std::string program() const { return dir + "/nightjar"; }
  std::vector<std::string> log_lines() const {
    return nj::test::split_lines(nj::test::read_file(dir + "/debug.log"));
  }
};

RunOptions batch(std::vector<std::string> args = {}) {
  RunOptions options;
  options.args = std::move(args);
  options.env = {{"CI", "1"}, {"NIGHTJAR_NOSOUND", "1"}};
  return options;
}

// Sound on, through a device that plays nowhere.
RunOptions with_sound(RunOptions options, const std::string& dir) {
  nj::test::write_file(dir + "/alsoft.conf", "[general]\ndrivers=null\n");
  options.env["NIGHTJAR_NOSOUND"] = "0";
  options.env["ALSOFT_CONF"] = dir + "/alsoft.conf";
  return options;
}

std::string window_title(const std::string& window) {
  RunOptions name;
  name.args = {"getwindowname", window};
  return nj::test::run("/usr/bin/xdotool", name).out;
}

// Waits until the demo runs its timeline (the title shows the statistics).
bool wait_for_running(const std::string& window, int timeout_seconds = 60) {
  for (int i = 0; i < timeout_seconds * 10; ++i) {
    if (window_title(window).find("AVG.FPS") != std::string::npos) return true;
    usleep(100 * 1000);
  }
  return false;
}

void press_escape(const std::string& window) {
  RunOptions key;
  key.args = {"key", "--window", window, "Escape"};
  nj::test::run("/usr/bin/xdotool", key);
}

// What a window manager sends when the user closes the window.
void close_window(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window id = std::strtoul(window.c_str(), nullptr, 10);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, id, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  }
  return found;
}

#define REQUIRE_DISPLAY() \
  if (!nj::test::have_display()) GTEST_SKIP() << "no display"

// Runs that reach the main loop need the generated data tree.
#define REQUIRE_DATA()                                 \
  REQUIRE_DISPLAY();                                   \
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built"

}  // namespace

TEST(Program, WithoutTheBaseModuleSaysSoAndEndsWithStatus1) {
  Staged staged({.without_modules = {"Base"}});
  const RunResult result = nj::test::run(staged.program(), batch({"-v"}));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error during Base lib initialization.\n");
}

TEST(Program, WithoutTheWindowManagerModuleSaysSo) {
  Staged staged({.without_modules = {"WM"}});
  const RunResult result = nj::test::run(staged.program(), batch({"-v"}));
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_START_FAILED);
  EXPECT_EQ(result.out, "WM not loaded, please reinstall this software.\n");
  const auto lines = staged.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WM not loaded, please reinstall this software."),
            lines.end());
}

TEST(Program, MissingLibrariesEndThroughTheMessageBox) {
  REQUIRE_DISPLAY();
  struct Case {
    const char* what;
    std::vector<std::string> without;
    std::string libs;
    std::string message;
  };
  const Case cases[] = {
      {"TL", {"TL"}, "", "Velvet textura loader not found. Please reinstall this software."},
      {"zlib", {}, "z=", "Z lib not found. Please reintall."},
      {"GLU", {}, "libGLU.so=;libGLU.so.1=;libGLU.so.1.2=;libGLU.so.1.3=",
       "Sorry, OpenGL Utils lib not loaded. Please check your XFree configuraion."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Staged staged({.without_modules = c.without});
    RunOptions options = batch({"-v"});
    if (!c.libs.empty()) options.env["NIGHTJAR_LIBS"] = c.libs;
    const RunResult result = nj::test::run(staged.program(), options);
    EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
    EXPECT_EQ(result.err, c.message + "\n");
    const auto lines = staged.log_lines();
    ASSERT_GE(lines.size(), 2u);
    // The message is logged, then the exit procedures run.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end());
    EXPECT_EQ(lines.back(), "[exit] call : Base ...");
  }
}

TEST(Program, AnImageLoaderOfAnotherVersionIsRefused) {
  REQUIRE_DISPLAY();
  for (const char* version : {"3", "5"}) {
    Staged staged({.without_modules = {"TL"},
                   .extra_files = {{"Modules/TL.so", nj::test::build_dir() + "/testmods/TL.so"}}});
    RunOptions options = batch();
    options.env["NIGHTJAR_FAKE_TL_VERSION"] = version;
    const RunResult result = nj::test::run(staged.program(), options);
    EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
    EXPECT_EQ(result.err, std::string("!!! Velvet Vuvivez Loader version mismatch, detected version 0.") +
                              version + ", but i need 0.4 !!!\n");
  }
}

TEST(Program, GluIsFoundUnderItsSecondNameAndLoggedOnce) {
  REQUIRE_DATA();
  Staged staged;
  RunOptions options = batch({"-v"});
  options.env["NIGHTJAR_LIBS"] = "libGLU.so=";
  nj::test::Process process = nj::test::start(staged.program(), options);
  const std::string window = nj::test::wait_for_window(process.pid);
  ASSERT_FALSE(window.empty());
  kill(process.pid, SIGTERM);
  const RunResult result = nj::test::finish(process);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(with_prefix(staged.log_lines(), "[glu] "),
            std::vector<std::string>{"libname: libGLU.so.1 -- ok."});
}

TEST(Program, LogFollowsTheRegistrationTableAndEscapeEndsTheRun) {
  REQUIRE_DATA();
  Staged staged;
  nj::test::write_file(staged.dir + "/memdebug.txt", "");
  std::remove((staged.dir + "/memdebug.txt").c_str());
  nj::test::Process process = nj::test::start(staged.program(), batch({"-v", "-bmark"}));
  const std::string window = nj::test::wait_for_window(process.pid);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(wait_for_running(window));
  press_escape(window);
  const RunResult result = nj::test::finish(process);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  const auto lines = staged.log_lines();
  EXPECT_EQ(with_prefix(lines, "[init] register proc: "),
            (std::vector<std::string>{"CPU detection ...", "Texture loader ...", "Z lib ...",
                                      "Window manager ...", "Timer ...", "GL unit ...",
                                      "GLU unit ...", "OpenAL ...", "Vorbis ..."}));
  EXPECT_EQ(with_prefix(lines, "[init] call : "),
            (std::vector<std::string>{"CPU detection ...", "Window manager ...", "GL unit ...",
                                      "GLU unit ...", "Texture loader ...", "OpenAL ...",
                                      "Vorbis ...", "Z lib ...", "Timer ..."}));
  EXPECT_EQ(with_prefix(lines, "[exit] call : "),
            (std::vector<std::string>{"Uninit z lib ...", "Uninit sound system ...",
                                      "Uninit Vorbis ...", "Uninit OpenAL ...",
                                      "Uninit texture loader ...", "Uninit GLU unit ...",
                                      "Uninit window manager ...", "Free unfreed memory ...",
                                      "Base ..."}));
  const auto cpu = with_prefix(lines, "[cpu] ");
  ASSERT_EQ(cpu.size(), 3u);
  EXPECT_EQ(cpu[0].rfind("CPU Name: ", 0), 0u);
  EXPECT_EQ(cpu[1].rfind("Manufacturer: ", 0), 0u);
  EXPECT_EQ(cpu[2].rfind("Frequency: ", 0), 0u);
  EXPECT_EQ(lines.back(), "[exit] call : Base ...");
  EXPECT_FALSE(nj::test::exists(staged.dir + "/memdebug.txt"));
  // A run cut short writes no benchmark results, even with "-bmark".
  EXPECT_FALSE(nj::test::exists(staged.dir + "/benchmarkresult.txt"));
  EXPECT_FALSE(nj::test::exists(staged.dir + "/benchmarkresult.dat"));
  // The frames that did run are measured all the same.
  EXPECT_EQ(nj::test::read_file(staged.dir + "/benchmarkframes.csv").rfind("part,demo_ms,frame_ms\n1,0,", 0), 0u);
  EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST(Program, ClosingTheWindowOrASignalEndsTheRunNormally) {
  REQUIRE_DATA();
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "window closed");
    Staged staged;
    nj::test::Process process = nj::test::start(staged.program(), batch());
    const std::string window = nj::test::wait_for_window(process.pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_for_running(window));
    if (by_signal) {
      kill(process.pid, SIGTERM);
    } else {
      close_window(window);
    }
    const RunResult result = nj::test::finish(process);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(nj::test::exists(staged.dir + "/debug.log"));
  }
}

// Loading listens: a request to end stops it after the step in progress,
// releases what was loaded (with "-d" nothing is left for a memory report)
// and starts no music. With sound the first step decodes the whole
// soundtrack, so the request arrives while the loading runs.
TEST(Program, AnExitRequestDuringLoadingEndsItWithoutMusic) {
  REQUIRE_DATA();
  for (const std::string request : {"Escape", "window closed", "SIGINT", "SIGTERM"}) {
    SCOPED_TRACE(request);
    Staged staged;
    nj::test::Process process =
        nj::test::start(staged.program(), with_sound(batch({"-v", "-d"}), staged.dir));
    const std::string window = nj::test::wait_for_window(process.pid);
    ASSERT_FALSE(window.empty());
    if (request == "Escape") press_escape(window);
    if (request == "window closed") close_window(window);
    if (request == "SIGINT") kill(process.pid, SIGINT);
    if (request == "SIGTERM") kill(process.pid, SIGTERM);
    const RunResult result = nj::test::finish(process);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, kivutils::EXIT_CODE_NORMAL);
    EXPECT_TRUE(result.err.empty()) << result.err;
    const auto lines = staged.log_lines();
    EXPECT_LT(with_prefix(lines, "Load: ").size(), 25u);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "[main] play music ..."), lines.end());
    EXPECT_FALSE(lines.empty() || lines.back() != "[exit] call : Base ...");
    EXPECT_FALSE(nj::test::exists(staged.dir + "/memdebug.txt"));
  }
}

TEST(Program, TheTitleCarriesTheRunningStatistics) {
  REQUIRE_DATA();
  Staged staged;
  nj::test::Process process = nj::test::start(staged.program(), batch());
  const std::string window = nj::test::wait_for_window(process.pid);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(wait_for_running(window));
  usleep(500 * 1000);
  const std::string title = window_title(window);
  kill(process.pid, SIGTERM);
  nj::test::finish(process);
  EXPECT_TRUE(std::regex_match(
      title, std::regex("\"nightjar\"  -  velvet!orbitals  AVG\\.FPS : [0-9]+\\.[0-9]{2} "
                        "Frames : [0-9]+ Time : [0-9]+ secs\\.\n")))
      << title;
}

// A fault in the main loop, with the window and the sound open: the back-trace
// is written inside the handler, the message and the orderly shutdown run
// outside it, and the run ends with the run-time error status.
TEST(FaultRoad, AFaultInTheMainLoopEndsWithTheReportAndTheOrderlyShutdown) {
  REQUIRE_DATA();
  struct Case {
    const char* fault;
    int number;
  };
  for (const Case& c : {Case{"segv", 216}, Case{"abort", 227}, Case{"exception", 217}}) {
    SCOPED_TRACE(c.fault);
    Staged staged;
    RunOptions options = with_sound(batch({"-v"}), staged.dir);
    options.env["NIGHTJAR_TEST_FAULT"] = c.fault;
    options.timeout_seconds = 120;
    const RunResult result = nj::test::run(staged.program(), options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
    EXPECT_EQ(result.err, std::string(kivutils::RUNTIME_ERROR_MESSAGE) + "\n");
    const auto lines = staged.log_lines();
    const auto error = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind("runtime error " + std::to_string(c.number) + " at ", 0) == 0;
    });
    EXPECT_NE(error, lines.end());
    const auto exits = with_prefix(lines, "[exit] call : ");
    EXPECT_NE(std::find(exits.begin(), exits.end(), "Uninit sound system ..."), exits.end());
    EXPECT_EQ(lines.back(), "[exit] call : Base ...");
  }
}

// glibc finds a spoiled heap inside malloc and aborts with the arena locked:
// the shutdown would wait for that lock forever, so the watchdog ends the run
// with the message and the status.
TEST(FaultRoad, AFaultInsideTheAllocatorEndsWithinTheWatchdogsTime) {
  REQUIRE_DATA();
  Staged staged;
  RunOptions options = with_sound(batch({"-v"}), staged.dir);
  options.env["NIGHTJAR_TEST_FAULT"] = "allocator";
  options.timeout_seconds = 120;
  const RunResult result = nj::test::run(staged.program(), options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  const std::string message = std::string(kivutils::RUNTIME_ERROR_MESSAGE) + "\n";
  ASSERT_GE(result.err.size(), message.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message);
  const auto lines = staged.log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "--- [backtrace] ---"), lines.end());
  EXPECT_EQ(lines.back(), "[exit] ended at once after a run-time error");
}
