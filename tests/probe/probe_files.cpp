// scene, mocap, sync: the data file loaders and writers (src/3dloom's scene
// file and configuration text, src/mocap, src/kivmusicsync). Each prints
// "loaded" when its operation returns.
//
//   scene load FILE                    load a scene file
//   scene config SCENE CONFIG          load a scene file, then a config
//   scene save-without-zlib OUT        save a scene with zlib unbound
//   mocap load FILE                    load a motion-capture file
//   sync load FILE                     load a sync file
//   sync rescale FILE MS               load it, then rescale to MS
#include <cstdlib>
#include <cstring>
#include <string>

#include "3dloom/_3dl_io.h"
#include "kivmusicsync/kivmusicsync.h"
#include "mocap/mocap_io.h"
#include "probe.h"
#include "scene_fixture.h"

namespace probe {

bool scene_scenario(const Args& args) {
  const std::string scenario = args[0];
  loom_format::_3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  if (scenario == "load") {
    loom_io::_3DL_LOAD(scene, args[1]);
  } else if (scenario == "config") {
    loom_io::_3DL_LOAD(scene, args[1]);
    loom_io::_3DL_LOADCFG(scene, args[2]);
  } else if (scenario == "save-without-zlib") {
    scene = scene_test::make_tiny_scene();
    loom_io::_3DL_SAVE(scene, args[1]);
  } else {
    return false;
  }
  say("loaded");
  loom_io::_3DL_FREE(scene);
  return true;
}

bool mocap_scenario(const Args& args) {
  if (args[0] != "load") return false;
  mocap_io::MOCAP_SCENE take{};
  mocap_io::MOCAP_LOAD(take, args[1]);
  say("loaded");
  mocap_io::MOCAP_FREE(take);
  return true;
}

bool sync_scenario(const Args& args) {
  if (args[0] != "load" && args[0] != "rescale") return false;
  kivmusicsync::MSLOADSYNCDATA(args[1]);
  if (args[0] == "rescale") kivmusicsync::MSRESCALETIME(std::atoi(args[2].c_str()));
  say("loaded");
  return true;
}

}  // namespace probe
