// WM module: settings, message box, signals, and (under an X server) the
// window, GL context, key table, title, exit request and clock stepping.
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "module_entry_points.h"
#include "module_test_support.h"

using namespace module_test;

namespace {


using Wm = WmModule;

// An empty DISPLAY still counts as present here; nothing checks that a server answers, so the
// window fixture finds out only when wmInit runs.
bool have_display() { return getenv("DISPLAY") != nullptr; }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- settings -----------------------------------------------------------------

struct SettingsCase {
  const char* what;
  const char* file;  // nullptr: no settings file
  std::vector<std::pair<const char*, const char*>> env;
  // Expected values after wmPreInit. fullscreen and nosound are read back as 0 or 1, quality as 0
  // to 2, and 800 by 600 is what a missing or refused width or height falls back to.
  int width, height, fullscreen, quality, nosound;
};

TEST(WmSettings, FileBesideTheProgramThenEnvironment) {
  // Third case, traced: "width = abc" is refused, "height = 99999" is out of range so 600 stays,
  // and "quality = 3" and "quality = -1" are both refused. "WIDTH=1024" is taken because the key
  // matches whatever its case, the inline # note and the CR are dropped, and "1x", a bare key and
  // a missing key are skipped. The result is 1024, 600, 0, 0, 0.
  const SettingsCase cases[] = {
      {"no file: defaults", nullptr, {}, 800, 600, 0, 0, 0},
      {"all keys", "width = 640\nheight=480\n fullscreen = 1\nvsync = 0\nquality = 2\nnosound = 1\nbatch = 1\n", {},
       640, 480, 1, 2, 1},
      {"comments, unknown keys, bad values",
       "# width = 1\nwidth = abc\nheight = 99999\nquality = 3\ncolour = 5\n  WIDTH=1024   # inline note\r\n"
       "nosound = 1x\nfullscreen\n= 3\nquality = -1\n",
       {}, 1024, 600, 0, 0, 0},
      {"environment wins", "width = 640\nquality = 2\n",
       {{"NIGHTJAR_WIDTH", "320"}, {"NIGHTJAR_QUALITY", "1"}, {"NIGHTJAR_NOSOUND", "1"}}, 320, 600, 0, 1, 1},
      {"bad environment values are ignored", "width = 640\nnosound = 1\n",
       {{"NIGHTJAR_WIDTH", "wide"}, {"NIGHTJAR_NOSOUND", "2"}, {"NIGHTJAR_HEIGHT", ""}}, 640, 600, 0, 0, 1},
      {"environment without a file", nullptr, {{"NIGHTJAR_FULLSCREEN", "1"}, {"NIGHTJAR_HEIGHT", "768"}}, 800, 768,
       1, 0, 0},
  };
  SettingsEnv clean;
  ScopedEnv whole_window("NIGHTJAR_ASPECT", "stretch");  // the drawing size is then the window size
  TempDir dir;
  // The module is staged into dir, so nightjar.cfg written beside it is the file read, as the
  // module-folder case further down requires.
  Wm wm(stage_module(dir, "WM"));
  ASSERT_TRUE(wm.complete()) << dlerror();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's file is removed first, so the cases without a file really have none. A
    // failing remove on an absent file is ignored.
    std::remove(dir.file("nightjar.cfg").c_str());
    if (c.file != nullptr) write_file(dir.file("nightjar.cfg"), c.file);
    // These variables last only for this iteration of the loop, after wmUnLoad has run, so one
    // case's environment does not reach the next.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value));
    // wmPreInit runs again on the same loaded module for every case, with wmUnLoad between, so it
    // must reread both the file and the environment instead of keeping earlier values.
    ASSERT_EQ(wm.wmPreInit(), 0);
    EXPECT_EQ(wm.wmGetWidth(), c.width);
    EXPECT_EQ(wm.wmGetHeight(), c.height);
    EXPECT_EQ(wm.wmGetFullscreen(), c.fullscreen);
    EXPECT_EQ(wm.wmGetQuality(), c.quality);
    EXPECT_EQ(wm.wmGetNoSound(), c.nosound);
    // The GL handler is expected after wmPreInit even with no window, while before wmPreInit it is
    // null (see the test without a window).
    EXPECT_NE(wm.wmGetGLHandler(), nullptr);
    EXPECT_EQ(wm.wmUnLoad(), 0);
  }
}

