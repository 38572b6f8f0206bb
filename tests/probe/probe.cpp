/*
 * Starts kivmem and kivutils, finds the area named by argv[1], runs that area's start-up hooks,
 * then hands the remaining words to its scenario. A scenario returning true ends the process with
 * status 0. No matching area, or a scenario refusing its words, falls through to "unknown
 * scenario" and status 2.
 */
#include "probe.h"

#include <cstdio>
#include <cstring>

#include "al/al.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

namespace probe {

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace probe

namespace {

void no_hooks() {}

void gl_hooks() {
  gl::startup();
  glu::startup();
}

void sound_hooks() {
  al::startup();
  vorbis::startup();
  kivsoundsystem::startup();
  kivutils::SYSZLINIT();
}

void zlib_hook() { kivutils::SYSZLINIT(); }

struct Area {
  const char* name;
  void (*hooks)();  // start-up after kivmem's and kivutils'
  bool (*scenario)(const probe::Args&);
};

const Area AREAS[] = {
    {"runtime", gl_hooks, probe::runtime_scenario}, {"render", gl_hooks, probe::render_scenario},
    {"sound", sound_hooks, probe::sound_scenario},  {"scene", no_hooks, probe::scene_scenario},
    {"mocap", no_hooks, probe::mocap_scenario},     {"sync", no_hooks, probe::sync_scenario},
};

// A scene saved without zlib is the one scenario that starts without it.
bool scene_wants_zlib(const probe::Args& args) { return args[0] != "save-without-zlib"; }

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  const std::string area = argc > 1 ? argv[1] : "";
  // With argc of 1 the range is argv+1 to argv+1, so words is empty and args[0] gives "".
  const probe::Args args{std::vector<std::string>(argv + (argc > 1 ? 2 : 1), argv + argc)};
  for (const Area& a : AREAS) {
    if (area != a.name) continue;
    a.hooks();
    // Scene's hooks are empty, so zlib starts here unless the scenario is save-without-zlib.
    if (area == "scene" && scene_wants_zlib(args)) zlib_hook();
    if (a.scenario(args)) return 0;
  }
  probe::say("unknown scenario");
  return 2;
}
