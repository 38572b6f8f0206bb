// Scene files and configuration texts that end the program: the message and
// the exit status of each, in this process through the fatal seam; the road
// itself (stderr, status, log) end to end in a child process for a few.
#include <gtest/gtest.h>

#include <cstring>

#include "3dloom/_3dl_io.h"
#include "kivutils/backtrace.h"
#include "kivutils/kivmem.h"
#include "kivutils/sys.h"
#include "scene_fixture.h"
#include "test_support.h"

using namespace loom_format;
using namespace scene_test;

namespace {

// The text that every fault in the file's framing ends with, instead of a message naming the file.
// It is also exactly what the child process prints on stderr.
const std::string kRuntimeError(kivutils::RUNTIME_ERROR_MESSAGE);

// The suite stages the probe program once and saves the tiny scene as tiny.3dl. Its bytes, kept in
// tiny_file, form a valid file onto which cases append chunks that override what it set.
class SceneFatal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    nj::test::init_runtime();
    stage_dir = nj::test::stage("nightjar_probe");
    _3DL_SCENE tiny = make_tiny_scene();
    loom_io::_3DL_SAVE(tiny, stage_dir + "/tiny.3dl");
    loom_io::_3DL_FREE(tiny);
    tiny_file = nj::test::read_file(stage_dir + "/tiny.3dl");
  }
  static void TearDownTestSuite() { nj::test::remove_tree(stage_dir); }

  // Runs the staged probe with a leading "scene" argument before ARGS and CI set to 1 in its
  // environment. It returns the probe's status and output.
  static nj::test::RunResult probe(std::vector<std::string> args) {
    nj::test::RunOptions options;
    options.args = std::move(args);
    options.args.insert(options.args.begin(), "scene");
    options.env.emplace("CI", "1");
    return nj::test::run(stage_dir + "/nightjar_probe", options);
  }
  // The fatal end of loading PATH in this process, if any.
  static std::optional<nj::test::FatalCaught> load_fatal(const std::string& path) {
    // try_load zeroes the scene before loading, so _3DL_FREE afterwards releases just what was
    // read before any fatal end.
    _3DL_SCENE scene;
    std::optional<nj::test::FatalCaught> fatal = try_load(scene, path);
    loom_io::_3DL_FREE(scene);
    return fatal;
  }
  // The fatal end of reading configuration PATH over the tiny scene, if any.
  static std::optional<nj::test::FatalCaught> config_fatal(const std::string& path) {
    _3DL_SCENE scene;
    // The tiny scene itself must load without a fatal end; otherwise a failure would not be the
    // configuration's.
    EXPECT_FALSE(try_load(scene, stage_dir + "/tiny.3dl"));
    std::optional<nj::test::FatalCaught> fatal =
        nj::test::catch_fatal([&] { loom_io::_3DL_LOADCFG(scene, path); });
    loom_io::_3DL_FREE(scene);
    return fatal;
  }
  static std::string file_with(const std::string& name, const std::string& bytes) {
    const std::string path = stage_dir + "/" + name;
    nj::test::write_file(path, bytes);
    return path;
  }

  static std::string stage_dir;
  static std::string tiny_file;
};
std::string SceneFatal::stage_dir;
std::string SceneFatal::tiny_file;

// Returns the whole fixed-size image of a PString made from TEXT, not only the text. A string
// chunk built from it is therefore as long as its field.
std::string name_of(const char* text) {
  kivutils::PString name = kivutils::make_pstring(text);
  return std::string(reinterpret_cast<const char*>(name.image), sizeof name.image);
}

struct BadFile {
  const char* what;
  std::string bytes;
  std::string message;  // "@" stands for the file's path
};

// Only the first '@' is replaced; each expected message names the file once.
std::string with_path(std::string text, const std::string& path) {
  const auto at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, path);
  return text;
}

// MESSAGE ("" for none) and its exit status are the fatal end FATAL took.
void expect_end(const std::optional<nj::test::FatalCaught>& fatal, const std::string& message) {
  EXPECT_EQ(fatal ? fatal->text : "", message);
  EXPECT_EQ(fatal ? fatal->exit_code : 0, nj::test::status_for_message(message));
}

