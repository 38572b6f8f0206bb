// fuzz_config: any text as a configuration file over a loaded scene. Lines
// that end the load are fatal messages; after every other text each object's
// material is a material of the scene and the highest pass stays in range.
#include "3dloom/_3dl_io.h"
#include "fuzz_harness.h"
#include "scene_fixture.h"

using namespace loom_format;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("scene.cfg", data, size);
  _3DL_SCENE scene = scene_test::make_full_scene();
  fuzz::survives([&] {
    loom_io::_3DL_LOADCFG(scene, path);
    for (int32_t i = 0; i < scene.OBJECTS; ++i) {
      const int32_t m = scene.OBJ[i].MATERIAL;
      if (m < 0 || m >= scene.MATERIALS) __builtin_trap();
    }
    if (scene.MAXPASS < 0 || scene.MAXPASS > loom_io::MAX_PASSNO) __builtin_trap();
  });
  loom_io::_3DL_FREE(scene);
  return 0;
}