// Files as people and attackers leave them: each is read within limits and
// in its encoding, and everything not used is said in one line naming the
// key or the file. Run in a child: a FIFO would hang a reader without limits.
TEST(WmSettings, FilesOfAnyKindEncodingOrSizeEndInTheirValuesOrOneWarning) {
  enum Kind { REGULAR, FIFO, FOLDER };
  struct Case {
    const char* what;
    Kind kind;
    std::string file;
    std::vector<std::pair<const char*, std::string>> env;
    // start is the value wmGetStart reports; every case here expects 0, either because no start is
    // given or because it is refused.
    int width, height, start;
    const char* says;  // in the one line on stderr; nullptr: nothing on stderr
  };
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  // Builds a UTF-16 file from ASCII: a byte-order mark, then each character widened to two bytes
  // with a zero high byte. For example 'w' becomes "\0w" big-endian and "w\0" little-endian.
  auto utf16 = [](const std::string& ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // This comes to 12 + 71680 + 1 = 71693 bytes, over 65536, so the whole file is refused and width
  // stays 800 even though its first line is valid.
  const std::string too_big = "width = 640\n" + std::string(70 * 1024, '#') + "\n";
  // "a" and 3000 two-byte characters: byte 40 is the second half of one.
  const std::string cut_quote = "\"a" + repeat("\xC3\xA9", 19) + "...\" (6001 bytes)";
  // The NUL case is built with an explicit length of 14 so the byte after "64" stays in the
  // string; a plain literal would end there. An oversized start is refused whether it comes from
  // the file, naming start, or the environment, naming NIGHTJAR_START.
  const Case cases[] = {
      {"UTF-8 with a byte-order mark", REGULAR, "\xEF\xBB\xBFwidth = 640\nheight = 480\n", {}, 640, 480, 0, nullptr},
      {"UTF-16 LE with CR LF", REGULAR, utf16("width = 640\r\nheight = 480\r\n", false), {}, 640, 480, 0, nullptr},
      {"UTF-16 BE", REGULAR, utf16("width = 640\nheight = 480\n", true), {}, 640, 480, 0, nullptr},
      {"CR LF", REGULAR, "width = 640\r\nheight = 480\r\n", {}, 640, 480, 0, nullptr},
      {"a misspelt key", REGULAR, "widht = 640\nheight = 480\n", {}, 800, 480, 0, "unknown setting \"widht\""},
      {"a value out of range", REGULAR, "width = 99999\n", {}, 800, 600, 0, "\"99999\" is not a usable value for width"},
      {"an embedded NUL", REGULAR, std::string("width = 64\0 0\n", 14), {}, 800, 600, 0, "control character"},
      {"start at the end of the timeline", REGULAR, "start = 282000\n", {}, 800, 600, 0, "for start"},
      {"start far past it", REGULAR, "", {{"NIGHTJAR_START", "2147483647"}}, 800, 600, 0, "NIGHTJAR_START"},
      {"a FIFO", FIFO, "", {}, 800, 600, 0, "is not a regular file"},
      {"a folder", FOLDER, "", {}, 800, 600, 0, "is not a regular file"},
      {"over 64 KiB", REGULAR, too_big, {}, 800, 600, 0, "larger than 64 KiB"},
      {"a huge value is quoted short", REGULAR, "", {{"NIGHTJAR_WIDTH", std::string(1000000, '7')}}, 800, 600, 0,
       "(1000000 bytes)"},
      {"a huge capture folder is refused", REGULAR, "", {{"NIGHTJAR_CAPTURE_DIR", std::string(1000000, 'd')}}, 800,
       600, 0, "for capture_dir"},
      {"the quote never cuts a character in half", REGULAR, "", {{"NIGHTJAR_CAPTURE_DIR", "a" + repeat("\xC3\xA9", 3000)}},
       800, 600, 0, cut_quote.c_str()},
  };
  TempDir dir;
  const std::string wm_path = stage_module(dir, "WM");
  const std::string cfg = dir.file("nightjar.cfg");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all clears whatever the previous case left at this path: a regular file, a FIFO or an
    // empty folder.
    std::filesystem::remove_all(cfg);
    if (c.kind == FIFO) {
      ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
    }
    if (c.kind == FOLDER) std::filesystem::create_directory(cfg);
    // A regular case with empty text writes no file at all, so the cases driven by the environment
    // alone run without nightjar.cfg.
    if (c.kind == REGULAR && !c.file.empty()) write_file(cfg, c.file);
    ChildResult child = run_in_child([&] {
      SettingsEnv clean;
      setenv("NIGHTJAR_ASPECT", "stretch", 1);
      for (const auto& [name, value] : c.env) setenv(name, value.c_str(), 1);
      // Base is opened with global symbols and handed to WM before wmPreInit, the same order used
      // by the module-folder test and the window fixture.
      Module base(module_path("Base"), RTLD_LAZY | RTLD_GLOBAL);
      Wm wm(wm_path);
      wm.use_base(base);
      // Exit code 10 marks a failed wmPreInit, so it cannot be mistaken for a good run (0).
      if (wm.wmPreInit() != 0) return 10;
      // One line of width, height and start is printed and compared exactly in the parent. It is
      // flushed before wmUnLoad runs.
      std::printf("%d %d %d\n", wm.wmGetWidth(), wm.wmGetHeight(), wm.wmGetStart());
      std::fflush(stdout);
      wm.wmUnLoad();
      return 0;
    });
    // When the child ends by signal, child.code holds the signal number; the loop goes on so the
    // remaining cases are still checked.
    if (!child.exited) {
      ADD_FAILURE() << "killed by signal " << child.code << " (a hang ends in SIGALRM)";
      continue;
    }
    EXPECT_EQ(child.code, 0) << child.err.substr(0, 300);
    EXPECT_EQ(child.out, std::to_string(c.width) + " " + std::to_string(c.height) + " " + std::to_string(c.start) +
                             "\n");
    // With no expected text stderr must be empty. Otherwise it must hold exactly one line under
    // 300 bytes, so a value of 1,000,000 bytes can only appear shortened.
    if (c.says == nullptr) {
      EXPECT_EQ(child.err, "");
      continue;
    }
    EXPECT_NE(child.err.find(c.says), std::string::npos) << child.err.substr(0, 300);
    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 1) << child.err.substr(0, 300);
    EXPECT_LT(child.err.size(), 300u) << "a long value is echoed in full";
  }
}

