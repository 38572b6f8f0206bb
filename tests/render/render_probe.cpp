// A program that starts like nightjar (runtime, window, GL) and acts out one
// scenario of the renderer named by its first argument, so that the fatal
// roads can be checked from outside: exit status, stderr, the log.
#include <cstdio>
#include <cstring>
#include <string>

#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "ife/ife_main.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

namespace {

void say(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

loom_format::_3DL_SCENE scene_without_camera(bool with_position) {
  loom_format::_3DL_SCENE s{};
  s.NAME = kivutils::make_pstring("camera less");
  static loom_format::_3DL_KEYVECTOR key{0, 0, -10, 0};
  if (with_position) {
    s.CAMPOSKEYS = 1;
    s.CAMPOSITION = &key;
  }
  return s;
}

void start_values() {
  using namespace loom;
  std::printf("ambient %g %g %g move %g %g %g gscale %g camera %g %g %g %g %g %g flare %d mouse %d %d "
              "rendered %d %d %d framebuffer %d %d\n",
              _3DL_AMBIENT_R, _3DL_AMBIENT_G, _3DL_AMBIENT_B, _3DL_MOVE_X, _3DL_MOVE_Y, _3DL_MOVE_Z, _3DL_GSCALE,
              CAMPOSITION.X, CAMPOSITION.Y, CAMPOSITION.Z, CAMTARGET.X, CAMTARGET.Y, CAMTARGET.Z,
              _3DL_FLARE_INTERNAL, MOUSEX, MOUSEY, _3DL_RENDERED_FACE, _3DL_RENDERED_OBJ, _3DL_RENDERED_PARTICLE,
              _3DL_FBSIZE, _3DL_FRAME_BUFFER_TEXTURE);
}

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  gl::startup();
  glu::startup();
  const std::string scenario = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  if (scenario == "start-values") {
    start_values();
    return 0;
  }
  kivutils::SYSINIT();
  if (kivutils::WMINIT("render probe") != 0) kivutils::SYSEXIT(9);
  kivutils::TXSETBYTEORDER(1);
  if (scenario == "table-full") {
    // Every filter code names another node: 1001 nodes fill the table.
    for (int32_t code = 0; code <= txman::MAXTEXTURES; ++code) txman::TXMAN_LOAD(arg, code);
    say("table filled");
    txman::TXMAN_LOAD(arg, txman::MAXTEXTURES + 1);
    say("loaded past the table");
  }
  if (scenario == "texture") {
    txman::TXMAN_LOAD(arg, txman::LINEAR);
    say("loaded");
  }
  if (scenario == "reload") {
    txman::TXMAN_LOAD(arg, txman::LINEAR);
    std::remove(arg.c_str());
    txman::TXMAN_RELOAD_ALL();
    say("reloaded");
  }
  if (scenario == "no-camera") {
    loom_format::_3DL_SCENE s = scene_without_camera(arg == "render-position-only");
    if (arg == "render" || arg == "render-position-only") loom::_3DL_RENDERSCENEANIM(s, 0.0f);
    if (arg == "flaremap") loom::_3DL_FLAREMAP(s, 0.0f);
    if (arg == "setcam") loom::_3DL_SCENESETCAM(s, {0, -1, 0}, {0, 0, 0});
    if (arg == "setcamanim") loom::_3DL_SCENESETCAMANIM(s, 0.0f);
    if (arg == "mirror") loom::_3DL_RENDERSCENEANIM_MIRROR(s, 0.0f, 1, 1, -1, 1, 0);
    say("rendered");
  }
  if (scenario == "ife") {
    ife_main::IFE_INTERFACE interface{};
    ife_main::IFE_LOAD(interface, arg, "Textures");
    say("loaded " + std::to_string(interface.NUMOFLAYERS));
    ife_main::IFE_FREE(interface);
  }
  kivutils::SYSEXIT(0);
}
