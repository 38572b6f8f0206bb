// The Windows package (./package.sh win32) run under wine on the virtual
// display: a capture run of the whole timeline with "-bmark" and "-v",
// compared with the Linux build's frames; the fatal roads (no Base module, a
// processor fault); the soundtrack through openal-soft's wave writer.
// NIGHTJAR_WIN32_PACKAGE names the package folder; without it, wine or a
// display the tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <signal.h>
#include <unistd.h>

#include "al/al.h"
#include "demo_run.h"
#include "gl/gl_names.h"
#include "kivutils/sys.h"

namespace {

namespace fs = std::filesystem;
using nj::test::RunResult;

const char* const WINE = "/usr/bin/wine";

std::string package_dir() {
  const char* dir = std::getenv("NIGHTJAR_WIN32_PACKAGE");
  return dir != nullptr ? dir : "";
}

// Why the Windows program cannot run here; empty when it can.
std::string missing_prerequisite() {
  if (package_dir().empty()) return "NIGHTJAR_WIN32_PACKAGE is not set (./package.sh win32 makes the package)";
  if (!fs::exists(package_dir() + "/nightjar.exe")) return package_dir() + "/nightjar.exe is missing";
  if (!fs::exists(WINE)) return "wine is not installed (./setup.sh win32)";
  if (!nj::test::have_display()) return "no display";
  return {};
}

#define SKIP_WITHOUT_WINE()                                         \
  do {                                                              \
    const std::string why = missing_prerequisite();                 \
    if (!why.empty()) GTEST_SKIP() << why;                          \
  } while (0)

// A copy of the package: the program and modules copied (so that one can be
// left out), the data tree linked.
struct WinePackage {
  std::string top, dir;
  // LEAVE_OUT: files of Modules/ not to copy ("Base.dll"); FOLDER: the
  // package's own folder name inside the temporary one, "" for none.
  explicit WinePackage(const std::vector<std::string>& leave_out = {}, const std::string& folder = "") {
    top = dir = nj::test::make_temp_dir("nightjar-win32");
    if (!folder.empty()) fs::create_directory(dir += "/" + folder);
    const fs::path from(package_dir()), to(dir);
    fs::copy_file(from / "nightjar.exe", to / "nightjar.exe");
    fs::copy_file(from / "nightjar.nfo", to / "nightjar.nfo");
    fs::create_directories(to / "Modules");
    for (const auto& entry : fs::directory_iterator(from / "Modules")) {
      const std::string name = entry.path().filename().string();
      if (std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) continue;
      fs::copy_file(entry.path(), to / "Modules" / entry.path().filename());
    }
    for (const char* folder : nj::test::DATA_FOLDERS) fs::create_directory_symlink(from / folder, to / folder);
  }
  ~WinePackage() { nj::test::remove_tree(top); }
  std::string file(const std::string& name) const { return nj::test::read_file(dir + "/" + name); }
};

std::map<std::string, std::string> wine_environment() {
  std::map<std::string, std::string> env = nj::test::quiet_environment();
  env["WINEPREFIX"] = NIGHTJAR_WINEPREFIX;
  env["WINEDEBUG"] = "-all";
  env["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  return env;
}

nj::test::RunOptions wine_options(const WinePackage& package, const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env, int timeout_seconds) {
  nj::test::RunOptions options;
  options.args = {package.dir + "/nightjar.exe"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = wine_environment();
  for (const auto& [key, value] : env) options.env[key] = value;
  options.timeout_seconds = timeout_seconds;
  return options;
}

RunResult run_wine(const WinePackage& package, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, int timeout_seconds) {
  return nj::test::run(WINE, wine_options(package, args, env, timeout_seconds));
}

// Every line of TEXT ends in CR LF, and there is at least one.
::testing::AssertionResult all_lines_end_in_crlf(const std::string& text) {
  if (text.empty()) return ::testing::AssertionFailure() << "empty text";
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r')
      return ::testing::AssertionFailure() << "bare LF at byte " << at << " in:\n" << text.substr(0, 400);
  }
  if (text.back() != '\n') return ::testing::AssertionFailure() << "last line has no line end";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines = nj::test::split_lines(text);
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// ---- one capture run of the whole timeline, Windows and Linux -------------

constexpr int FPS = 2;
constexpr int STEP_MS = 1000 / FPS;
// Smaller than the default window: the frames stay comparable, the runs short.
const std::map<std::string, std::string> SIZE_ENV = {{"NIGHTJAR_WIDTH", "400"}, {"NIGHTJAR_HEIGHT", "300"}};
// The middle of each part's time range.
constexpr int PART_MIDDLES_MS[] = {14600, 42600, 79700, 110800, 140000, 183500, 234500, 273000};

class WindowsTimeline : public ::testing::Test {
 protected:
  static WinePackage* windows;
  static RunResult windows_result;
  static nj::test::DemoRun* linux_run;

  static void SetUpTestSuite() {
    if (!missing_prerequisite().empty() || !nj::test::have_data()) return;
    windows = new WinePackage;
    std::map<std::string, std::string> env = SIZE_ENV;
    env["NIGHTJAR_CAPTURE_DIR"] = "capture";
    env["NIGHTJAR_CAPTURE_FPS"] = std::to_string(FPS);
    env["NIGHTJAR_LOG_PROCS"] = "1";
    windows_result = run_wine(*windows, {"-bmark", "-v"}, env, 1400);

    linux_run = new nj::test::DemoRun;
    nj::test::DemoOptions options;
    options.args = {"-bmark"};
    options.env = SIZE_ENV;
    options.capture_fps = FPS;
    options.timeout_seconds = 900;
    nj::test::run_demo(*linux_run, options);
  }
  static void TearDownTestSuite() {
    delete windows;
    delete linux_run;
    windows = nullptr;
    linux_run = nullptr;
  }
  void SetUp() override {
    SKIP_WITHOUT_WINE();
    if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
    ASSERT_FALSE(windows_result.timed_out);
    ASSERT_EQ(windows_result.status, 0) << windows_result.err;
  }
  static std::string frame_name(int time_ms) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", time_ms / STEP_MS);
    return name;
  }
  static std::vector<std::string> log_lines() { return crlf_lines(windows->file("debug.log")); }
};
WinePackage* WindowsTimeline::windows = nullptr;
RunResult WindowsTimeline::windows_result;
nj::test::DemoRun* WindowsTimeline::linux_run = nullptr;

TEST_F(WindowsTimeline, FramesInEveryPartMatchTheLinuxBuild) {
  ASSERT_EQ(linux_run->result.status, 0) << linux_run->result.err;
  for (int time_ms : PART_MIDDLES_MS) {
    const std::string name = frame_name(time_ms);
    const nj::test::Picture ours = nj::test::load_png(windows->dir + "/capture/" + name);
    const nj::test::Picture theirs = nj::test::load_png(linux_run->capture + "/" + name);
    ASSERT_EQ(ours.width, 400) << name;
    ASSERT_EQ(ours.height, 300) << name;
    ASSERT_EQ(theirs.width, ours.width) << name;
    ASSERT_EQ(theirs.height, ours.height) << name;
    // Both run on llvmpipe; rounding differs between the 32-bit Windows build
    // and the Linux build, so edges may move by a pixel, nothing more.
    std::size_t far_off = 0;
    double total = 0;
    for (std::size_t i = 0; i < ours.rgb.size(); i += 3) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(ours.rgb[i + c]) - int(theirs.rgb[i + c]));
        worst = std::max(worst, d);
        total += d;
      }
      far_off += worst > 48;
    }
    const double pixels = ours.rgb.size() / 3.0;
    EXPECT_LT(far_off / pixels, 0.01) << name << " at " << time_ms << " ms";
    EXPECT_LT(total / ours.rgb.size(), 2.0) << name << " at " << time_ms << " ms";
  }
}