// Base, opened with global symbols as the program opens it, lies in another
// program folder here: it carries its own copy of the folder look-up, and
// WM's must still answer for WM's file.
TEST(WmSettings, SettingsFileIsFoundFromTheModuleNotTheWorkingDirectory) {
  SettingsEnv clean;
  ScopedEnv whole_window("NIGHTJAR_ASPECT", "stretch");
  TempDir dir, elsewhere, base_dir;
  Module base(stage_module(base_dir, "Base"), RTLD_LAZY | RTLD_GLOBAL);
  ASSERT_NE(base.handle, nullptr);
  Wm wm(stage_module(dir, "WM"));
  ASSERT_TRUE(wm.complete());
  wm.use_base(base);
  // Each of the three folders gets a different width (1280, 333, 444), so the value read shows
  // which file won: 333 would be the working directory and 444 the folder Base was loaded from.
  write_file(dir.file("nightjar.cfg"), "width = 1280\n");
  write_file(elsewhere.file("nightjar.cfg"), "width = 333\n");
  write_file(base_dir.file("nightjar.cfg"), "width = 444\n");
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path);
  int32_t status = wm.wmPreInit();
  // The old working directory is restored before the ASSERT, because a failing ASSERT returns at
  // once and would leave later tests in the wrong folder.
  std::filesystem::current_path(old);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(wm.wmGetWidth(), 1280);
  wm.wmUnLoad();
}

