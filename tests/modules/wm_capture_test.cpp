// WM capture mode: settings, the stepped clock it sets up in the Base
// module, the frames and the manifest it writes, and how it ends a run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module_entry_points.h"
#include "module_test_support.h"
#include "png_read.h"

using namespace module_test;

namespace {

// The Base module as the program opens it, with its entry points.
struct BaseClock : nightjar_base::BASE_TABLE {
  Module module{module_path("Base"), RTLD_LAZY | RTLD_GLOBAL};

  BaseClock() { static_cast<nightjar_base::BASE_TABLE&>(*this) = base_entry_points(module); }
  bool complete() const { return GetTime && ResetTimer && StepTimer && dlGetProc; }
};

// The WM module, handed the clock of `base` as the program hands it Base's
// entry points; without `base` it has no clock.
struct CaptureWm : WmModule {
  explicit CaptureWm(const std::string& path, const BaseClock* base = nullptr) : WmModule(path) {
    if (base != nullptr && wmSetBase != nullptr) wmSetBase(base);
  }
};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- settings, without a window ---------------------------------------------

TEST(WmCaptureSettings, TheFolderSettingTurnsCaptureOnAndIsMadeBesideTheProgram) {
  BaseClock base;
  ASSERT_TRUE(base.complete()) << dlerror();
  TempDir dir;
  CaptureWm wm(stage_module(dir, "WM"), &base);
  ASSERT_TRUE(wm.complete());
  struct Case {
    const char* what;
    const char* file;
    EnvList env;
    const char* made;  // folder expected under dir, nullptr: no capture
  };
  const Case cases[] = {
      {"off by default", "", {}, nullptr},
      {"relative folder from the file, blanks trimmed", "capture_dir =   shots/run 1  # note\n", {}, "shots/run 1"},
      {"environment wins", "capture_dir = shots\n", {{"NIGHTJAR_CAPTURE_DIR", "other"}}, "other"},
      {"an empty environment value clears the file's", "capture_dir = shots2\n", {{"NIGHTJAR_CAPTURE_DIR", ""}},
       nullptr},
      {"absolute folder", "", {{"NIGHTJAR_CAPTURE_DIR", dir.file("abs/deep")}}, "abs/deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsEnv env(c.env);
    write_file(dir.file("nightjar.cfg"), c.file);
    ASSERT_EQ(wm.wmPreInit(), 0);
    EXPECT_EQ(wm.wmGetNoSound(), c.made != nullptr ? 1 : 0);
    if (c.made != nullptr) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file(c.made)));
    }
    EXPECT_EQ(wm.wmUnLoad(), 0);
    EXPECT_EQ(wm.wmGetNoSound(), 0) << "capture ends with the module";
  }
  EXPECT_FALSE(exists(dir.file("shots2")));
}

TEST(WmCaptureSettings, AFolderThatCannotBeMadeFailsPreInit) {
  BaseClock base;
  ASSERT_TRUE(base.complete());
  TempDir dir;
  write_file(dir.file("in-the-way"), "a file");
  ChildResult child = run_in_child([&] {
    SettingsEnv env({{"NIGHTJAR_CAPTURE_DIR", dir.file("in-the-way/shots")}});
    CaptureWm wm(module_path("WM"), &base);
    if (!wm.complete()) return 10;
    int32_t status = wm.wmPreInit();
    wm.wmUnLoad();
    return status;
  });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  EXPECT_NE(child.err.find(dir.file("in-the-way/shots")), std::string::npos) << child.err;
}

TEST(WmCaptureSettings, CaptureWithoutTheBaseClockFailsPreInit) {
  ChildResult child = run_in_child([] {
    // Base may well be loaded in this process: WM takes its clock only from
    // the hand-over (wmSetBase), never from what happens to be loaded.
    TempDir dir;
    SettingsEnv env({{"NIGHTJAR_CAPTURE_DIR", dir.file("shots")}});
    CaptureWm wm(module_path("WM"));
    if (!wm.complete()) return 10;
    int32_t status = wm.wmPreInit();
    wm.wmUnLoad();
    return status;
  });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 1);
  EXPECT_NE(child.err.find("Base"), std::string::npos) << child.err;
}

// ---- with a window ----------------------------------------------------------

