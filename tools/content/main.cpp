// nightjar-content — makes the demo's data tree (everything but the music)
// beside the program in the build tree, and checks it with the program's
// loaders.
//
// Usage: nightjar-content GROUP [--fonts DIR] [--text DIR] [--score FILE]
//                               [--music] [--stamp FILE]
//   common       Textures/flare_rgb.tga, spark.tga, white.tga, Data/zsizsa.dat
//   interfaces   Interfaces/*.ife and their pictures (needs --fonts, --text)
//   mocap        Data/built.mcd (the dancer's tempo from --score)
//   scene:NAME   3DData/NAME.3dl and its textures
//   check        loads the whole tree back (--music: the soundtrack too)
//   all          every group, then check
// Paths are relative to the tool's own folder (the build root), where the
// runtime start-up puts the working directory. On success the stamp file
// (when given) is written last; any failure exits with status 1, and a
// loader that ends the program itself leaves no stamp, which the build
// notices.
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "checks.h"
#include "content_common.h"
#include "interfaces.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "kivutils/tl.h"
#include "kivutils/z.h"
#include "mocap_take.h"
#include "scenes.h"
#include "textures.h"

namespace {

struct Options {
  std::string group;
  std::string fonts = "/usr/share/fonts/truetype/dejavu";
  std::string text;
  std::string score;
  std::string stamp;
  bool music = false;
};

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) content::fail("missing value after " + a);
      return argv[++i];
    };
    if (a == "--fonts") o.fonts = value();
    else if (a == "--text") o.text = value();
    else if (a == "--score") o.score = value();
    else if (a == "--stamp") o.stamp = value();
    else if (a == "--music") o.music = true;
    else if (!a.empty() && a[0] != '-' && o.group.empty()) o.group = a;
    else content::fail("unknown argument: " + a);
  }
  if (o.group.empty()) content::fail("no group given (common, interfaces, mocap, scene:NAME, check, all)");
  return o;
}

// The tempo of part 7's section of the score ("section 7 ... from=A to=B
// bars=N", four beats a bar); 122 BPM when the score does not say.
content::DanceTempo dance_tempo(const std::string& score) {
  content::DanceTempo tempo;
  if (score.empty()) return tempo;
  std::istringstream in(content::read_text(score));
  const std::regex section(R"(^section\s+7\s.*from=([0-9.]+)\s+to=([0-9.]+)\s+bars=([0-9]+))");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, section)) {
      const double from = std::stod(m[1]), to = std::stod(m[2]), bars = std::stod(m[3]);
      if (to > from && bars > 0) tempo.bpm = 60.0 * tempo.beats_per_bar * bars / (to - from);
    }
  }
  return tempo;
}

void run_group(const std::string& group, const Options& o) {
  const std::string root = ".";
  if (group == "common") {
    content::make_common_textures(root);
    content::make_zsizsa(root);
  } else if (group == "interfaces") {
    if (o.text.empty()) content::fail("interfaces need --text");
    content::make_interfaces({root, o.fonts, o.text});
  } else if (group == "mocap") {
    const content::DanceTempo tempo = dance_tempo(o.score);
    std::printf("nightjar-content: the dancer moves at %.2f BPM\n", tempo.bpm);
    content::make_mocap(root + "/Data/built.mcd", tempo);
  } else if (group.rfind("scene:", 0) == 0) {
    content::make_scene(group.substr(6), root);
  } else if (group == "check") {
    kivutils::SYSTLINIT();
    const content::CheckReport report = content::check_tree(o.music);
    for (const auto& line : report.lines) std::printf("  %s\n", line.c_str());
  } else if (group == "all") {
    for (const char* g : {"common", "interfaces", "mocap"}) run_group(g, o);
    for (const auto& s : content::SCENES) run_group(std::string("scene:") + s.name, o);
    run_group("check", o);
  } else {
    content::fail("unknown group: " + group);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  kivutils::SYSZLINIT();
  try {
    const Options o = parse_args(argc, argv);
    if (!o.stamp.empty()) std::remove(o.stamp.c_str());
    run_group(o.group, o);
    if (!o.stamp.empty()) content::write_text(o.stamp, o.group + " done\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nightjar-content: %s\n", e.what());
    return 1;
  }
  return 0;
}
