/*
 * Tests the runtime bindings: compression through the dynamically bound zlib functions, the image
 * loader's save-then-load path, and the GL and GLU entry-point tables. The compression tests reach
 * zlib through the function pointers ZCFUNC and ZUFUNC, so clearing them shows the not-loaded
 * path. The table tests read the NIGHTJAR entry-point lists: one scans the source tree for calls
 * that the lists do not mark as used, one binds GL and GLU against a real display, and one runs
 * runtime_probe against a library without GL functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "test_support.h"

namespace {

class Bindings : public ::testing::Test {
 protected:
  // Each test starts from init_runtime, so the bindings exercised below are in place before any
  // call.
  void SetUp() override { nj::test::init_runtime(); }
};

// The bytes repeat with period 13 (i * 7 % 13), so the data compresses well but is not trivially
// uniform.
std::vector<uint8_t> sample_bytes(int count) {
  std::vector<uint8_t> data(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) data[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 7 % 13);
  return data;
}

}  // namespace

TEST_F(Bindings, CompressAllocatesZlibsBoundAndRoundTrips) {
  struct Case {
    int length;
    int32_t allocated;
  };
  // The expected allocations fit length + length / 1000 + 12: 0 gives 12, 1000 gives 1000 + 1 + 12
  // = 1013, and 100000 gives 100000 + 100 + 12 = 100112.
  for (const Case& c : {Case{0, 12}, Case{1000, 1013}, Case{100000, 100112}}) {
    const std::vector<uint8_t> input = sample_bytes(c.length);
    kivutils::ZPACK pack{};
    ASSERT_EQ(kivutils::ZCOMPRESS(input.data(), c.length, pack), kivutils::ZOK);
    EXPECT_EQ(pack.BSIZE, c.allocated);
    EXPECT_GT(pack.CSIZE, 0);
    uint8_t* output = nullptr;
    // length goes in as the expected output size and comes back as the size actually produced.
    int32_t length = c.length;
    EXPECT_EQ(kivutils::ZUNCOMPRESS(output, length, pack.BUFFER, pack.CSIZE), kivutils::ZOK);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::memcmp(output, input.data(), input.size()), 0);
    // Both the output buffer and the packed buffer are released with MEM_FREE, so they belong to
    // the caller after each call.
    kivmem::MEM_FREE(output);
    kivmem::MEM_FREE(pack.BUFFER);
  }
}

TEST_F(Bindings, UncompressReportsAShortBufferAndCorruptInput) {
  const std::vector<uint8_t> input = sample_bytes(1000);
  kivutils::ZPACK pack{};
  ASSERT_EQ(kivutils::ZCOMPRESS(input.data(), 1000, pack), kivutils::ZOK);
  uint8_t* output = nullptr;
  // One byte short of the real size makes zlib run out of room, which comes back as ZBUFERROR.
  int32_t length = 999;
  EXPECT_EQ(kivutils::ZUNCOMPRESS(output, length, pack.BUFFER, pack.CSIZE), kivutils::ZBUFERROR);
  ASSERT_NE(output, nullptr);  // the buffer stays with the caller
  kivmem::MEM_FREE(output);
  // Flipping a byte near the start of the stream makes the data unreadable, which gives ZDATAERROR
  // instead of a crash.
  pack.BUFFER[2] ^= 0xFF;
  length = 1000;
  EXPECT_EQ(kivutils::ZUNCOMPRESS(output, length, pack.BUFFER, pack.CSIZE), kivutils::ZDATAERROR);
  kivmem::MEM_FREE(output);
  kivmem::MEM_FREE(pack.BUFFER);
}

TEST_F(Bindings, CompressionWithoutZlibReports54) {
  // The pointers are saved and restored because they are process-wide, and later tests in the same
  // process need zlib bound again.
  auto saved_c = kivutils::ZCFUNC;
  auto saved_u = kivutils::ZUFUNC;
  kivutils::ZCFUNC = nullptr;
  kivutils::ZUFUNC = nullptr;
  kivutils::ZPACK pack{};
  uint8_t byte = 1;
  EXPECT_EQ(kivutils::ZCOMPRESS(&byte, 1, pack), kivutils::ZLIBNOTLOADED);
  // When zlib is missing, no buffer is allocated, so there is nothing for the caller to free.
  EXPECT_EQ(pack.BUFFER, nullptr);
  uint8_t* output = nullptr;
  int32_t length = 1;
  EXPECT_EQ(kivutils::ZUNCOMPRESS(output, length, &byte, 1), kivutils::ZLIBNOTLOADED);
  kivutils::ZCFUNC = saved_c;
  kivutils::ZUFUNC = saved_u;
}

TEST_F(Bindings, ImageLoaderVersion4LoadsWhatItSaves) {
  EXPECT_EQ(kivutils::TXINIT(nullptr), 0);
  kivutils::TXSETBYTEORDER(1);
  const std::string dir = nj::test::make_temp_dir();
  uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  kivutils::TXBITMAP bitmap{2, 2, 24, 12, 0, nullptr, pixels};
  // The file is saved and loaded under the same name, so the check needs no knowledge of the file
  // layout; it only shows that the pixels survive the round trip.
  EXPECT_EQ(kivutils::TXSAVE(dir + "/small.tga", &bitmap), 0);
  kivutils::PXBITMAP loaded = kivutils::TXLOAD(dir + "/small.tga");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->WIDTH, 2);
  EXPECT_EQ(loaded->BPP, 24);
  EXPECT_EQ(std::memcmp(loaded->IMAGE, pixels, sizeof pixels), 0);
  kivutils::TXFREE(loaded);
  // A file that does not exist gives a null bitmap rather than an error code.
  EXPECT_EQ(kivutils::TXLOAD(dir + "/missing.png"), nullptr);
  nj::test::remove_tree(dir);
}

// Every GL or GLU entry point called anywhere in the program's sources must be
// marked as used, or a library lacking it would crash instead of being reported.
TEST(GlBinding, EveryCalledEntryPointIsMarkedUsed) {
  std::set<std::string> used;
// The X-macro adds the stringized variable name of each entry whose flag is set, so used holds the
// same spelling that a call in the sources uses.
#define NIGHTJAR_COLLECT(name, VARIABLE, flag) \
  if (flag) used.insert(#VARIABLE);
  NIGHTJAR_GL_ENTRY_POINTS(NIGHTJAR_COLLECT)
  NIGHTJAR_GLU_ENTRY_POINTS(NIGHTJAR_COLLECT)
#undef NIGHTJAR_COLLECT
  const std::regex call(R"(\b(?:gl|glu)::(GLU?[A-Z0-9]+)\s*\()");
  std::set<std::string> unmarked;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(NIGHTJAR_SOURCE_DIR "/src")) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
      // Each hit is recorded with its file name, so the failure message says where the unmarked
      // call is.
      if (!used.count((*it)[1])) unmarked.insert((*it)[1].str() + " in " + entry.path().filename().string());
    }
  }
  std::string list;
  for (const std::string& name : unmarked) list += name + "\n";
  EXPECT_TRUE(unmarked.empty()) << list;
}

TEST_F(Bindings, GlAndGluBindFromTheWindowManagersLibrary) {
  if (!nj::test::have_display()) GTEST_SKIP() << "no display";
  // CI is set in this process's environment before any window-manager set-up; the probe runs set
  // it for the child the same way.
  setenv("CI", "1", 1);
  // The window manager is set up first because GL and GLU are bound from its library, as the test
  // name states.
  kivutils::SYSWMINIT();
  gl::SYSGLINIT();
  glu::SYSGLUINIT();
  EXPECT_EQ(gl::entry_point_count(), 373);
  EXPECT_TRUE(gl::missing_used_entry_points().empty());
  EXPECT_NE(glu::GLULIB, nullptr);
  EXPECT_TRUE(glu::missing_used_entry_points().empty());
  EXPECT_NE(gl::GLBLENDEQUATIONEXT, nullptr);  // found through the GL library's own look-up
  ASSERT_EQ(kivutils::WMINIT("binding test"), 0);
  gl::GLCLEARCOLOR(0, 1, 0, 1);
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT);
  uint8_t pixel[4] = {};
  // After clearing to opaque green, the pixel at (1,1) must read 255 in green and 0 in red, which
  // proves that the bound calls reached a working context.
  gl::GLREADPIXELS(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[0], 0);
  kivutils::WMDONE();
  glu::SYSGLUDONE();
  // SYSGLUDONE clears GLULIB, so a later SYSGLUINIT starts from an unbound library.
  EXPECT_EQ(glu::GLULIB, nullptr);
}

TEST(GlBinding, MissingEntryPointsThatTheProgramCallsAreNamed) {
  nj::test::ProbeRun probe;
  probe.run({"runtime", "gl-without-gl", "", "-v"});
  EXPECT_EQ(probe.result.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  // rfind(..., 0) equal to 0 means that err starts with this text; the missing names are listed
  // with their GL spelling.
  EXPECT_EQ(probe.result.err.rfind("Sorry, your OpenGL library lacks functions this program needs: "
                                   "glClearColor, glClear, ",
                                   0),
            0u)
      << probe.result.err;
  // Entry points the program never calls are not reported.
  EXPECT_EQ(probe.result.err.find("glClearIndex"), std::string::npos);
  // The substitute library itself loads, so the failure is reported as missing functions rather
  // than as a library that failed to load.
  EXPECT_NE(probe.log().find("[gl] load lib: libz.so.1 -- ok."), std::string::npos);
}