TEST_F(SceneFatal, DamagedSceneFilesEndWithAMessageNamingTheFile) {
  // Two ints of 4: as the payload of a single int field they are 8 bytes against a field of 4.
  const int32_t four[2] = {4, 4};
  const uint16_t strip[2] = {0, 7};
  const std::string corrupt = "Scene file (@) is corrupt: ";
  // A saved tiny scene whose triangle 0 uses vertex 3, one past the last of its three vertices (0
  // to 2).
  const std::string tiny_bad_face = [] {
    _3DL_SCENE tiny = make_tiny_scene();
    tiny.OBJ[0].FACE[0].C = 3;
    loom_io::_3DL_SAVE(tiny, stage_dir + "/face.3dl");
    loom_io::_3DL_FREE(tiny);
    return nj::test::read_file(stage_dir + "/face.3dl");
  }();
  // Messages name chunks by their id number and objects by index and name. The "ab" case adds two
  // stray bytes after a valid file. Cases built on tiny_file or tiny_bad_face have sound framing,
  // so their damage lies only in the values read.
  const BadFile cases[] = {
      {"empty file", "", kRuntimeError},
      {"garbage after the last chunk", tiny_file + "ab", kRuntimeError},
      {"declared size against type and count", chunk_bytes({CTINT, CDFRAMES, 2, 4, 0, 0, "abcd"}),
       "Chunk size corruption !"},
      {"unpacked length differs",
       [&] {
         // Packs two ints (8 bytes), then writes 3 and 12 into the header at byte offsets 4 and 8.
         // The header no longer agrees with what the payload unpacks to.
         std::string c = packed_chunk(CTINT, CDFRAMES, 0, four, 2);
         const int32_t three = 3, twelve = 12;
         std::memcpy(&c[4], &three, 4);
         std::memcpy(&c[8], &twelve, 4);
         return c;
       }(),
       "Chunk size corruption !"},
      {"data type 14", chunk_bytes({14, CDFRAMES, 1, 0, 0, 0, ""}),
       corrupt + "chunk 4 has the unknown data type 14."},
      {"data type 200", chunk_bytes({200, CDFRAMES, 1, 0, 0, 0, ""}),
       corrupt + "chunk 4 has the unknown data type 200."},
      {"negative count", chunk_bytes({CTINT, CDFRAMES, -1, -4, 0, 0, ""}),
       corrupt + "chunk 4 has a negative size."},
      {"payload longer than its field", plain_chunk(CTINT, CDFRAMES, 0, four, 2),
       corrupt + "chunk 4 holds 8 bytes, its field only 4."},
      {"string payload longer than the string", plain_chunk(CTBYTE, CDSCENENAME, 0,
                                                            std::string(300, 'x').data(), 300),
       corrupt + "chunk 3 holds 300 bytes, its field only 256."},
      {"payload past the end", chunk_bytes({CTBYTE, CDFRAMES, 4000, 4000, 0, 0, "xy"}),
       corrupt + "chunk 4 needs 4000 bytes, the file has 2 left."},
      {"packed payload that is not zlib", chunk_bytes({CTINT, CDFRAMES, 1, 4, 6, 0, "abcdef"}),
       corrupt + "chunk 4 cannot be unpacked (zlib error -3)."},
      {"packed payload claiming too much",
       chunk_bytes({CTBYTE, CDFRAMES, 100000000, 100000000, 10, 0, "0123456789"}),
       corrupt + "chunk 4 cannot unpack 10 bytes into 100000000."},
      {"material index past the count",
       int_chunk(CDMATERIALS, 0, 1) + plain_chunk(CTFLOAT, CDMATERIALUTILE, 5, four),
       corrupt + "chunk 16 of material 5 lies outside the 1 materials of the scene."},
      {"object chunk before the object count",
       packed_chunk(CTSTRING, CDOBJECTNAME, 0, name_of("box").data()),
       corrupt + "chunk 33 of object 0 comes before the object count."},
      {"light index -1", plain_chunk(CTBOOLEAN, CDLIGHTENABLED, -1, four),
       corrupt + "chunk 74 of light -1 lies outside the 8 lights of the scene."},
      {"object count the file cannot hold", int_chunk(CDOBJECTS, 0, 1000000),
       corrupt + "the object count 1000000 does not fit in the file."},
      {"negative material count", int_chunk(CDMATERIALS, 0, -2),
       corrupt + "the material count -2 does not fit in the file."},
      {"second material count", int_chunk(CDMATERIALS, 0, 0) + int_chunk(CDMATERIALS, 0, 0),
       corrupt + "chunk 5 repeats the material count."},
      {"triangle past the vertices", tiny_bad_face,
       corrupt + "object 0 (box): triangle 0 uses vertex 3 of 3."},
      {"vertex count past the vertex list", tiny_file + int_chunk(CDOBJECTVERTICES, 0, 5),
       corrupt + "object 0 (box) has 5 vertices but its list holds 3."},
      {"strip index past the vertices",
       tiny_file + int_chunk(CDOBJECTSTRIPLENGTH, 0, 2) +
           packed_chunk(CTWORD, CDOBJECTSTRIP, 0, strip, 2),
       corrupt + "object 0 (box): strip index 1 uses vertex 7 of 3."},
      {"material past the materials", tiny_file + int_chunk(CDOBJECTMATERIAL, 0, 1),
       corrupt + "object 0 (box) uses material 1 of 1."},
      {"render pass past the limit", tiny_file + int_chunk(CDOBJECTPASSNO, 0, 256),
       corrupt + "object 0 (box) uses render pass 256 (at most 255)."},
      {"camera keys without their list", tiny_file + int_chunk(CDCAMERAPOSITIONKEYNUM, 0, 2),
       corrupt + "the camera has 2 position keys but its list holds 0."},
  };
  // Each case gets its own file, and that file's path replaces the '@' in the expected message.
  int n = 0;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file_with("bad" + std::to_string(n++) + ".3dl", c.bytes);
    expect_end(load_fatal(path), with_path(c.message, path));
  }
}

