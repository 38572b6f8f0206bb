// Base module: name mapping, symbol look-up, log writer and clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "module_entry_points.h"
#include "module_test_support.h"

using namespace module_test;

namespace {

// One loaded Base module with its entry points. `fresh` loads a private
// copy, so that log and clock state start from scratch.
struct Base : nightjar_base::BASE_TABLE {
  // Declared before module, so it is destroyed after it: the staged copy is unloaded before its
  // directory is removed.
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<Module> module;

  // The shared case loads the installed module globally. The fresh case loads a staged copy at
  // another path with RTLD_LOCAL, so its log and clock state are its own and start from scratch.
  explicit Base(bool fresh) {
    std::string path = module_path("Base");
    int flags = RTLD_LAZY | RTLD_GLOBAL;
    if (fresh) {
      dir = std::make_unique<TempDir>();
      path = stage_module(*dir, "Base");
      flags = RTLD_LAZY | RTLD_LOCAL;
    }
    module = std::make_unique<Module>(path, flags);
    // Copies the looked-up entry points into the table base, so base.dlOpen and the rest call
    // straight into the module.
    static_cast<nightjar_base::BASE_TABLE&>(*this) = base_entry_points(*module);
  }

  bool complete() const { return module_test::complete(*this); }
};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class BaseModule : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base.complete()) << dlerror(); }
  Base base{false};
  // Unsets NIGHTJAR_LIBS for the test, so an override in the environment that runs the tests
  // cannot redirect the name mapping.
  ScopedEnv no_overrides{"NIGHTJAR_LIBS", nullptr};
};

class BaseFresh : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base.complete()) << dlerror(); }
  Base base{true};
  TempDir tmp;
};

// ---- loader ---------------------------------------------------------------

struct NameCase {
  const char* name;
  const char* symbol;  // nullptr: dlOpen must fail
};