// ---- without a window -------------------------------------------------------------

TEST(WmModule, EntryPointsAreSafeWithoutAWindow) {
  SettingsEnv clean;
  TempDir dir;
  Wm wm(stage_module(dir, "WM"));
  ASSERT_TRUE(wm.complete());
  // Before any wmPreInit there is no GL handler. wmUnLoad and wmDone must still return 0, even
  // twice.
  EXPECT_EQ(wm.wmGetGLHandler(), nullptr);
  EXPECT_EQ(wm.wmUnLoad(), 0);
  EXPECT_EQ(wm.wmDone(), 0);
  EXPECT_EQ(wm.wmDone(), 0);
  uint8_t* keys = wm.wmGetKeyTable();
  ASSERT_NE(keys, nullptr);
  // With no window, wmUpdate and wmSetTitle report 1 rather than crashing.
  EXPECT_EQ(wm.wmUpdate(), 1);
  EXPECT_EQ(wm.wmSetTitle("no window"), 1);
  ASSERT_EQ(wm.wmPreInit(), 0);
  // The key table pointer taken before wmPreInit must stay valid afterwards, so callers may keep
  // it, as the quick-tap test does.
  EXPECT_EQ(wm.wmGetKeyTable(), keys) << "the key table moves";
  EXPECT_EQ(wm.wmGetDepth() == 24 || wm.wmGetDepth() == 32, true);
  EXPECT_EQ(wm.wmGetFrequency(), 60);
  EXPECT_GT(wm.wmGetMemorySize(), 0);
  EXPECT_EQ(wm.wmDirectRendering(), 1);
  EXPECT_EQ(wm.wmExitRequest(), 0);
  EXPECT_EQ(wm.wmUnLoad(), 0);
  EXPECT_EQ(wm.wmUnLoad(), 0);
}