using GlClearColorFn = void (*)(float, float, float, float);
using GlClearFn = void (*)(uint32_t);
using GlScissorFn = void (*)(int32_t, int32_t, int32_t, int32_t);
using GlCapFn = void (*)(uint32_t);
using GlIsEnabledFn = uint8_t (*)(uint32_t);
using GlGetIntegervFn = void (*)(uint32_t, int32_t*);
using GlReadPixelsFn = void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
using GlGetErrorFn = uint32_t (*)();

constexpr uint32_t GL_COLOR_BUFFER_BIT = 0x4000, GL_SCISSOR_TEST = 0x0C11, GL_SCISSOR_BOX = 0x0C10, GL_RGB = 0x1907,
                   GL_UNSIGNED_BYTE = 0x1401, GL_NO_ERROR = 0, GL_FRONT = 0x0404, GL_BACK = 0x0405;
constexpr int kWidth = 160, kHeight = 120, kBand = 8;

class WmCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(base.complete()) << dlerror();
    ASSERT_TRUE(wm.complete()) << dlerror();
  }

  void TearDown() override {
    if (wm.complete()) wm.wmUnLoad();
  }

  // Opens the window in capture mode into `shots` with these settings.
  void open(EnvList env) {
    env.emplace_back("NIGHTJAR_CAPTURE_DIR", shots);
    env.emplace_back("NIGHTJAR_WIDTH", std::to_string(kWidth));
    env.emplace_back("NIGHTJAR_HEIGHT", std::to_string(kHeight));
    settings = std::make_unique<SettingsEnv>(env);
    ASSERT_EQ(wm.wmPreInit(), 0);
    ASSERT_EQ(wm.wmInit("nightjar capture test"), 0);
    auto gl = [&](const char* name) { return base.dlGetProc(wm.wmGetGLHandler(), name); };
    clear_colour = reinterpret_cast<GlClearColorFn>(gl("glClearColor"));
    clear = reinterpret_cast<GlClearFn>(gl("glClear"));
    scissor = reinterpret_cast<GlScissorFn>(gl("glScissor"));
    enable = reinterpret_cast<GlCapFn>(gl("glEnable"));
    disable = reinterpret_cast<GlCapFn>(gl("glDisable"));
    is_enabled = reinterpret_cast<GlIsEnabledFn>(gl("glIsEnabled"));
    get_integerv = reinterpret_cast<GlGetIntegervFn>(gl("glGetIntegerv"));
    read_pixels = reinterpret_cast<GlReadPixelsFn>(gl("glReadPixels"));
    ASSERT_TRUE(clear_colour && clear && scissor && enable && disable && is_enabled && get_integerv && read_pixels);
  }

  // Draws a frame in `colour` with a white band along its top edge, and
  // presents it.
  void present(Rgb colour) {
    clear_colour(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    enable(GL_SCISSOR_TEST);
    scissor(0, kHeight - kBand, kWidth, kBand);
    clear_colour(1.0f, 1.0f, 1.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    disable(GL_SCISSOR_TEST);
    ASSERT_EQ(wm.wmUpdate(), 0);
  }

  // The program's two resets: at its timer start-up and at the music start.
  void start_up_reset() { base.ResetTimer(); }
  void music_start_reset() { base.ResetTimer(); }

  std::string shot(const std::string& name) const { return shots + "/" + name; }

  // The PNG is the frame drawn by present(colour), upright.
  void expect_frame(const std::string& name, Rgb colour) {
    SCOPED_TRACE(name);
    const Image px = load_png(shot(name));
    ASSERT_EQ(px.width, kWidth);
    ASSERT_EQ(px.height, kHeight);
    ASSERT_EQ(px.channels, 3);
    auto at = [&](int x, int y) { return px.at(x, y); };
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kBand - 1}}) {
      Rgb top = at(x, y);
      EXPECT_TRUE(top.r == 255 && top.g == 255 && top.b == 255) << "top band at " << x << "," << y;
    }
    for (auto [x, y] : {std::pair{0, kBand}, {kWidth / 2, kHeight / 2}, {kWidth - 1, kHeight - 1}}) {
      Rgb got = at(x, y);
      EXPECT_NEAR(got.r, colour.r, 1) << x << "," << y;
      EXPECT_NEAR(got.g, colour.g, 1) << x << "," << y;
      EXPECT_NEAR(got.b, colour.b, 1) << x << "," << y;
    }
  }

  static Rgb colour_of(int i) { return Rgb{(i * 40 + 20) % 256, (i * 90 + 10) % 256, 200 - i * 15}; }

  TempDir dir;
  std::string shots = dir.file("shots");
  BaseClock base;
  CaptureWm wm{module_path("WM"), &base};
  std::unique_ptr<SettingsEnv> settings;
  GlClearColorFn clear_colour = nullptr;
  GlClearFn clear = nullptr;
  GlScissorFn scissor = nullptr;
  GlCapFn enable = nullptr, disable = nullptr;
  GlIsEnabledFn is_enabled = nullptr;
  GlGetIntegervFn get_integerv = nullptr;
  GlReadPixelsFn read_pixels = nullptr;
};