TEST_F(WindowsTimeline, BenchmarkReportEndsLinesInCrLfAndNamesWindows) {
  const std::string report = windows->file("benchmarkresult.txt");
  EXPECT_TRUE(all_lines_end_in_crlf(report));
  const std::vector<std::string> lines = crlf_lines(report);
  ASSERT_GT(lines.size(), 24u);
  EXPECT_EQ(lines[24].rfind("Windows;", 0), 0u) << lines[24];
  const std::vector<std::string> linux_lines = nj::test::split_lines(linux_run->file("benchmarkresult.txt"));
  ASSERT_GT(linux_lines.size(), 24u);
  EXPECT_EQ(linux_lines[24].rfind("Linux;", 0), 0u) << linux_lines[24];
}

TEST_F(WindowsTimeline, BenchmarkRecordDecompressesToTheResultLine) {
  const std::string record = nj::test::inflate_result_record(windows->file("benchmarkresult.dat"));
  ASSERT_EQ(record.size(), 256u);
  const std::string line = crlf_lines(windows->file("benchmarkresult.txt")).at(24);
  EXPECT_EQ(record.substr(0, 1 + line.size()), static_cast<char>(line.size()) + line);
}

TEST_F(WindowsTimeline, LogEndsLinesInCrLfAndFollowsTheStartOrder) {
  EXPECT_TRUE(all_lines_end_in_crlf(windows->file("debug.log")));
  std::vector<std::string> registered, called;
  for (const std::string& line : log_lines()) {
    if (line.rfind("[init] register proc: ", 0) == 0) registered.push_back(line.substr(22));
    if (line.rfind("[init] call : ", 0) == 0) called.push_back(line.substr(14));
  }
  EXPECT_EQ(registered, (std::vector<std::string>{"CPU detection ...", "Texture loader ...", "Z lib ...",
                                                  "Window manager ...", "Timer ...", "GL unit ...", "GLU unit ...",
                                                  "OpenAL ...", "Vorbis ..."}));
  EXPECT_EQ(called, (std::vector<std::string>{"CPU detection ...", "Window manager ...", "GL unit ...",
                                              "GLU unit ...", "Texture loader ...", "OpenAL ...", "Vorbis ...",
                                              "Z lib ...", "Timer ..."}));
  const std::vector<std::string> lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[glu] libname: glu32.dll -- ok."), lines.end());
}

