// fuzz_scene: any bytes as a scene file. A load either ends in a fatal
// message or gives a scene whose every count, index and track the renderers
// can trust: the harness walks it the way they do, evaluates its tracks, and
// saves and reloads it.
#include <cstring>

#include "3dloom/_3dl_io.h"
#include "3dloom/_3dl_spline.h"
#include "fuzz_harness.h"
#include "scene_fixture.h"

using namespace loom_format;

namespace {

// Reads what the object and scene renderers read, so AddressSanitizer sees
// any index outside its array.
float touch(const _3DL_SCENE& s) {
  float sum = 0;
  for (int32_t i = 0; i < s.OBJECTS; ++i) {
    const _3DL_OBJECT& o = s.OBJ[i];
    sum += s.MATERIAL[o.MATERIAL].FLARESIZE;
    auto vertex = [&](int32_t v) {
      sum += o.VERTEX[v].X;
      if (o.COLOR) sum += o.CVERTEX[v].G;
      if (o.TEXTURE) sum += o.TEXCOORD[v].U;
      if (o.NORMALS) sum += o.VERTEXNORMAL[v].Z;
    };
    for (int32_t f = 0; f < o.FACES; ++f) {
      vertex(o.FACE[f].A);
      vertex(o.FACE[f].B);
      vertex(o.FACE[f].C);
    }
    for (int32_t k = 0; k < o.STRIPLENGTH; ++k) vertex(o.STRIP[k]);
    for (int32_t k = 0; k < o.ROTKEYS; ++k) sum += o.ROTATE[k].W;
    for (int32_t k = 0; k < o.SCALEKEYS; ++k) sum += o.SCALE[k].Y;
    if (o.POSKEYS != 0) {
      for (float frame : {-1.0f, 0.5f, 17.0f, 1e9f}) {
        _3DL_VECTOR v{};
        loom_spline::SPLINE_LINEAR_POS(v, s, i, frame);
        sum += v.X;
      }
    }
  }
  if (s.CAMPOSKEYS > 0 && s.CAMTARGETKEYS > 0) {
    for (float frame : {-5.0f, 0.0f, 3.25f, 100.0f, 1e7f}) {
      _3DL_VECTOR pos{}, target{};
      loom_spline::SPLINE_CAMVECTORS(pos, target, s, frame);
      sum += pos.X + target.Z;
    }
  }
  for (int l = 0; l < LIGHTS; ++l) {
    if (s.LIGHT[l].POSKEYS > 0) {
      _3DL_VECTOR v{};
      loom_spline::SPLINE_LIGHT_POS(v, s, l, 2.5f);
      sum += v.Y;
    }
  }
  return sum;
}

bool load(_3DL_SCENE& scene, const std::string& path) {
  fuzz::start();
  return !scene_test::try_load(scene, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("scene.3dl", data, size);
  _3DL_SCENE scene;
  if (load(scene, path)) {
    volatile float sink = touch(scene);
    (void)sink;
    // A loaded scene is a scene the writer can store and the reader take back.
    const std::string again = fuzz::write_input("again.3dl", nullptr, 0);
    loom_io::_3DL_SAVE(scene, again);
    _3DL_SCENE copy;
    if (!load(copy, again)) __builtin_trap();
    if (copy.OBJECTS != scene.OBJECTS || copy.MAXPASS != scene.MAXPASS) __builtin_trap();
    loom_io::_3DL_FREE(copy);
  }
  loom_io::_3DL_FREE(scene);
  return 0;
}