// Short names map to the program's modules and to zlib and OpenAL, and a full soname is passed
// through. Unknown, unmapped and empty names give null. Each handle that opens is checked by
// resolving a symbol it must export and by dlClose returning 0.
TEST_F(BaseModule, DlOpenMapsNamesToLibraries) {
  const NameCase cases[] = {
      {"WM", "wmPreInit"},          {"TL", "txLoad"},
      {"z", "compress2"},           {"OpenAL32", "alcOpenDevice"},
      {"libGLU.so.1", "gluPerspective"}, {"no-such-library", nullptr},
      {"Vorbis-missing", nullptr},  {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* handle = base.dlOpen(c.name);
    if (c.symbol == nullptr) {
      EXPECT_EQ(handle, nullptr);
      continue;
    }
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(base.dlGetProc(handle, c.symbol), nullptr);
    EXPECT_EQ(base.dlClose(handle), 0);
  }
  EXPECT_EQ(base.dlOpen(nullptr), nullptr);
}

TEST_F(BaseModule, ModulesAreFoundBesideBaseNotInWorkingDirectory) {
  TempDir elsewhere;
  std::string old = std::filesystem::current_path();
  // The working directory is an empty folder, so WM can only be found beside Base. It is restored
  // before the ASSERT, so a failure cannot leave it changed.
  std::filesystem::current_path(elsewhere.path);
  void* wm = base.dlOpen("WM");
  std::filesystem::current_path(old);
  ASSERT_NE(wm, nullptr);
  base.dlClose(wm);
}

struct OverrideCase {
  const char* libs;
  const char* name;
  const char* symbol;  // nullptr: refused
};

// The file the system loader opens for a library name on this platform
// (its own architecture's folder).
std::string loaded_file(const char* library, const char* symbol) {
  // Asks dladdr which file holds the symbol, which gives the path the system loader chose. Returns
  // an empty string when the symbol or dladdr fails.
  Module lib(library, RTLD_NOW | RTLD_LOCAL);
  Dl_info info{};
  if (lib.symbol(symbol) == nullptr || dladdr(lib.symbol(symbol), &info) == 0) return "";
  return info.dli_fname != nullptr ? info.dli_fname : "";
}

TEST_F(BaseModule, NightjarLibsOverridesTheMapping) {
  const std::string wm_file = module_path("WM");
  const std::string tl_as_wm = "TL=" + wm_file;
  const std::string zlib_file = loaded_file("libz.so.1", "compress2");
  // Only an absolute path shows the override loading by path rather than by name.
  ASSERT_TRUE(zlib_file.starts_with("/")) << zlib_file;
  const std::string zlib_by_path = "other=x;;broken;z=" + zlib_file;
  // An empty value or a file that does not exist refuses the name. Entries are split at ';', and
  // empty or malformed entries are skipped. Mapping TL to WM's file yields WM's symbols.
  const OverrideCase cases[] = {
      {"z=", "z", nullptr},
      {"OpenAL32=", "OpenAL32", nullptr},
      {"libGLU.so.1=", "libGLU.so.1", nullptr},
      {"WM=/nonexistent/WM.so", "WM", nullptr},
      {"z=libz.so.1", "z", "compress2"},
      {zlib_by_path.c_str(), "z", "compress2"},
      {tl_as_wm.c_str(), "TL", "wmPreInit"},
      {"z=", "OpenAL32", "alcOpenDevice"},   // only the listed name changes
      {"Z=", "z", "compress2"},              // names compare exactly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.libs) + " / " + c.name);
    ScopedEnv libs("NIGHTJAR_LIBS", c.libs);
    void* handle = base.dlOpen(c.name);
    if (c.symbol == nullptr) {
      EXPECT_EQ(handle, nullptr);
      continue;
    }
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(base.dlGetProc(handle, c.symbol), nullptr);
    base.dlClose(handle);
  }
}

// dlsym finds glClear. The extension is only found through GL's own look-up. An unknown name still
// gives null, even when it begins with "gl", and so does a null handle or a null name.
TEST_F(BaseModule, DlGetProcUsesTheGlLookupForGlNamesOnly) {
  Module gl("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(gl.handle, nullptr);
  EXPECT_NE(base.dlGetProc(gl.handle, "glClear"), nullptr);
  // Not an exported symbol: only the GL library's own look-up finds it.
  const char* extension = "glBlendEquationSeparateATI";
  ASSERT_EQ(dlsym(gl.handle, extension), nullptr);
  EXPECT_NE(base.dlGetProc(gl.handle, extension), nullptr);
  EXPECT_EQ(base.dlGetProc(gl.handle, "gluPerspectiveMissing"), nullptr);
  EXPECT_EQ(base.dlGetProc(gl.handle, "notAnEntryPoint"), nullptr);
  EXPECT_EQ(base.dlGetProc(nullptr, "glClear"), nullptr);
  EXPECT_EQ(base.dlGetProc(gl.handle, nullptr), nullptr);
}

TEST_F(BaseModule, DlGetProcFindsTheTimerOnBasesOwnHandle) {
  // Looking up on Base's own handle gives the very GetTime pointer held in the table.
  EXPECT_EQ(base.dlGetProc(base.module->handle, "GetTime"), reinterpret_cast<void*>(base.GetTime));
  EXPECT_EQ(base.dlGetProc(base.module->handle, "NoSuchEntry"), nullptr);
}

TEST_F(BaseModule, DlCloseReportsFailureForNull) { EXPECT_NE(base.dlClose(nullptr), 0); }

// ---- log ------------------------------------------------------------------

TEST_F(BaseFresh, LogLinesAreAppendedAndFlushedAtOnce) {
  // Lines written before dbgInit are dropped, and dbgInit appends to the existing file. The file
  // is read right after each call, so every line is already flushed. Both "" and nullptr write an
  // empty line.
  const std::string log = tmp.file("debug.log");
  write_file(log, "earlier\n");
  base.dbgLog("before init is dropped");
  base.dbgInit(log.c_str(), 0);
  base.dbgLog("[init] first");
  EXPECT_EQ(read_file(log), "earlier\n[init] first\n");
  base.dbgLog("");
  base.dbgLog(nullptr);
  base.dbgLog("[main] last");
  EXPECT_EQ(read_file(log), "earlier\n[init] first\n\n\n[main] last\n");
}

TEST_F(BaseFresh, ConsoleFlagCopiesLinesToStdoutAndSurvivesAHardExit) {
  const std::string log = tmp.file("debug.log");
  // _exit skips stdio's flush at exit. Lines appear in the file, and with console 1 on stdout,
  // only because dbgLog wrote them out at once.
  for (int console : {0, 1}) {
    SCOPED_TRACE(console);
    write_file(log, "");
    ChildResult child = run_in_child([&] {
      base.dbgInit(log.c_str(), console);
      base.dbgLog("[timer] done.");
      base.dbgLog("[main] play demo ...");
      _exit(7);  // no stdio flush at exit: every line must already be out
      return 0;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.code, 7);
    EXPECT_EQ(read_file(log), "[timer] done.\n[main] play demo ...\n");
    EXPECT_EQ(child.out, console == 1 ? "[timer] done.\n[main] play demo ...\n" : "");
  }
}

// A log file that cannot be opened is reported on stderr with its path. Console copies still go to
// stdout.
TEST_F(BaseFresh, UnwritableLogFileDoesNotStopConsoleOutput) {
  ChildResult child = run_in_child([&] {
    base.dbgInit("/nonexistent-dir/debug.log", 1);
    base.dbgLog("still shown");
    return 0;
  });
  ASSERT_TRUE(child.exited);
  EXPECT_EQ(child.code, 0);
  EXPECT_EQ(child.out, "still shown\n");
  EXPECT_NE(child.err.find("/nonexistent-dir/debug.log"), std::string::npos);
}

// ---- clock ----------------------------------------------------------------

TEST_F(BaseFresh, WallClockCountsMillisecondsFromReset) {
  // Right after a reset the clock reads 0 to 19 ms, and after a 60 ms sleep at least 60. Twenty
  // thousand reads never go backwards, and a second reset brings the reading back below the
  // earlier one.
  base.ResetTimer();
  int32_t start = base.GetTime();
  EXPECT_GE(start, 0);
  EXPECT_LT(start, 20);
  sleep_ms(60);
  int32_t later = base.GetTime();
  EXPECT_GE(later, 60);
  EXPECT_LT(later, 2000);
  int32_t previous = later;
  for (int i = 0; i < 20000; ++i) {
    int32_t now = base.GetTime();
    ASSERT_GE(now, previous);
    previous = now;
  }
  base.ResetTimer();
  EXPECT_LT(base.GetTime(), later);
  EXPECT_GE(base.GetTime(), 0);
}

// Without a step size set, steps leave the wall clock alone: 1000 of them still read under 50 ms.
TEST_F(BaseFresh, StepTimerDoesNothingOnTheWallClock) {
  base.ResetTimer();
  for (int i = 0; i < 1000; ++i) base.StepTimer();
  EXPECT_LT(base.GetTime(), 50);
}

// The clock counts microseconds per step and reads whole milliseconds, truncated. One step of
// 16667 µs reads 16, three read 50 (50001 µs), and sixty read 1000 (1000020 µs).
TEST_F(BaseFresh, SteppedClockAdvancesExactlyPerStep) {
  base.SetAdjust(16667);  // a 60 Hz capture
  base.ResetTimer();
  EXPECT_EQ(base.GetTime(), 0);
  sleep_ms(30);
  EXPECT_EQ(base.GetTime(), 0) << "the stepped clock stands still between steps";
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 16);
  base.StepTimer();
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 50);  // 50001 us
  for (int i = 3; i < 60; ++i) base.StepTimer();
  EXPECT_EQ(base.GetTime(), 1000);  // 1000020 us
  base.ResetTimer();
  EXPECT_EQ(base.GetTime(), 0);
  base.SetAdjust(-5);  // ignored: still stepped by 16667
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 16);
}

