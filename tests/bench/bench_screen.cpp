// What presenting a frame costs through the WM module: the program's picture
// cleared (the least drawing a frame has), then wmUpdate and glFinish, at
// 1920 x 1080 with the picture kept 4:3 and drawn at several render scales,
// against windows of the drawing size that present directly.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" ./bench_screen
#include <SDL2/SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using IntFn = int32_t (*)();

void* open_module(const char* name, int flags) {
  return dlopen((std::string(NIGHTJAR_MODULE_DIR) + "/" + name + ".so").c_str(), flags);
}

// Window width, height and render scale in percent.
void BM_Present(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  void* base = open_module("Base", RTLD_LAZY | RTLD_GLOBAL);
  void* wm = open_module("WM", RTLD_NOW | RTLD_LOCAL);
  if (base == nullptr || wm == nullptr) {
    state.SkipWithError(dlerror());
    return;
  }
  setenv("NIGHTJAR_WIDTH", std::to_string(state.range(0)).c_str(), 1);
  setenv("NIGHTJAR_HEIGHT", std::to_string(state.range(1)).c_str(), 1);
  setenv("NIGHTJAR_RENDER_SCALE", std::to_string(state.range(2) / 100.0).c_str(), 1);
  setenv("NIGHTJAR_VSYNC", "0", 1);
  auto wm_init = reinterpret_cast<int32_t (*)(const char*)>(dlsym(wm, "wmInit"));
  auto wm_update = reinterpret_cast<IntFn>(dlsym(wm, "wmUpdate"));
  auto wm_unload = reinterpret_cast<IntFn>(dlsym(wm, "wmUnLoad"));
  if (wm_init("nightjar screen bench") != 0) {
    state.SkipWithError("no window");
    return;
  }
  auto get_proc = reinterpret_cast<void* (*)(void*, const char*)>(dlsym(base, "dlGetProc"));
  void* gl = reinterpret_cast<void* (*)()>(dlsym(wm, "wmGetGLHandler"))();
  auto clear_colour = reinterpret_cast<decltype(&::glClearColor)>(get_proc(gl, "glClearColor"));
  auto clear = reinterpret_cast<decltype(&::glClear)>(get_proc(gl, "glClear"));
  auto finish = reinterpret_cast<decltype(&::glFinish)>(get_proc(gl, "glFinish"));
  clear_colour(0.2f, 0.3f, 0.4f, 1.0f);
  for (auto _ : state) {
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    wm_update();
    finish();
  }
  state.counters["drawn_width"] = reinterpret_cast<IntFn>(dlsym(wm, "wmGetWidth"))();
  wm_unload();
  dlclose(wm);
}

BENCHMARK(BM_Present)
    ->ArgNames({"w", "h", "scale%"})
    ->Args({1920, 1080, 50})
    ->Args({1920, 1080, 75})
    ->Args({1920, 1080, 100})
    ->Args({1440, 1080, 100})
    ->Args({720, 540, 100})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