// A display that cannot be reached is reported, never swapped for SDL's
// offscreen driver behind the user's back (a capture would then run without
// its window), whether SDL's driver is named or left to the module.
TEST(WmModule, InitReportsAnUnreachableDisplay) {
  struct Case {
    const char* what;
    const char* sdl_driver;
    bool capture;
  };
  const Case cases[] = {
      {"SDL_VIDEODRIVER=x11, real time", "x11", false},
      {"driver left to the module, real time", nullptr, false},
      {"driver left to the module, capture mode", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir frames;
    ChildResult child = run_in_child([&] {
      SettingsEnv clean;
      // Display :987 is chosen as one with no X server, and WAYLAND_DISPLAY is unset so SDL has no
      // other display to reach.
      setenv("DISPLAY", ":987", 1);
      unsetenv("WAYLAND_DISPLAY");
      c.sdl_driver ? setenv("SDL_VIDEODRIVER", c.sdl_driver, 1) : unsetenv("SDL_VIDEODRIVER");
      // Capture mode steps the Base module's clock.
      std::optional<Module> base;
      if (c.capture) {
        // The capture folder is a fresh TempDir made in the parent for each case.
        setenv("NIGHTJAR_CAPTURE_DIR", frames.path.c_str(), 1);
        base.emplace(module_path("Base"), RTLD_LAZY | RTLD_GLOBAL);
      }
      Wm wm(module_path("WM"));
      if (base) wm.use_base(*base);
      if (!wm.complete() || wm.wmPreInit() != 0) return 10;
      int32_t status = wm.wmInit("never shown");
      wm.wmUnLoad();
      return status;
    });
    ASSERT_TRUE(child.exited) << "signal " << child.code;
    // wmInit must return 1 in all three cases, the module-chosen driver and capture mode included,
    // rather than succeed on some other driver.
    EXPECT_EQ(child.code, 1);
    EXPECT_NE(child.err.find("Video cannot be started"), std::string::npos) << child.err;
    EXPECT_EQ(child.err.find("XDG_RUNTIME_DIR"), std::string::npos) << child.err;
  }
}

struct MsgBoxCase {
  const char* what;
  const char* ci;
  const char* batch;
  const char* display;
};

TEST(WmModule, MsgBoxWritesToStderrAndNeverBlocksUnattended) {
  // The CI case uses the real display when there is one, so only the CI variable keeps a box from
  // being shown; the batch case sets ":0" for the same reason.
  const MsgBoxCase cases[] = {
      {"CI set", "true", nullptr, have_display() ? getenv("DISPLAY") : ":0"},
      {"batch setting", nullptr, "1", ":0"},
      {"no display", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult child = run_in_child(
        [&] {
          SettingsEnv clean;
          c.ci ? setenv("CI", c.ci, 1) : unsetenv("CI");
          c.batch ? setenv("NIGHTJAR_BATCH", c.batch, 1) : unsetenv("NIGHTJAR_BATCH");
          c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          Wm wm(module_path("WM"));
          if (!wm.complete()) return 10;
          // The text is kept exactly as written because it is compared byte for byte at the end.
          wm.MsgBox("Z lib not found. Please reintall.");
          // A null message prints an empty line, which is the second "\n" in the expected stderr.
          wm.MsgBox(nullptr);
          return 0;
        },
        10);
    // A box that waited for a user would keep the child from exiting, and that shows up here as a
    // signal.
    ASSERT_TRUE(child.exited) << "blocked or crashed: signal " << child.code;
    EXPECT_EQ(child.code, 0);
    EXPECT_EQ(child.err, "Z lib not found. Please reintall.\n\n");
  }
}

TEST(WmModule, SignalsRequestExitAndASecondOneEndsTheProcess) {
  for (int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo);
    ChildResult child = run_in_child([signo] {
      Wm wm(module_path("WM"));
      if (!wm.complete() || wm.wmPreInit() != 0) return 10;
      if (wm.wmExitRequest() != 0) return 11;
      // The first signal must only set the exit request; the handler then steps aside, so the
      // second raise ends the child with that signal and return 13 is never reached.
      raise(signo);
      if (wm.wmExitRequest() != 1) return 12;
      raise(signo);  // the default action now
      return 13;
    });
    EXPECT_FALSE(child.exited) << "exit code " << child.code;
    EXPECT_EQ(child.code, signo);
  }
}

TEST(WmModule, UnloadRestoresTheSignalHandlers) {
  ChildResult child = run_in_child([] {
    // SIGTERM is ignored before the module loads. If wmUnLoad put back the default action instead
    // of this one, the raise at the end would kill the child.
    signal(SIGTERM, SIG_IGN);
    Wm wm(module_path("WM"));
    if (!wm.complete() || wm.wmPreInit() != 0) return 10;
    wm.wmUnLoad();
    raise(SIGTERM);  // ignored again
    return wm.wmExitRequest() == 0 ? 0 : 11;
  });
  ASSERT_TRUE(child.exited) << "signal " << child.code;
  EXPECT_EQ(child.code, 0);
}

// ---- with a window ----------------------------------------------------------------

using GlClearColorFn = void (*)(float, float, float, float);
using GlClearFn = void (*)(uint32_t);
using GlReadPixelsFn = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
using GlGetIntegervFn = void (*)(uint32_t, int32_t*);
using GlGetStringFn = const unsigned char* (*)(uint32_t);
using DlGetProcFn = void* (*)(void*, const char*);

// These are the standard OpenGL enum values, defined locally because no GL header is included.
constexpr uint32_t GL_COLOR_BUFFER_BIT = 0x4000, GL_RGBA = 0x1908, GL_UNSIGNED_BYTE = 0x1401,
                   GL_DEPTH_BITS = 0x0D56, GL_VERSION = 0x1F02;

class WmWindow : public ::testing::Test {
 protected:
  // Order matters: Base is given to WM before wmPreInit, and wmPreInit runs before wmInit. The
  // title carries the pid so xdotool finds only this process's window.
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no X display";
    ASSERT_NE(base.handle, nullptr) << dlerror();
    ASSERT_TRUE(wm.complete()) << dlerror();
    wm.use_base(base);
    ASSERT_EQ(wm.wmPreInit(), 0);
    title = "nightjar module test " + std::to_string(getpid());
    ASSERT_EQ(wm.wmInit(title.c_str()), 0);
    wm.wmUpdate();
  }

  // TearDown runs even when SetUp skipped or failed, so wmUnLoad is called only when every entry
  // point resolved.
  void TearDown() override {
    if (wm.complete()) wm.wmUnLoad();
  }

  // GL functions are looked up through Base's dlGetProc on the library handle WM holds, and a
  // missing name comes back null, which the test checks before use.
  template <class Fn>
  Fn gl(const char* name) {
    auto get_proc = base.get<DlGetProcFn>("dlGetProc");
    return reinterpret_cast<Fn>(get_proc(wm.wmGetGLHandler(), name));
  }

  // Polls up to 50 times, 20 ms apart, calling wmUpdate each round so window events are processed.
  // The ^ and $ anchors stop "title" from matching "title renamed", and only the first id found is
  // returned.
  std::string window_id(const std::string& name) {
    std::string out;
    for (int attempt = 0; attempt < 50; ++attempt) {
      wm.wmUpdate();
      if (run_command("xdotool search --name '^" + name + "$' 2>/dev/null", &out) == 0 && !out.empty())
        return out.substr(0, out.find('\n'));
      sleep_ms(20);
    }
    return "";
  }

  // Updates until key entry `vk` reads `want` (or gives up).
  bool wait_for_key(int vk, uint8_t want) {
    // Only zero versus non-zero is compared, so any non-zero entry counts as a key held down. It
    // gives up after 100 rounds of 10 ms.
    for (int attempt = 0; attempt < 100; ++attempt) {
      wm.wmUpdate();
      if ((wm.wmGetKeyTable()[vk] != 0) == (want != 0)) return true;
      sleep_ms(10);
    }
    return false;
  }

  // Members are built in declaration order, so the clean settings and the 640 by 480, vsync 0
  // variables are in place before the modules load and SetUp calls wmPreInit.
  SettingsEnv clean;
  ScopedEnv width{"NIGHTJAR_WIDTH", "640"};
  ScopedEnv height{"NIGHTJAR_HEIGHT", "480"};
  ScopedEnv vsync{"NIGHTJAR_VSYNC", "0"};
  Module base{module_path("Base"), RTLD_LAZY | RTLD_GLOBAL};
  Wm wm{module_path("WM")};
  std::string title;
};

