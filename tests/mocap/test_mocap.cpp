// The motion-capture file: a take saved from a loaded file is that file, and
// damaged files end the program before anything is read (in this process
// through the fatal seam; one end to end in a child process).
#include <gtest/gtest.h>

#include <cstring>

#include "kivutils/backtrace.h"
#include "kivutils/sys.h"
#include "mocap/mocap_io.h"
#include "test_support.h"

using namespace mocap_io;

namespace {

// Returns the four bytes of v in host byte order, the form the header counts take in these files.
// A negative value such as -1 keeps its two's-complement bytes, and the damaged-file cases depend
// on that.
std::string le32(int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  return std::string(b, 4);
}

// Appends each value's four raw bytes, so six values make 24 bytes. That is one control's two
// frames of X, Y and Z: {1, 2, 3, -4.5f, 5, 180} gives POSITION[0] = (1, 2, 3) and POSITION[1].Z =
// 180.
std::string floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

// A 31-byte name image: length byte, the name, then FILL up to 30 bytes.
std::string name_image(const std::string& name, char fill) {
  // The length byte is the name's size. resize then pads to 31 bytes: "hip" gets 27 FILL bytes,
  // and a 30-character name gets none.
  std::string image(1, static_cast<char>(name.size()));
  image += name;
  image.resize(31, fill);
  return image;
}

class Mocap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nj::test::init_runtime(); }
  void SetUp() override { dir = nj::test::make_temp_dir("nightjar-mocap"); }
  void TearDown() override { nj::test::remove_tree(dir); }
  std::string file_with(const std::string& name, const std::string& bytes) {
    nj::test::write_file(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
  std::string dir;
};

// The file is an 8-byte header followed, for each control, by its 31-byte name image and then
// NUMOFKEYS times three floats. Here that is 8 + 3 * (31 + 24) = 173 bytes. The odd fill bytes,
// -0.0f and 1e-30f only compare equal after saving if the whole image is written back bit for bit.
TEST_F(Mocap, SavingALoadedTakeReproducesTheFileByteForByte) {
  // Unused name bytes hold whatever the tool that wrote the file left there.
  const std::string file =
      le32(3) + le32(2) + name_image("hip", '\x7f') + floats({1, 2, 3, -4.5f, 5, 180}) +
      name_image("", 'z') + floats({0, -0.0f, 1e-30f, 7, 8, 9}) +
      name_image(std::string(30, 'n'), 0) + floats({10, 11, 12, 13, 14, 15});
  const std::string path = file_with("take.mcd", file);

  MOCAP_SCENE take{};
  MOCAP_LOAD(take, path);
  // ASSERT stops the test before CONTROL is indexed with the wrong counts.
  ASSERT_EQ(take.NUMOFCONTROLS, 3);
  ASSERT_EQ(take.NUMOFKEYS, 2);
  EXPECT_EQ(take.CONTROL[0].NAME.view(), "hip");
  EXPECT_EQ(take.CONTROL[1].NAME.view(), "");
  EXPECT_EQ(take.CONTROL[2].NAME.view(), std::string(30, 'n'));
  EXPECT_EQ(take.CONTROL[0].POSITION[1].Z, 180);
  EXPECT_EQ(take.CONTROL[2].POSITION[0].Y, 11);

  MOCAP_SAVE(take, dir + "/again.mcd");
  EXPECT_EQ(nj::test::read_file(dir + "/again.mcd"), file);

  // Only the control array is released and nulled. The header counts keep their values.
  MOCAP_FREE(take);
  EXPECT_EQ(take.CONTROL, nullptr);
  EXPECT_EQ(take.NUMOFCONTROLS, 3);  // counts stay
  EXPECT_EQ(take.NUMOFKEYS, 2);
}

TEST_F(Mocap, TakeWithoutControlsIsEightBytes) {
  MOCAP_SCENE empty{};
  MOCAP_SAVE(empty, dir + "/empty.mcd");
  EXPECT_EQ(nj::test::read_file(dir + "/empty.mcd"), le32(0) + le32(0));

  MOCAP_SCENE take{};
  // Zero controls need no bytes after the header, whatever the frame count, so 1004 frames still
  // loads.
  MOCAP_LOAD(take, file_with("none.mcd", le32(0) + le32(1004)));
  EXPECT_EQ(take.NUMOFCONTROLS, 0);
  EXPECT_EQ(take.NUMOFKEYS, 1004);
  MOCAP_FREE(take);
}

TEST_F(Mocap, DamagedFilesEndTheProgram) {
  const std::string runtime_error(kivutils::RUNTIME_ERROR_MESSAGE);
  // One control of one frame: 31 + 12 = 43 bytes.
  const std::string one_control = name_image("a", 0) + floats({1, 2, 3});
  struct Case {
    const char* what;
    std::string bytes;  // none: the file is missing
    std::string message;  // "@" is the file's path; empty: it loads
  };
  // Two controls of one frame need 86 bytes where 43 follow the header. With 2147483647 frames,
  // one control needs far more than 43 bytes. Negative counts get the same "do not fit" message. A
  // 5-byte header gets only the generic runtime error.
  const Case cases[] = {
      {"missing file", "", runtime_error},
      {"header cut short", le32(1) + "\x01", runtime_error},
      {"controls the file cannot hold", le32(2) + le32(1) + one_control,
       "Motion capture file (@) is corrupt: 2 controls of 1 frames do not fit in the file."},
      {"frames the file cannot hold", le32(1) + le32(0x7fffffff) + one_control,
       "Motion capture file (@) is corrupt: 1 controls of 2147483647 frames do not fit in the "
       "file."},
      {"negative controls", le32(-1) + le32(1),
       "Motion capture file (@) is corrupt: -1 controls of 1 frames do not fit in the file."},
      {"negative frames", le32(0) + le32(-5),
       "Motion capture file (@) is corrupt: 0 controls of -5 frames do not fit in the file."},
      {"exact size", le32(1) + le32(1) + one_control, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A distinct file per case, so no case reads an earlier case's bytes.
    const std::string path = dir + "/take" + std::to_string(n++) + ".mcd";
    if (std::string(c.what) != "missing file") nj::test::write_file(path, c.bytes);
    MOCAP_SCENE take{};
    // catch_fatal runs the load through the fatal seam, so a fatal end comes back as its text and
    // exit code while this process keeps running.
    const auto fatal = nj::test::catch_fatal([&] { MOCAP_LOAD(take, path); });
    // The take starts zeroed, and it is freed whether or not the load ended fatally.
    MOCAP_FREE(take);
    std::string want = c.message;
    if (const auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, path);
    EXPECT_EQ(fatal ? fatal->text : "", want);
    // The case that loads expects no text and code 0. Every other case expects the code that
    // status_for_message gives for its message.
    EXPECT_EQ(fatal ? fatal->exit_code : 0, nj::test::status_for_message(want));
  }
}

// The same end in a child process: the message goes to stderr with a newline, and the status is
// the fatal-message code. Stdout stays empty. A missing file gives the runtime-error code and
// message instead.
TEST_F(Mocap, ADamagedFileEndsTheProcessWithItsMessage) {
  nj::test::ProbeRun probe;
  const std::string path = probe.path("take.mcd");
  nj::test::write_file(path, le32(-1) + le32(1));
  const nj::test::RunResult& r = probe.run({"mocap", "load", path});
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, "Motion capture file (" + path + ") is corrupt: -1 controls of 1 frames do not "
                   "fit in the file.\n");
  EXPECT_EQ(r.out, "");
  const nj::test::RunResult& missing = probe.run({"mocap", "load", probe.path("none.mcd")});
  EXPECT_EQ(missing.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(missing.err, std::string(kivutils::RUNTIME_ERROR_MESSAGE) + "\n");
}

}  // namespace