// The names looked up through dlGetProc after the line FROM, up to the next
// line that is not a look-up.
std::vector<std::string> lookups_after(const std::vector<std::string>& lines, const std::string& from) {
  std::vector<std::string> names;
  auto at = std::find(lines.begin(), lines.end(), from);
  if (at == lines.end()) return names;
  const std::string prefix = "[base] dlGetProc: ";
  for (++at; at != lines.end() && at->rfind(prefix, 0) == 0; ++at) names.push_back(at->substr(prefix.size()));
  return names;
}

TEST_F(WindowsTimeline, BindsTheWindowsGlAndOpenAlNames) {
  std::vector<std::string> gl_expected;
#define NAME_OF(name, VARIABLE, used) gl_expected.push_back(#name);
  NIGHTJAR_GL_ENTRY_POINTS(NAME_OF)
#undef NAME_OF
  for (const char* wgl :
       {"wglUseFontBitmaps", "wglUseFontOutlines", "wglUseFontBitmapsA", "wglUseFontOutlinesA", "wglCreateContext",
        "wglCreateLayerContext", "wglCopyContext", "wglDeleteContext", "wglDescribeLayerPlane",
        "wglGetCurrentContext", "wglGetCurrentDC", "wglGetLayerPaletteEntries", "wglGetProcAddress",
        "wglMakeCurrent", "wglRealizeLayerPalette", "wglSetLayerPaletteEntries", "wglShareLists",
        "wglSwapLayerBuffers", "wglUseFontBitmapsW", "wglUseFontOutlinesW"}) {
    gl_expected.push_back(wgl);
  }
  ASSERT_EQ(gl_expected.size(), 388u);
  EXPECT_EQ(lookups_after(log_lines(), "[gl] loading from external library ..."), gl_expected);

  std::vector<std::string> al_expected;
  for (const al::AlEntry& entry : al::AL_ENTRIES) {
    if (entry.windows) al_expected.push_back(entry.name);
  }
  ASSERT_EQ(al_expected.size(), 67u);
  EXPECT_EQ(lookups_after(log_lines(), "[al] lib loaded."), al_expected);
}

// ---- the fatal roads ------------------------------------------------------