TEST_F(WmWindow, OpensTheWindowWithAWorkingGlContext) {
  EXPECT_FALSE(window_id(title).empty()) << "no window titled " << title;
  EXPECT_EQ(wm.wmGetWidth(), 640);
  EXPECT_EQ(wm.wmGetHeight(), 480);
  EXPECT_TRUE(wm.wmGetDepth() == 24 || wm.wmGetDepth() == 32) << wm.wmGetDepth();
  EXPECT_GT(wm.wmGetFrequency(), 0);

  auto glGetString = gl<GlGetStringFn>("glGetString");
  auto glClearColor = gl<GlClearColorFn>("glClearColor");
  auto glClear = gl<GlClearFn>("glClear");
  auto glReadPixels = gl<GlReadPixelsFn>("glReadPixels");
  auto glGetIntegerv = gl<GlGetIntegervFn>("glGetIntegerv");
  ASSERT_TRUE(glGetString && glClearColor && glClear && glReadPixels && glGetIntegerv);
  ASSERT_NE(glGetString(GL_VERSION), nullptr);

  int32_t depth_bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  EXPECT_GE(depth_bits, 16);

  // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153; the tolerance of 1 allows for rounding. The
  // pixel read at 320, 240 is the centre of the 640 by 480 window.
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  uint8_t px[4] = {};
  glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 102, 1);
  EXPECT_NEAR(px[2], 153, 1);
  // With a window open wmUpdate reports 0, against 1 when there is none.
  EXPECT_EQ(wm.wmUpdate(), 0);
}