// Each switch keeps the current reading. After 40 steps of 1000 µs, the wall clock carries on from
// 40 ms. SetAdjust(2000) freezes the wall reading, and then each step adds 2 ms.
TEST_F(BaseFresh, SwitchingModesKeepsTheReading) {
  base.SetAdjust(1000);
  base.ResetTimer();
  for (int i = 0; i < 40; ++i) base.StepTimer();
  ASSERT_EQ(base.GetTime(), 40);
  base.SetAdjust(0);
  int32_t wall = base.GetTime();
  EXPECT_GE(wall, 40);
  EXPECT_LT(wall, 60);
  sleep_ms(30);
  EXPECT_GE(base.GetTime(), 70);
  base.SetAdjust(2000);
  int32_t frozen = base.GetTime();
  EXPECT_GE(frozen, 70);
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), frozen + 2);
}

// PauseTimer toggles. The reading stays frozen while paused, and after resuming the 150 paused ms
// are left out.
TEST_F(BaseFresh, PauseTogglesAndPausedTimeDoesNotCount) {
  base.ResetTimer();
  sleep_ms(20);
  base.PauseTimer();
  int32_t frozen = base.GetTime();
  EXPECT_GE(frozen, 20);
  sleep_ms(150);
  EXPECT_EQ(base.GetTime(), frozen);
  base.PauseTimer();
  sleep_ms(30);
  int32_t resumed = base.GetTime();
  EXPECT_GE(resumed, frozen + 30);
  EXPECT_LT(resumed, frozen + 150) << "the paused 150 ms were counted";
}