TEST(WindowsFailures, WithoutTheBaseModuleBatchModeWritesTheMessageToStandardError) {
  SKIP_WITHOUT_WINE();
  WinePackage package({"Base.dll"});
  const RunResult result = run_wine(package, {"-v"}, {}, 300);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_START_FAILED);
  EXPECT_NE(result.err.find("Modules/Base.dll not found ..."), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(package.dir + "/debug.log"));
}

struct MissingCase {
  const char* file;
  int status;
  const char* text;  // the message as it is without the note
};

// Without the window-manager module nobody else can show a box: the
// program's own (its text on standard error under CI) names the file that
// keeps the module from loading, while standard output keeps its one line.
// The Vorbis module's libraries are named in WM's box.
TEST(WindowsFailures, TheBoxNamesTheMissingLibrary) {
  SKIP_WITHOUT_WINE();
  const char* const wm = "WM not loaded, please reinstall this software.";
  for (const MissingCase& missing :
       {MissingCase{"SDL2.dll", kivutils::EXIT_CODE_START_FAILED, wm},
        MissingCase{"WM.dll", kivutils::EXIT_CODE_START_FAILED, wm},
        MissingCase{"libogg.dll", kivutils::EXIT_CODE_FATAL_MESSAGE,
                    "Ogg Vorbis decoder not found. Please reinstall this software."}}) {
    WinePackage package({missing.file});
    const RunResult result = run_wine(package, {}, {}, 300);
    ASSERT_FALSE(result.timed_out) << missing.file;
    EXPECT_EQ(result.status, missing.status) << missing.file;
    if (missing.status == kivutils::EXIT_CODE_START_FAILED) {
      EXPECT_EQ(crlf_lines(result.out), std::vector<std::string>{wm}) << missing.file;
    }
    EXPECT_EQ(result.err.find(missing.text), 0u) << missing.file << "\n" << result.err;
    EXPECT_NE(result.err.find(std::string("Modules\\") + missing.file + " is missing."), std::string::npos)
        << missing.file << "\n" << result.err;
  }
}

struct FaultCase {
  const char* kind;
  const char* error;  // the run-time error number in the report
};

// Processor faults through the unhandled-exception filter, abort() through
// the C run-time's SIGABRT handler (without one it ends with status 3 and no
// report), an uncaught exception through std::terminate.
TEST(WindowsFailures, ProcessorFaultsReachTheRunTimeErrorReport) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  if (nj::test::read_file(package_dir() + "/nightjar.exe").find("NIGHTJAR_TEST_FAULT") == std::string::npos)
    GTEST_SKIP() << "the package raises no faults (NIGHTJAR_WIN32_TEST_FAULTS=ON ./package.sh win32)";
  for (const FaultCase& fault : {FaultCase{"segv", "216"}, FaultCase{"divide", "200"}, FaultCase{"abort", "227"},
                                 FaultCase{"exception", "217"}}) {
    WinePackage package;
    const RunResult result = run_wine(package, {"-v", "-c"}, {{"NIGHTJAR_TEST_FAULT", fault.kind}}, 300);
    ASSERT_FALSE(result.timed_out) << fault.kind;
    EXPECT_EQ(result.status, kivutils::EXIT_CODE_RUNTIME_ERROR) << fault.kind << "\n" << result.err;
    EXPECT_NE(result.err.find("Runtime error found, please run this application"), std::string::npos)
        << fault.kind << "\n" << result.err;
    // The console copy of the report: standard output is in text mode, which
    // makes CR LF of a bare LF (and CR CR LF of a CR LF).
    EXPECT_NE(result.out.find("--- [backtrace] ---\r\n"), std::string::npos) << fault.kind;
    EXPECT_EQ(result.out.find("\r\r\n"), std::string::npos) << fault.kind;
    const std::string log = package.file("debug.log");
    EXPECT_TRUE(all_lines_end_in_crlf(log)) << fault.kind;
    const std::vector<std::string> lines = crlf_lines(log);
    const auto report = std::find(lines.begin(), lines.end(), "--- [backtrace] ---");
    ASSERT_NE(report, lines.end()) << fault.kind;
    ASSERT_LT(report + 1, lines.end());
    EXPECT_EQ(report[1].rfind(std::string("runtime error ") + fault.error + " at ", 0), 0u) << report[1];
    // The orderly shutdown ran to its last exit procedure.
    EXPECT_EQ(lines.back(), "[exit] call : Base ...") << fault.kind;
  }
}