TEST_F(WmCapture, ClockStepsExactlyOneFramePerPresentFromTheStartTime) {
  open({{"NIGHTJAR_CAPTURE_FPS", "30"}, {"NIGHTJAR_CAPTURE_START", "118200"}, {"NIGHTJAR_CAPTURE_CATCHUP", "0"}});
  EXPECT_EQ(wm.wmGetNoSound(), 1);
  start_up_reset();
  EXPECT_EQ(base.GetTime(), 118200);
  present({0, 0, 0});
  present({0, 0, 0});
  EXPECT_EQ(base.GetTime(), 118266);
  music_start_reset();
  for (int k = 0; k <= 100; ++k) {
    ASSERT_EQ(base.GetTime(), 118200 + k * 1000 / 30) << "after " << k << " frames";
    base.GetTime();  // reading the clock does not move it
    wm.wmUpdate();
  }
  wm.wmUnLoad();
  base.ResetTimer();
  EXPECT_LT(base.GetTime(), 100) << "the wall clock from 0 again after unload";
  base.StepTimer();
  EXPECT_LT(base.GetTime(), 100);
}

TEST_F(WmCapture, CatchUpRunsTheClockFromZeroAndWritesFromTheFirstFrameAtTheStart) {
  // At 30 fps frame k shows floor(k * 1000 / 30) ms: 250 ms lies between
  // frame 7 (233 ms) and frame 8 (266 ms).
  open({{"NIGHTJAR_CAPTURE_FPS", "30"}, {"NIGHTJAR_CAPTURE_START", "250"}});
  start_up_reset();
  EXPECT_EQ(base.GetTime(), 0);
  present({0, 0, 0});
  music_start_reset();
  ASSERT_EQ(base.GetTime(), 0);
  present(colour_of(0));  // drawn in full: the catch-up shows only from here on
  for (int k = 1; k <= 7; ++k) {
    clear_colour(1.0f, 0.0f, 1.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    uint8_t centre[3] = {};
    read_pixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, centre);
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 0 && centre[2] == 255) << "catch-up frame " << k << " filled pixels";
    ASSERT_EQ(wm.wmUpdate(), 0);
  }
  EXPECT_EQ(base.GetTime(), 266);
  // The scissor state as present() left it before the catch-up.
  EXPECT_EQ(is_enabled(GL_SCISSOR_TEST), 0);
  int32_t box[4] = {};
  get_integerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<int32_t>(box, box + 4), (std::vector<int32_t>{0, kHeight - kBand, kWidth, kBand}));
  for (int i = 0; i < 2; ++i) present(colour_of(i));
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{"capture.txt", "frame_000000.png", "frame_000001.png"}));
  expect_frame("frame_000000.png", colour_of(0));
  expect_frame("frame_000001.png", colour_of(1));
  const std::string manifest = read_file(shot("capture.txt"));
  EXPECT_NE(manifest.find("start = 250\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("catchup = 1\nfirst = 266.666\n"), std::string::npos) << manifest;
}

TEST_F(WmCapture, TimelineFramesAreWrittenUprightInTheirColoursWithAManifest) {
  open({{"NIGHTJAR_CAPTURE_FPS", "25"}, {"NIGHTJAR_CAPTURE_START", "1000"}, {"NIGHTJAR_CAPTURE_CATCHUP", "0"}});
  start_up_reset();
  present({255, 0, 0});  // loading frames: not kept by default
  present({0, 255, 0});
  music_start_reset();
  for (int i = 0; i < 4; ++i) present(colour_of(i));
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{"capture.txt", "frame_000000.png", "frame_000001.png",
                                                       "frame_000002.png", "frame_000003.png"}));
  for (int i = 0; i < 4; ++i) expect_frame("frame_00000" + std::to_string(i) + ".png", colour_of(i));
  EXPECT_EQ(read_file(shot("capture.txt")),
            "fps = 25\nevery = 1\nstart = 1000\nend = none\nwidth = 160\nheight = 120\nframes = 4\nloading = 0\n"
            "catchup = 0\nfirst = 1000\n");
  EXPECT_EQ(wm.wmExitRequest(), 0);
}