// While paused, steps are ignored. A reset while paused reads 0 and stays paused, until the next
// PauseTimer resumes it and a step adds 1 ms.
TEST_F(BaseFresh, PausedSteppedClockIgnoresSteps) {
  base.SetAdjust(1000);
  base.ResetTimer();
  base.StepTimer();
  base.PauseTimer();
  base.StepTimer();
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 1);
  base.ResetTimer();
  EXPECT_EQ(base.GetTime(), 0) << "reset while paused reads 0";
  base.PauseTimer();
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 1);
}

struct RateCase {
  int32_t fps;
  int32_t start_ms;
};

// SetStepRate steps exactly 1/fps seconds. The reading after k steps is start + floor(k * 1000 /
// fps): at 7 fps one step reads 142, and at 30 fps three steps read 100.
TEST_F(BaseFresh, SteppedRateReadsStartPlusWholeMillisecondsOfExactFrames) {
  const RateCase cases[] = {{30, 0}, {60, 0}, {24, 1500}, {7, 0}, {1000, 0}, {29, 118200}, {1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps from " + std::to_string(c.start_ms));
    base.SetStepRate(c.fps);
    base.SetResetTime(c.start_ms);
    base.ResetTimer();
    // 20000 frames: a step rounded to whole microseconds would have drifted
    // by several milliseconds at 30, 60 or 7 fps.
    for (int64_t k = 0; k <= 20000; ++k) {
      const int64_t want = c.start_ms + k * 1000 / c.fps;
      ASSERT_EQ(base.GetTime(), want) << "after " << k << " steps";
      base.StepTimer();
    }
  }
  base.SetStepRate(30);
  base.SetResetTime(0);
  base.ResetTimer();
  base.StepTimer();
  base.SetStepRate(-30);  // ignored: still 1/30 s a step
  base.StepTimer();
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 100);
  // Zero returns to the wall clock, which starts from the stepped reading of 100.
  base.SetStepRate(0);  // the wall clock, from the same reading
  sleep_ms(30);
  EXPECT_GE(base.GetTime(), 130);
}

// Two 1500 µs steps make 3000 µs. Rate 3 then adds 333333 µs per step, giving 336333 µs, which
// reads 336. SetAdjust(1000) goes back to microsecond steps from there: 337333 µs, which reads
// 337.
TEST_F(BaseFresh, SwitchingFromMicrosecondStepsToARateKeepsTheReading) {
  base.SetAdjust(1500);
  base.ResetTimer();
  base.StepTimer();
  base.StepTimer();  // 3000 us
  base.SetStepRate(3);
  EXPECT_EQ(base.GetTime(), 3);
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 336);  // 3000 + 333333 us
  base.SetAdjust(1000);
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 337);
}

// Every ResetTimer is counted, paused or not, so four resets leave the count at 4. The reset time
// applies only at the next reset, and a negative one leaves 161900 in place. A reset while paused
// reads the reset time and stays paused until PauseTimer toggles it back.
TEST_F(BaseFresh, ResetTimerStartsAtTheResetTimeAndIsCounted) {
  EXPECT_EQ(base.GetResetCount(), 0);
  base.ResetTimer();
  EXPECT_EQ(base.GetResetCount(), 1);
  EXPECT_LT(base.GetTime(), 20) << "reset time 0 by default";

  base.SetResetTime(161900);
  EXPECT_LT(base.GetTime(), 1000) << "takes effect at the next reset only";
  base.ResetTimer();
  int32_t wall = base.GetTime();
  EXPECT_GE(wall, 161900);
  EXPECT_LT(wall, 161920);
  EXPECT_EQ(base.GetResetCount(), 2);

  base.SetAdjust(1000);
  base.SetResetTime(-1);  // ignored
  base.ResetTimer();
  EXPECT_EQ(base.GetTime(), 161900);
  base.PauseTimer();
  base.SetResetTime(2000);
  base.ResetTimer();
  EXPECT_EQ(base.GetTime(), 2000) << "reset while paused reads the reset time";
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 2000);
  base.PauseTimer();
  base.StepTimer();
  EXPECT_EQ(base.GetTime(), 2001);
  EXPECT_EQ(base.GetResetCount(), 4);
}

}  // namespace

