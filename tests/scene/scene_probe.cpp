// Runs one scene operation the way the program would, so that tests can watch
// its fatal roads from outside (message, exit status, log):
//
//   test_scene_probe load FILE              load a scene file
//   test_scene_probe config SCENE CONFIG    load a scene file, then a config
//   test_scene_probe save-without-zlib OUT  save a scene with zlib unbound
//   test_scene_probe save-without-vertices OUT  save a scene whose object has
//                                           a vertex count but no vertex list
//
// Prints "loaded" when the operation returns. Append "-v" for a debug.log.
#include <cstdio>
#include <cstring>
#include <string>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "scene_fixture.h"

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  const std::string scenario = argc > 1 ? argv[1] : "";
  const std::string first = argc > 2 ? argv[2] : "";
  const std::string second = argc > 3 ? argv[3] : "";
  if (scenario != "save-without-zlib") kivutils::SYSZLINIT();

  loom_format::_3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  if (scenario == "load") {
    loom_io::_3DL_LOAD(scene, first);
  } else if (scenario == "config") {
    loom_io::_3DL_LOAD(scene, first);
    loom_io::_3DL_LOADCFG(scene, second);
  } else if (scenario == "save-without-zlib") {
    scene = scene_test::make_tiny_scene();
    loom_io::_3DL_SAVE(scene, first);
  } else if (scenario == "save-without-vertices") {
    scene = scene_test::make_tiny_scene();
    kivmem::MEM_FREE(scene.OBJ[0].VERTEX);
    loom_io::_3DL_SAVE(scene, first);
  } else {
    std::printf("unknown scenario\n");
    return 1;
  }
  std::printf("loaded\n");
  loom_io::_3DL_FREE(scene);
  return 0;
}