TEST_F(SceneFatal, MissingSceneFileIsNamed) {
  expect_end(load_fatal(stage_dir + "/none.3dl"), "File (" + stage_dir + "/none.3dl) not found.");
}

// End to end, a framing fault makes the probe print only the runtime error text on stderr. It
// exits with the runtime-error status, and no "loaded" appears on stdout.
TEST_F(SceneFatal, DamagedFileEndsTheProcessWithTheRuntimeErrorReport) {
  const std::string path = file_with("empty.3dl", "");
  const nj::test::RunResult r = probe({"load", path});
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_RUNTIME_ERROR);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kRuntimeError + "\n");
}

// With "-v" the probe also writes debug.log. The test reads it from the stage directory, and it
// must hold the same message as stderr.
TEST_F(SceneFatal, TheMessageIsLoggedWithV) {
  const std::string path = file_with("logged.3dl", int_chunk(CDOBJECTS, 0, -1));
  const std::string message =
      "Scene file (" + path + ") is corrupt: the object count -1 does not fit in the file.";
  const nj::test::RunResult r = probe({"load", path, "-v"});
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_NE(nj::test::read_file(stage_dir + "/debug.log").find(message), std::string::npos);
}

// Loading the tiny file through the probe gives status 0, only "loaded" on stdout and an empty
// stderr.
TEST_F(SceneFatal, WellFormedFileLoads) {
  const nj::test::RunResult r = probe({"load", stage_dir + "/tiny.3dl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "loaded\n");
  EXPECT_EQ(r.err, "");
}

// passno and newparticle take only whole 32-bit integers, and a line breaking that ends with the
// runtime error text. An index or pass out of range gets a message naming the object instead. The
// last case checks that a good line ends nothing.
TEST_F(SceneFatal, BadConfigurationLines) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string corrupt = "Config file (@) is corrupt: ";
  const Case cases[] = {
      {"strict integer that is not one", "object(box).passno=two\n", kRuntimeError},
      {"strict integer past 32 bits", "object(box).newparticle=99999999999\n", kRuntimeError},
      {"material index past the materials", "object(box).material=3\n",
       corrupt + "object box gets material 3 of 1."},
      {"render pass past the limit", "object(box).passno=300\n",
       corrupt + "object box gets render pass 300 (at most 255)."},
      {"well-formed", "object(box).passno=3\n", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file_with("bad" + std::to_string(n++) + ".cfg", c.text);
    expect_end(config_fatal(path), with_path(c.message, path));
  }
  // A missing configuration file is named by the path exactly as given, here a relative one.
  expect_end(config_fatal("none.cfg"), "Config file (none.cfg) not found.");
}

// The four numbers follow the test's name. They are the result 54, the size 256 of the scene name
// field (the same 256 as the string case of the load test), its chunk id 3 and index 0.
TEST_F(SceneFatal, PackingErrorNamesResultSizeIdAndIndex) {
  // Without zlib the first packed chunk (the scene name) fails with 54.
  const nj::test::RunResult r = probe({"save-without-zlib", stage_dir + "/out.3dl"});
  EXPECT_EQ(r.status, kivutils::EXIT_CODE_FATAL_MESSAGE);
  EXPECT_EQ(r.err, "Packing error! 54 256 3 0\n");
}

// The vertex list is freed while the count stays 3. The save must end with a message naming the
// object, and no file may remain at OUT afterwards.
TEST_F(SceneFatal, SceneWithACountButNoArrayIsNotWritten) {
  const std::string out = stage_dir + "/broken.3dl";
  _3DL_SCENE scene = make_tiny_scene();
  kivmem::MEM_FREE(scene.OBJ[0].VERTEX);
  expect_end(nj::test::catch_fatal([&] { loom_io::_3DL_SAVE(scene, out); }),
             "Scene file (" + out + ") cannot be written: object 0 (box) has 3 vertices "
             "but no list of them.");
  loom_io::_3DL_FREE(scene);
  EXPECT_FALSE(nj::test::exists(out));
}

}  // namespace
