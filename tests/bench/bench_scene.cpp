// Loading a large scene: 300 objects of 340 triangles each (102,000 in all)
// with normals, texture coordinates and a position track, as the demo's
// densest scenes carry them; and writing it back, as the content tool does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "test_support.h"

using namespace loom_format;

namespace {

constexpr int kObjects = 300;
constexpr int kColumns = 17, kRows = 10;  // quads per object: 340 triangles

template <class T>
T* array_of(int32_t count) {
  T* array = nullptr;
  kivmem::MEM_GET(array, count * static_cast<int32_t>(sizeof(T)), "bench");
  return array;
}

void make_grid(_3DL_OBJECT& o, int index) {
  o.NAME.set("grid" + std::to_string(index));
  o.VISIBLE = 1;
  o.NORMALS = o.TEXTURE = 1;
  o.VERTICES = (kColumns + 1) * (kRows + 1);
  o.VERTEX = array_of<_3DL_VECTOR>(o.VERTICES);
  o.VERTEXNORMAL = array_of<_3DL_VECTOR>(o.VERTICES);
  o.TEXCOORD = array_of<_3DL_TEXTCOORD>(o.VERTICES);
  for (int r = 0; r <= kRows; ++r) {
    for (int c = 0; c <= kColumns; ++c) {
      const int v = r * (kColumns + 1) + c;
      const float h = std::sin(0.37f * c + index) * std::cos(0.51f * r - index);
      o.VERTEX[v] = {static_cast<float>(c) + index * 20.0f, static_cast<float>(r), 3 * h};
      o.VERTEXNORMAL[v] = {-h * 0.3f, h * 0.2f, 1};
      o.TEXCOORD[v] = {c / static_cast<float>(kColumns), r / static_cast<float>(kRows)};
    }
  }
  o.FACES = 2 * kColumns * kRows;
  o.FACE = array_of<_3DL_FACE>(o.FACES);
  int f = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int v = r * (kColumns + 1) + c;
      o.FACE[f++] = {v, v + 1, v + kColumns + 1};
      o.FACE[f++] = {v + 1, v + kColumns + 2, v + kColumns + 1};
    }
  }
  o.STRIP = array_of<uint16_t>(0);
  o.POSKEYS = 8;
  o.POSITION = array_of<_3DL_KEYVECTOR>(8);
  for (int k = 0; k < 8; ++k) o.POSITION[k] = {k * 75, 0, static_cast<float>(k), 0};
}

_3DL_SCENE make_large_scene() {
  _3DL_SCENE s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.NAME.set("large");
  s.MATERIALS = 40;
  s.MATERIAL = array_of<_3DL_MATERIAL>(s.MATERIALS);
  std::memset(static_cast<void*>(s.MATERIAL), 0, sizeof(_3DL_MATERIAL) * s.MATERIALS);
  for (int m = 0; m < s.MATERIALS; ++m) s.MATERIAL[m].NAME.set("mat" + std::to_string(m));
  s.OBJECTS = kObjects;
  s.OBJ = array_of<_3DL_OBJECT>(kObjects);
  std::memset(static_cast<void*>(s.OBJ), 0, sizeof(_3DL_OBJECT) * kObjects);
  for (int i = 0; i < kObjects; ++i) {
    make_grid(s.OBJ[i], i);
    s.OBJ[i].MATERIAL = i % s.MATERIALS;
  }
  s.CAMPOSKEYS = s.CAMTARGETKEYS = 30;
  s.CAMPOSITION = array_of<_3DL_KEYVECTOR>(30);
  s.CAMTARGET = array_of<_3DL_KEYVECTOR>(30);
  for (int k = 0; k < 30; ++k) {
    s.CAMPOSITION[k] = {k * 20, k * 10.0f, 5, 20};
    s.CAMTARGET[k] = {k * 20, k * 10.0f + 30, 0, 0};
  }
  return s;
}

struct LargeFile {
  std::string dir, file;
  ~LargeFile() { nj::test::remove_tree(dir); }
};

const std::string& large_file() {
  static const LargeFile made = [] {
    nj::test::init_runtime();
    LargeFile f;
    f.dir = nj::test::make_temp_dir("nightjar-bench-scene");
    f.file = f.dir + "/large.3dl";
    _3DL_SCENE scene = make_large_scene();
    loom_io::_3DL_SAVE(scene, f.file);
    loom_io::_3DL_FREE(scene);
    return f;
  }();
  return made.file;
}

void BM_LoadLargeScene(benchmark::State& state) {
  const std::string& file = large_file();
  const int64_t bytes = static_cast<int64_t>(nj::test::read_file(file).size());
  for (auto _ : state) {
    _3DL_SCENE scene;
    std::memset(static_cast<void*>(&scene), 0, sizeof scene);
    loom_io::_3DL_LOAD(scene, file);
    benchmark::DoNotOptimize(scene.OBJ);
    loom_io::_3DL_FREE(scene);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024;
  state.counters["triangles"] = kObjects * 2 * kColumns * kRows;
}
BENCHMARK(BM_LoadLargeScene)->Unit(benchmark::kMillisecond);

void BM_SaveLargeScene(benchmark::State& state) {
  const std::string& file = large_file();
  _3DL_SCENE scene;
  std::memset(static_cast<void*>(&scene), 0, sizeof scene);
  loom_io::_3DL_LOAD(scene, file);
  const std::string out = file + ".out";
  for (auto _ : state) loom_io::_3DL_SAVE(scene, out);
  loom_io::_3DL_FREE(scene);
}
BENCHMARK(BM_SaveLargeScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