TEST_F(WmWindow, SetTitleRenamesTheWindow) {
  const std::string renamed = title + " renamed";
  ASSERT_EQ(wm.wmSetTitle(renamed.c_str()), 0);
  EXPECT_FALSE(window_id(renamed).empty());
}

struct KeyCase {
  const char* xdotool_name;
  int vk;
};

TEST_F(WmWindow, KeysArriveAtTheirVirtualKeyCodes) {
  const std::string id = window_id(title);
  ASSERT_FALSE(id.empty());
  // --sync waits until the window really has focus, so the key events go to it.
  ASSERT_EQ(run_command("xdotool windowfocus --sync " + id), 0);
  // These are Windows virtual-key numbers: letters give their uppercase ASCII code whatever the
  // case typed ('a' gives 65, 'Z' gives 90), digits their ASCII code, F1 to F12 run from 112 to
  // 123, and each modifier has a single entry.
  const KeyCase cases[] = {{"Escape", 27}, {"a", 65},   {"Z", 90},     {"Return", 13}, {"space", 32},
                           {"7", 55},      {"F1", 112}, {"F12", 123},  {"Left", 37},   {"Down", 40},
                           {"BackSpace", 8}, {"Tab", 9}, {"shift", 16}, {"ctrl", 17},   {"alt", 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdotool_name);
    // Down and up are sent as separate commands, so the held state is seen before the release.
    ASSERT_EQ(run_command(std::string("xdotool keydown ") + c.xdotool_name), 0);
    EXPECT_TRUE(wait_for_key(c.vk, 1));
    ASSERT_EQ(run_command(std::string("xdotool keyup ") + c.xdotool_name), 0);
    EXPECT_TRUE(wait_for_key(c.vk, 0));
  }
}

// A press and release waiting together in the queue must show as down for one wmUpdate and be
// cleared by the next, so a tap shorter than a frame is not lost. The cached table pointer relies
// on the table never moving.
TEST_F(WmWindow, AQuickTapBetweenTwoFramesIsStillSeen) {
  const std::string id = window_id(title);
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(run_command("xdotool windowfocus --sync " + id), 0);
  uint8_t* keys = wm.wmGetKeyTable();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(run_command("xdotool key Escape"), 0);  // press and release
    sleep_ms(150);                                     // both wait in the queue
    wm.wmUpdate();
    EXPECT_NE(keys[27], 0) << "the tap was lost";
    wm.wmUpdate();
    EXPECT_EQ(keys[27], 0) << "the released key stuck";
  }
}

TEST_F(WmWindow, CloseAndQuitEventsRequestExit) {
  // RTLD_NOLOAD returns the SDL copy WM already loaded, without loading another, so the pushed
  // events land in the queue WM reads.
  Module sdl("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(sdl.handle, nullptr);
  auto push = sdl.get<int (*)(SDL_Event*)>("SDL_PushEvent");
  ASSERT_NE(push, nullptr);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "window close" : "quit");
    if (kind == 1) {
      // The second round reloads and reopens the window, because the check at 475 expects the
      // request from the first round to have been cleared.
      wm.wmUnLoad();
      ASSERT_EQ(wm.wmPreInit(), 0);
      ASSERT_EQ(wm.wmInit(title.c_str()), 0);
    }
    wm.wmUpdate();
    EXPECT_EQ(wm.wmExitRequest(), 0);
    SDL_Event event{};
    if (kind == 0) {
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      event.type = SDL_QUIT;
    }
    // SDL_PushEvent returns 1 when the event was queued, as opposed to filtered out or failed.
    ASSERT_EQ(push(&event), 1);
    wm.wmUpdate();
    EXPECT_EQ(wm.wmExitRequest(), 1);
  }
}

TEST_F(WmWindow, SigtermRequestsExitWithTheWindowOpen) {
  EXPECT_EQ(wm.wmExitRequest(), 0);
  // The handler installed by wmPreInit must still set the request once SDL and the window are
  // running.
  kill(getpid(), SIGTERM);
  wm.wmUpdate();
  EXPECT_EQ(wm.wmExitRequest(), 1);
}