// SetLoop and ShiftTimer, looked up apart: the clock that start, loop_start
// and loop_end use, and that the music player keeps on what is heard.
TEST_F(BaseFresh, ALoopFoldsReadingsBackIntoItAndShiftMovesTheReading) {
  // Fetched by name from the module, because the table carries neither. The ASSERT stops the test
  // if either name is not found.
  auto SetLoop = base.module->get<void (*)(int32_t, int32_t)>("SetLoop");
  auto ShiftTimer = base.module->get<void (*)(int32_t)>("ShiftTimer");
  ASSERT_TRUE(SetLoop && ShiftTimer);
  base.SetAdjust(100000);  // 100 ms a step
  base.SetResetTime(900);
  SetLoop(1000, 1500);
  base.ResetTimer();
  std::vector<int32_t> readings;
  for (int i = 0; i < 14; ++i) {
    readings.push_back(base.GetTime());
    base.StepTimer();
  }
  // With 100 ms steps from 900: a reading that reaches the loop end 1500 becomes the loop start
  // 1000. So 1400 is followed by 1000, and the end itself is never read.
  EXPECT_EQ(readings, (std::vector<int32_t>{900, 1000, 1100, 1200, 1300, 1400, 1000, 1100, 1200, 1300, 1400, 1000,
                                            1100, 1200}));
  // After fourteen steps the reading is 1300, and 1300 - 250 gives 1050. Shifting by 500 ms gives
  // 1550, past the end, which folds back by the loop's 500 ms to 1050.
  ShiftTimer(-250000);  // from 1300 back by 250 ms
  EXPECT_EQ(base.GetTime(), 1050);
  ShiftTimer(500000);  // past the end: folded back
  EXPECT_EQ(base.GetTime(), 1050);
  // A start not below the end, a negative start, or 0..0 sets no loop. Twenty steps of 100 ms from
  // 900 then read 2900.
  for (auto [start, end] : {std::pair{1500, 1000}, {-1, 1000}, {0, 0}}) {
    SetLoop(start, end);  // no loop
    base.ResetTimer();
    for (int i = 0; i < 20; ++i) base.StepTimer();
    EXPECT_EQ(base.GetTime(), 2900) << start << ".." << end;
  }
}

// A shift moves the reading by exactly its microseconds, as from then on: a
// stepped clock keeps the fraction of a microsecond its counted steps carry,
// so a music player shifting it at every frame never makes it drift.
TEST_F(BaseFresh, ShiftingASteppedClockKeepsItOnItsExactFrames) {
  auto ShiftTimer = base.module->get<void (*)(int32_t)>("ShiftTimer");
  ASSERT_TRUE(ShiftTimer);
  for (int32_t fps : {30, 7}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    base.SetStepRate(fps);
    base.ResetTimer();
    // ShiftTimer(0) after every step must leave the reading on floor(k * 1000 / fps). The shift
    // keeps the fraction of a microsecond the counted steps carry.
    for (int64_t k = 1; k <= 3000; ++k) {
      base.StepTimer();
      ShiftTimer(0);
      ASSERT_EQ(base.GetTime(), k * 1000 / fps) << "after " << k << " steps";
    }
  }
  base.SetStepRate(30);
  base.ResetTimer();
  base.StepTimer();
  // Shifting 66666.67 µs by 1000 gives 67666.67, which reads 67. One more step gives 101000 µs.
  // The -2000 shift and a further step give 132333.33 µs, which reads 132.
  base.StepTimer();  // 66666.67 us
  ShiftTimer(1000);
  EXPECT_EQ(base.GetTime(), 67);
  base.StepTimer();  // 101000 us
  EXPECT_EQ(base.GetTime(), 101);
  ShiftTimer(-2000);
  base.StepTimer();  // 132333.33 us
  EXPECT_EQ(base.GetTime(), 132);
}