TEST_F(WmCapture, EveryNthFrameKeepsItsIndexAndLoadingFramesAreNumberedApart) {
  open({{"NIGHTJAR_CAPTURE_EVERY", "3"}, {"NIGHTJAR_CAPTURE_LOADING", "1"}});
  present({9, 9, 9});  // before any reset: loading too
  start_up_reset();
  present({10, 20, 30});
  present({40, 50, 60});
  music_start_reset();
  for (int i = 0; i < 8; ++i) present(colour_of(i));
  EXPECT_EQ(names_in(shots),
            (std::vector<std::string>{"capture.txt", "frame_000000.png", "frame_000003.png", "frame_000006.png",
                                      "loading_000000.png", "loading_000001.png", "loading_000002.png"}));
  expect_frame("loading_000000.png", {9, 9, 9});
  expect_frame("loading_000002.png", {40, 50, 60});
  expect_frame("frame_000000.png", colour_of(0));
  expect_frame("frame_000003.png", colour_of(3));
  expect_frame("frame_000006.png", colour_of(6));
  const std::string manifest = read_file(shot("capture.txt"));
  EXPECT_NE(manifest.find("every = 3\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("frames = 3\nloading = 3\n"), std::string::npos) << manifest;
}

TEST_F(WmCapture, TheFirstFrameAtTheEndTimeIsNotWrittenAndRequestsExit) {
  open({{"NIGHTJAR_CAPTURE_FPS", "10"},
        {"NIGHTJAR_CAPTURE_START", "2000"},
        {"NIGHTJAR_CAPTURE_END", "2300"},
        {"NIGHTJAR_CAPTURE_CATCHUP", "0"}});
  start_up_reset();
  present({0, 0, 0});
  music_start_reset();
  for (int i = 0; i < 3; ++i) {  // at 2000, 2100, 2200 ms
    present(colour_of(i));
    EXPECT_EQ(wm.wmExitRequest(), 0) << "frame " << i;
  }
  EXPECT_EQ(base.GetTime(), 2300);
  present(colour_of(3));
  EXPECT_EQ(wm.wmExitRequest(), 1);
  present(colour_of(4));  // a program that draws on is not captured
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{"capture.txt", "frame_000000.png", "frame_000001.png",
                                                       "frame_000002.png"}));
  EXPECT_EQ(read_file(shot("capture.txt")),
            "fps = 10\nevery = 1\nstart = 2000\nend = 2300\nwidth = 160\nheight = 120\nframes = 3\nloading = 0\n"
            "catchup = 0\nfirst = 2000\n");
}

