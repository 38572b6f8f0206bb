// render: the texture manager, the scene renderer without a camera, the
// interface loader and the engine's start values (src/3dloom, src/ife), in a
// window like the program's.
#include <cstdio>
#include <string>

#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "ife/ife_main.h"
#include "kivutils/kivutils.h"
#include "probe.h"
#include "scene_fixture.h"

namespace {

void start_values() {
  using namespace loom;
  std::printf("ambient %g %g %g move %g %g %g gscale %g camera %g %g %g %g %g %g flare %d mouse %d %d "
              "rendered %d %d %d framebuffer %d %d\n",
              _3DL_AMBIENT_R, _3DL_AMBIENT_G, _3DL_AMBIENT_B, _3DL_MOVE_X, _3DL_MOVE_Y, _3DL_MOVE_Z, _3DL_GSCALE,
              CAMPOSITION.X, CAMPOSITION.Y, CAMPOSITION.Z, CAMTARGET.X, CAMTARGET.Y, CAMTARGET.Z,
              _3DL_FLARE_INTERNAL, MOUSEX, MOUSEY, _3DL_RENDERED_FACE, _3DL_RENDERED_OBJ, _3DL_RENDERED_PARTICLE,
              _3DL_FBSIZE, _3DL_FRAME_BUFFER_TEXTURE);
}

void textures(const std::string& scenario, const std::string& file) {
  if (scenario == "table-full") {
    // Every filter code names another node: 1001 nodes fill the table.
    for (int32_t code = 0; code <= txman::MAXTEXTURES; ++code) txman::TXMAN_LOAD(file, code);
    probe::say("table filled");
    txman::TXMAN_LOAD(file, txman::MAXTEXTURES + 1);
    probe::say("loaded past the table");
  }
  if (scenario == "texture") {
    txman::TXMAN_LOAD(file, txman::LINEAR);
    probe::say("loaded");
  }
  if (scenario == "reload") {
    txman::TXMAN_LOAD(file, txman::LINEAR);
    std::remove(file.c_str());
    txman::TXMAN_RELOAD_ALL();
    probe::say("reloaded");
  }
}

void without_camera(const std::string& variant) {
  loom_format::_3DL_SCENE s = scene_test::scene_without_camera(variant == "render-position-only");
  if (variant == "render" || variant == "render-position-only") loom::_3DL_RENDERSCENEANIM(s, 0.0f);
  if (variant == "flaremap") loom::_3DL_FLAREMAP(s, 0.0f);
  if (variant == "setcam") loom::_3DL_SCENESETCAM(s, {0, -1, 0}, {0, 0, 0});
  if (variant == "setcamanim") loom::_3DL_SCENESETCAMANIM(s, 0.0f);
  if (variant == "mirror") loom::_3DL_RENDERSCENEANIM_MIRROR(s, 0.0f, 1, 1, -1, 1, 0);
  probe::say("rendered");
}

void interface(const std::string& file) {
  ife_main::IFE_INTERFACE loaded{};
  ife_main::IFE_LOAD(loaded, file, "Textures");
  probe::say("loaded " + std::to_string(loaded.NUMOFLAYERS));
  ife_main::IFE_FREE(loaded);
}

}  // namespace

namespace probe {

bool render_scenario(const Args& args) {
  const std::string scenario = args[0];
  if (scenario == "start-values") {
    start_values();
    return true;
  }
  const bool known = scenario == "table-full" || scenario == "texture" || scenario == "reload" ||
                     scenario == "no-camera" || scenario == "ife";
  if (!known) return false;
  kivutils::SYSINIT();
  if (kivutils::WMINIT("render probe") != 0) kivutils::SYSEXIT(9);
  kivutils::TXSETBYTEORDER(1);
  textures(scenario, args[1]);
  if (scenario == "no-camera") without_camera(args[1]);
  if (scenario == "ife") interface(args[1]);
  kivutils::SYSEXIT(0);
}

}  // namespace probe