// ---- a desktop program -------------------------------------------------------

// The PE header's subsystem: 2 is the Windows GUI (no console of its own on a
// double-click), 3 the console.
int pe_subsystem(const std::string& image) {
  if (image.size() < 0x40) return -1;
  const uint32_t pe = uint8_t(image[0x3c]) | uint8_t(image[0x3d]) << 8 | uint8_t(image[0x3e]) << 16;
  // Signature (4) + file header (20) + the optional header's subsystem at 68.
  const std::size_t at = pe + 4 + 20 + 68;
  if (image.size() < at + 2 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return -1;
  return uint8_t(image[at]) | uint8_t(image[at + 1]) << 8;
}

// No console is made for it, yet started from one (here: wine with its
// output in pipes) it still writes its log lines with -c and its status.
TEST(WindowsConsole, ADesktopProgramThatStillWritesToItsParentsConsole) {
  SKIP_WITHOUT_WINE();
  EXPECT_EQ(pe_subsystem(nj::test::read_file(package_dir() + "/nightjar.exe")), 2);
  WinePackage package({"TL.dll"});
  const RunResult result = run_wine(package, {"-c"}, {}, 300);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_NE(result.out.find("[init] call : Window manager ..."), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("Velvet textura loader not found. Please reinstall this software."), std::string::npos)
      << result.err;
}

// ---- the start-up dialog ------------------------------------------------------

// Quit (as Escape) ends the run before anything is loaded: not even the log.
TEST(WindowsSetup, QuitEndsBeforeAnythingIsLoaded) {
  SKIP_WITHOUT_WINE();
  WinePackage package;
  const RunResult result = run_wine(package, {"-v"}, {{"NIGHTJAR_SETUP_PRESS", "fullscreen,quit"}}, 300);
  ASSERT_FALSE(result.timed_out) << "the dialog waited";
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(package.dir + "/debug.log"));
  EXPECT_FALSE(fs::exists(package.dir + "/nightjar.cfg"));
}

// The choice holds for the run and, remembered, replaces the lines of its
// keys in nightjar.cfg; the other lines stay.
TEST(WindowsSetup, StartPlaysTheChoiceAndRemembersIt) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  WinePackage package;
  nj::test::write_file(package.dir + "/nightjar.cfg",
                       "# mine\r\nwidth = 1024\r\ncapture_dir = frames\r\ncapture_end = 500\r\n");
  const RunResult result =
      run_wine(package, {}, {{"NIGHTJAR_SETUP_PRESS", "resolution=640 x 480,quality=Half,sound,remember,start"}}, 600);
  ASSERT_FALSE(result.timed_out) << "the dialog waited";
  ASSERT_EQ(result.status, 0) << result.err;
  const nj::test::Picture frame = nj::test::load_png(package.dir + "/frames/frame_000000.png");
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  const std::vector<std::string> lines = crlf_lines(package.file("nightjar.cfg"));
  EXPECT_EQ(lines, (std::vector<std::string>{"# mine", "capture_dir = frames", "capture_end = 500", "width = 640",
                                             "height = 480", "fullscreen = 0", "vsync = 0", "nosound = 0",
                                             "quality = 1"}));
}

// ---- the window-manager module's settings ----------------------------------

TEST(WindowsSettings, TheSettingsFileSetsTheFrameSize) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  WinePackage package;
  nj::test::write_file(package.dir + "/nightjar.cfg",
                       "width = 320\nheight = 240\ncapture_dir = frames\ncapture_end = 1000\n");
  const RunResult result = run_wine(package, {}, {}, 600);
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.status, 0) << result.err;
  const nj::test::Picture frame = nj::test::load_png(package.dir + "/frames/frame_000000.png");
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 240);
}

