// The content tool: two runs give identical trees, the tool's own checks
// reject damaged files, and the studio in the build tree holds the keyboard
// table the program plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "3dloom/_3dl_io.h"
#include "keyboard.h"
#include "test_support.h"

namespace fs = std::filesystem;
namespace t = nj::test;

namespace {

t::RunResult run_tool(const std::string& dir, std::vector<std::string> args) {
  t::RunOptions o;
  o.args = std::move(args);
  o.env = {{"CI", "1"}};
  o.timeout_seconds = 300;
  return t::run(dir + "/nightjar-content", o);
}

// A staged copy of the tool that has made the whole tree beside itself.
std::string generated_tree() {
  const std::string dir = t::stage("nightjar-content");
  const auto r = run_tool(dir, {"all", "--fonts", NJ_FONT_DIR, "--text", NJ_TEXT_DIR, "--stamp", dir + "/done"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(t::exists(dir + "/done")) << r.out << r.err;
  return t::exists(dir + "/done") ? dir : std::string();
}

std::vector<std::string> tree_files(const std::string& dir) {
  std::vector<std::string> files;
  for (const char* folder : t::DATA_FOLDERS)
    for (const auto& e : fs::recursive_directory_iterator(fs::path(dir) / folder))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir).string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ContentTool, TwoRunsGiveIdenticalBytes) {
  const std::string a = generated_tree(), b = generated_tree();
  ASSERT_FALSE(a.empty() || b.empty());
  const auto files_a = tree_files(a), files_b = tree_files(b);
  ASSERT_EQ(files_a, files_b);
  EXPECT_GT(files_a.size(), 60u);
  for (const auto& f : files_a) EXPECT_EQ(t::read_file(a + "/" + f), t::read_file(b + "/" + f)) << f;
  t::remove_tree(a);
  t::remove_tree(b);
}

// Each case damages one file of a good tree; the check must fail and name it.
struct Damage {
  const char* name;
  const char* file;
  std::function<void(const std::string&)> apply;
};

TEST(ContentTool, ChecksRejectDamagedTrees) {
  const std::string dir = generated_tree();
  ASSERT_FALSE(dir.empty());
  const std::vector<Damage> cases = {
      {"short image sequence", "Data/zsizsa.dat",
       [](const std::string& p) { fs::resize_file(p, 12288 * 99); }},
      {"missing overlay picture", "Textures/ife_korok_title.tga", [](const std::string& p) { fs::remove(p); }},
      {"fade-out past its part", "Interfaces/fadeout.ife",
       [](const std::string& p) {
         std::string s = t::read_file(p);
         s.replace(s.find("\n985 "), 5, "\n1200 ");
         t::write_file(p, s);
       }},
      {"take too short", "Data/built.mcd",
       [](const std::string& p) {
         std::string s = t::read_file(p);
         const int32_t keys = 900;  // the file then ends early too
         std::memcpy(s.data() + 4, &keys, 4);
         s.resize(8 + 80 * (31 + 12 * 900));
         t::write_file(p, s);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.file;
    const std::string saved = t::read_file(path);
    c.apply(path);
    const auto r = run_tool(dir, {"check", "--stamp", dir + "/checked"});
    EXPECT_FALSE(t::exists(dir + "/checked"));
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    t::write_file(path, saved);
  }
  const auto good = run_tool(dir, {"check", "--stamp", dir + "/checked"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(t::exists(dir + "/checked"));
  t::remove_tree(dir);
}

// The shipped studio, loaded as the program loads it.
TEST(ContentTree, StudioKeysFollowTheKeyboardTable) {
  t::init_runtime();
  const std::string file = t::build_dir() + "/3DData/studio_test4.3dl";
  ASSERT_TRUE(t::exists(file));
  loom_format::_3DL_SCENE s;
  std::memset(&s, 0, sizeof s);
  loom_io::_3DL_LOAD(s, file);
  ASSERT_GE(s.OBJECTS, content::STUDIO_OBJECTS);
  ASSERT_GT(s.MATERIALS, content::MAT_WHITE_DOWN);
  for (int i = 0; i < content::KEY_COUNT; ++i) {
    const int note = content::KEY_LOW_NOTE + i;
    const auto& key = s.OBJ[content::GOMB[i]];
    SCOPED_TRACE("note " + std::to_string(note));
    EXPECT_EQ(key.MATERIAL, content::is_black_note(note) ? content::MAT_BLACK_UP : content::MAT_WHITE_UP);
    ASSERT_EQ(key.POSKEYS, 1);
    // Tipping 3 degrees about the origin lowers the front edge: the origin is
    // the hinge at the back of the key.
    float front = 0, back = -1e9f;
    for (int v = 0; v < key.VERTICES; ++v) {
      front = std::min(front, key.VERTEX[v].Y);
      back = std::max(back, key.VERTEX[v].Y);
    }
    EXPECT_NEAR(back, 0.0f, 0.01f);
    EXPECT_LT(front * std::sin(3.0f * 3.14159265f / 180.0f), -4.0f);
  }
  loom_io::_3DL_FREE(s);
}

}  // namespace