TEST_F(WmWindow, EachPresentedFrameStepsTheBaseClock) {
  auto set_adjust = base.get<void (*)(int32_t)>("SetAdjust");
  auto reset = base.get<void (*)()>("ResetTimer");
  auto get_time = base.get<int32_t (*)()>("GetTime");
  ASSERT_TRUE(set_adjust && reset && get_time);
  // With an adjustment of 10000, five presented frames are expected to add up to 50 on Base's
  // clock, that is 10 per frame. The adjustment is set back to 0 afterwards.
  set_adjust(10000);
  reset();
  for (int frame = 0; frame < 5; ++frame) wm.wmUpdate();
  EXPECT_EQ(get_time(), 50);
  set_adjust(0);
}

}  // namespace

namespace {

// start, loop_start, loop_end and av_offset, as the program reads them back.
TEST(WmSettings, RehearsalSettingsStartAndLoop) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env;
    int start, loop_start, loop_end, av_offset;
    const char* says;  // on stderr, or nullptr for nothing
  };
  // Traced: a loop with no start sets start to the loop start (120000). A start after loop_end
  // (130000 > 125000) keeps the start and drops the loop. A half or backwards loop is dropped with
  // "No loop". In capture mode a start of 5000 is ignored without any message.
  const Case cases[] = {
      {"none", {}, 0, -1, -1, 0, nullptr},
      {"a start", {{"NIGHTJAR_START", "150000"}, {"NIGHTJAR_AV_OFFSET", "-40"}}, 150000, -1, -1, -40, nullptr},
      {"a loop starts at its start", {{"NIGHTJAR_LOOP_START", "120000"}, {"NIGHTJAR_LOOP_END", "125000"}}, 120000,
       120000, 125000, 0, nullptr},
      {"a start before the loop",
       {{"NIGHTJAR_START", "100000"}, {"NIGHTJAR_LOOP_START", "120000"}, {"NIGHTJAR_LOOP_END", "125000"}}, 100000,
       120000, 125000, 0, nullptr},
      {"half a loop", {{"NIGHTJAR_LOOP_END", "125000"}}, 0, -1, -1, 0, "No loop"},
      {"a loop backwards", {{"NIGHTJAR_LOOP_START", "125000"}, {"NIGHTJAR_LOOP_END", "120000"}}, 0, -1, -1, 0,
       "No loop"},
      {"a start past the loop",
       {{"NIGHTJAR_START", "130000"}, {"NIGHTJAR_LOOP_START", "120000"}, {"NIGHTJAR_LOOP_END", "125000"}}, 130000,
       -1, -1, 0, "No loop"},
      {"in capture mode they are the capture's", {{"NIGHTJAR_START", "5000"}, {"NIGHTJAR_CAPTURE_DIR", "shots"}}, 0,
       -1, -1, 0, nullptr},
  };
  TempDir dir;
  const std::string wm_path = stage_module(dir, "WM");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult child = run_in_child([&] {
      SettingsEnv clean;
      for (const auto& [name, value] : c.env) setenv(name, value, 1);
      Module base(module_path("Base"), RTLD_LAZY | RTLD_GLOBAL);  // capture mode needs its clock
      Wm wm(wm_path);
      wm.use_base(base);
      if (wm.wmPreInit() != 0) return 10;
      std::printf("%d %d %d %d\n", wm.wmGetStart(), wm.wmGetLoopStart(), wm.wmGetLoopEnd(), wm.wmGetAVOffset());
      std::fflush(stdout);
      wm.wmUnLoad();
      return 0;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0) << child.err;
    EXPECT_EQ(child.out, std::to_string(c.start) + " " + std::to_string(c.loop_start) + " " +
                             std::to_string(c.loop_end) + " " + std::to_string(c.av_offset) + "\n");
    if (c.says != nullptr)
      EXPECT_NE(child.err.find(c.says), std::string::npos) << child.err;
    else
      EXPECT_EQ(child.err, "");
  }
}

}  // namespace