// Notepad's encodings: the first line after a UTF-8 byte-order mark counts,
// a UTF-16 file is read, and a misspelt key is named on standard error.
TEST(WindowsSettings, NotepadsEncodingsAreReadAndAnUnknownKeyIsNamed) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  const std::string text = "width = 320\r\nwidht = 5\r\nheight = 240\r\ncapture_dir = frames\r\ncapture_end = 500\r\n";
  std::string utf16 = "\xff\xfe";
  for (char c : text) utf16 += std::string{c, '\0'};
  for (const std::string& bytes : {"\xef\xbb\xbf" + text, utf16}) {
    WinePackage package;
    nj::test::write_file(package.dir + "/nightjar.cfg", bytes);
    const RunResult result = run_wine(package, {}, {}, 600);
    ASSERT_FALSE(result.timed_out);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nj::test::load_png(package.dir + "/frames/frame_000000.png").width, 320) << bytes.substr(0, 3);
    EXPECT_NE(result.err.find("nightjar.cfg line 2: unknown setting \"widht\""), std::string::npos) << result.err;
  }
}

// The zip's notes speak to a Windows user, and its sample settings, with
// every key uncommented, are all read without a warning.
TEST(WindowsSettings, TheNotesAndTheSampleSettingsAreWrittenForWindows) {
  SKIP_WITHOUT_WINE();
  const std::string notes = nj::test::read_file(package_dir() + "/nightjar.nfo");
  EXPECT_TRUE(all_lines_end_in_crlf(notes));
  for (const char* text : {"nightjar.exe -bmark", "%LOCALAPPDATA%\\nightjar", "Unicode", "issue tracker"})
    EXPECT_NE(notes.find(text), std::string::npos) << text;
  for (const char* text : {"./nightjar", "glxinfo", "capture.sh", "@"}) EXPECT_EQ(notes.find(text), std::string::npos) << text;

  const std::string sample = nj::test::read_file(package_dir() + "/nightjar.cfg");
  EXPECT_TRUE(all_lines_end_in_crlf(sample));
  std::string uncommented;
  for (const std::string& line : crlf_lines(sample)) {
    const std::size_t eq = line.find(" = ");
    const std::string key = line.rfind("# ", 0) == 0 && eq != std::string::npos ? line.substr(2, eq - 2) : "";
    if (!key.empty() && key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos)
      uncommented += line.substr(2) + "\r\n";
  }
  EXPECT_EQ(std::count(uncommented.begin(), uncommented.end(), '\n'), 9) << uncommented;
  WinePackage package({"TL.dll"});
  nj::test::write_file(package.dir + "/nightjar.cfg", uncommented);
  const RunResult result = run_wine(package, {}, {}, 300);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE) << result.err;
  EXPECT_EQ(result.err.find("nightjar.cfg"), std::string::npos) << result.err;
}

// A folder whose name lies outside the ANSI code page: the modules load, the
// settings are read, and the log and the frames are written.
TEST(WindowsSettings, AnyFolderNameWorks) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  for (const char* folder : {"Загрузки", "下载 nightjar"}) {
    WinePackage package({}, folder);
    nj::test::write_file(package.dir + "/nightjar.cfg",
                         "width = 320\nheight = 240\ncapture_dir = кадры\ncapture_end = 500\n");
    const RunResult result = run_wine(package, {"-v"}, {}, 600);
    ASSERT_FALSE(result.timed_out) << folder;
    ASSERT_EQ(result.status, 0) << folder << "\n" << result.out << result.err;
    const nj::test::Picture frame = nj::test::load_png(package.dir + "/кадры/frame_000000.png");
    EXPECT_EQ(frame.width, 320) << folder;
    EXPECT_NE(package.file("debug.log").find("[main] unload modules."), std::string::npos) << folder;
  }
}