TEST_F(WmCapture, AFrameThatCannotBeWrittenStopsTheRunWithTheReason) {
  open({});
  std::filesystem::create_directories(shot("frame_000001.png"));  // a folder in the way
  start_up_reset();
  music_start_reset();
  testing::internal::CaptureStderr();
  present(colour_of(0));
  present(colour_of(1));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(wm.wmExitRequest(), 1);
  EXPECT_NE(err.find(shot("frame_000001.png")), std::string::npos) << err;
  const std::string manifest = read_file(shot("capture.txt"));
  EXPECT_NE(manifest.find("frames = 1\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("error = " + shot("frame_000001.png")), std::string::npos) << manifest;
}

// A single-buffered surface draws into the front buffer, where GL_BACK
// cannot be read: a frame comes from the buffer the program draws into. A
// double-buffered window drawn into its front shows the same on any display.
TEST_F(WmCapture, FramesAreReadFromTheBufferTheProgramDrawsInto) {
  open({});
  auto draw_buffer = reinterpret_cast<GlCapFn>(base.dlGetProc(wm.wmGetGLHandler(), "glDrawBuffer"));
  auto get_error = reinterpret_cast<GlGetErrorFn>(base.dlGetProc(wm.wmGetGLHandler(), "glGetError"));
  ASSERT_TRUE(draw_buffer && get_error);
  start_up_reset();
  music_start_reset();
  clear_colour(0.0f, 0.0f, 0.0f, 1.0f);
  clear(GL_COLOR_BUFFER_BIT);  // the back buffer black
  draw_buffer(GL_FRONT);
  present(colour_of(1));
  draw_buffer(GL_BACK);
  EXPECT_EQ(get_error(), GL_NO_ERROR);
  expect_frame("frame_000000.png", colour_of(1));
}

// ---- without a display -------------------------------------------------------

// Runs `body` in a child without DISPLAY or WAYLAND_DISPLAY, with the
// settings `env`, a Base clock and the WM module loaded.
ChildResult without_display(const EnvList& env, const std::function<int(BaseClock&, CaptureWm&)>& body) {
  return run_in_child(
      [&] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        SettingsEnv settings(env);
        BaseClock base;
        CaptureWm wm(module_path("WM"), &base);
        if (!base.complete() || !wm.complete()) return 10;
        const int status = body(base, wm);
        wm.wmUnLoad();
        return status;
      },
      60);
}

TEST(WmOffscreen, ACaptureWithoutADisplayRendersOffscreenAndSaysNothing) {
  TempDir dir;
  ChildResult child = without_display(
      {{"NIGHTJAR_CAPTURE_DIR", dir.file("shots")}, {"NIGHTJAR_WIDTH", "64"}, {"NIGHTJAR_HEIGHT", "48"}},
      [](BaseClock& base, CaptureWm& wm) {
        if (wm.wmPreInit() != 0) return 11;
        if (wm.wmInit("offscreen") != 0) return 12;
        auto clear_colour = reinterpret_cast<GlClearColorFn>(base.dlGetProc(wm.wmGetGLHandler(), "glClearColor"));
        auto clear = reinterpret_cast<GlClearFn>(base.dlGetProc(wm.wmGetGLHandler(), "glClear"));
        auto get_error = reinterpret_cast<GlGetErrorFn>(base.dlGetProc(wm.wmGetGLHandler(), "glGetError"));
        if (clear_colour == nullptr || clear == nullptr || get_error == nullptr) return 13;
        base.ResetTimer();
        base.ResetTimer();
        clear_colour(0.0f, 1.0f, 0.0f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT);
        if (wm.wmUpdate() != 0) return 14;
        // The surface may be single-buffered: reading the frame must not
        // leave an error behind in the program's context.
        return get_error() == GL_NO_ERROR ? 0 : 15;
      });
  ASSERT_TRUE(child.exited) << "signal " << child.code;
  EXPECT_EQ(child.code, 0) << "15: a GL error after wmUpdate\n" << child.err;
  EXPECT_EQ(child.err, "") << "no warnings on the way";
  const Image frame = load_png(dir.file("shots/frame_000000.png"));
  ASSERT_EQ(frame.width, 64);
  ASSERT_EQ(frame.height, 48);
  EXPECT_EQ(frame.at(32, 24), (Rgb{0, 255, 0}));
}

TEST(WmOffscreen, PlayingInRealTimeNeedsAWindowAndSaysSo) {
  struct Case {
    const char* what;
    EnvList env;
    const char* says;
  };
  const Case cases[] = {
      {"no display", {}, "No display to play on"},
      {"offscreen asked for outside capture mode", {{"NIGHTJAR_OFFSCREEN", "1"}}, "offscreen = 1 needs capture mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult child = without_display(c.env, [](BaseClock&, CaptureWm& wm) {
      if (wm.wmPreInit() != 0) return 11;
      return wm.wmInit("never shown");
    });
    ASSERT_TRUE(child.exited) << "signal " << child.code;
    EXPECT_EQ(child.code, 1);
    EXPECT_NE(child.err.find(c.says), std::string::npos) << child.err;
  }
}

}  // namespace