// Batch mode from the settings file alone (CI unset): the fatal message goes
// to standard error and no box waits for a person.
TEST(WindowsSettings, BatchModeNeverWaitsForAPerson) {
  SKIP_WITHOUT_WINE();
  WinePackage package({"TL.dll"});
  nj::test::write_file(package.dir + "/nightjar.cfg", "batch = 1\n");
  nj::test::RunOptions options = wine_options(package, {}, {}, 300);
  options.env.erase("CI");
  options.unset_env = {"CI"};
  const RunResult result = nj::test::run(WINE, options);
  ASSERT_FALSE(result.timed_out) << "a message box waited";
  EXPECT_EQ(result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_NE(result.err.find("Velvet textura loader not found. Please reinstall this software."), std::string::npos)
      << result.err;
}

// ---- sound ------------------------------------------------------------------

void xdotool(const std::vector<std::string>& args) {
  nj::test::RunOptions options;
  options.args = args;
  options.timeout_seconds = 10;
  nj::test::run("/usr/bin/xdotool", options);
}

// Ends a real-time run as a person does, with Escape in its window (the
// desktop program has no console that Ctrl+C could reach under wine), until
// its log LOG shows the shutdown. Another test's window may hold the focus:
// the window is given it first, and the key is sent to the window itself.
void press_escape(int pid, const std::string& log) {
  const std::string window = nj::test::wait_for_window(pid, 60);
  ASSERT_FALSE(window.empty()) << "no window";
  for (int attempt = 0; attempt < 10; ++attempt) {
    xdotool({"windowfocus", window});
    xdotool({"key", "--window", window, "Escape"});
    if (nj::test::wait_for_text(log, "[main] uninit.", 3)) return;
  }
}

// A real-time run with openal-soft's wave writer as the sound device: the
// decoded soundtrack reaches the file. The run is ended from outside after a
// few seconds of playing.
TEST(WindowsSound, TheSoundtrackPlaysThroughOpenAlSoftsWaveWriter) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  WinePackage package;
  nj::test::write_file(package.dir + "/alsoft.ini", nj::test::wave_writer_config(package.dir + "/sound.wav"));
  std::map<std::string, std::string> env = SIZE_ENV;
  env["NIGHTJAR_NOSOUND"] = "0";
  env["ALSOFT_CONF"] = package.dir + "/alsoft.ini";
  nj::test::Process process = nj::test::start(WINE, wine_options(package, {"-v"}, env, 600));
  // Wait until the music runs, let it play, then ask the program to stop.
  nj::test::wait_for_text(package.dir + "/debug.log", "[main] play demo ...", 300);
  sleep(4);
  press_escape(process.pid, package.dir + "/debug.log");
  const RunResult result = nj::test::finish(process);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;

  const std::string wave = package.file("sound.wav");
  ASSERT_EQ(wave.substr(0, 4), "RIFF");
  const std::vector<int16_t> samples = nj::test::read_wav_samples(wave);
  ASSERT_FALSE(samples.empty()) << "no data chunk";
  const std::size_t second = 2 * 44100;
  ASSERT_GT(samples.size(), second) << "less than a second of sound";
  // The device mixes silence from the start of loading; once the music plays,
  // a second of 44100 Hz stereo has the soundtrack's level.
  const std::size_t count = samples.size();
  double loudest = 0;
  for (std::size_t start = 0; start + second <= count; start += second) {
    double energy = 0;
    for (std::size_t i = start; i < start + second; ++i) energy += double(samples[i]) * samples[i];
    loudest = std::max(loudest, std::sqrt(energy / second));
  }
  EXPECT_GT(loudest, 300.0);
  // The log names the device that plays (the wave writer takes any name)
  // and the latency it reports.
  const std::string log = package.file("debug.log");
  EXPECT_NE(log.find("[al] output device: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[al] output latency "), std::string::npos) << log;
}

// With no output at all the demo plays on without music, and says why in the
// log and on the console.
TEST(WindowsSound, WithoutAnyDeviceTheDemoPlaysSilentAndSaysWhy) {
  SKIP_WITHOUT_WINE();
  if (!nj::test::have_data()) GTEST_SKIP() << "no data tree built";
  WinePackage package;
  std::map<std::string, std::string> env = SIZE_ENV;
  env["NIGHTJAR_NOSOUND"] = "0";
  env["ALSOFT_DRIVERS"] = "none";
  nj::test::Process process = nj::test::start(WINE, wine_options(package, {"-c"}, env, 600));
  nj::test::wait_for_text(package.dir + "/debug.log", "[main] play demo ...", 300);
  press_escape(process.pid, package.dir + "/debug.log");
  const RunResult result = nj::test::finish(process);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string line = "[al] no sound output could be opened (OpenAL error ";
  EXPECT_NE(package.file("debug.log").find(line), std::string::npos);
  EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

}  // namespace
