// Frame rate of every timeline part with the generated data: the program's
// start-up and loading sequence, then each part procedure drawn frame after
// frame and presented like the main loop does. Local time advances four
// sixtieths of a second a frame, so a run of a few seconds sweeps the whole
// part (particles still advance one step a frame). Reports frames per second
// per part (items_per_second) in wall-clock time.
//
// Run under a display at the demo's benchmark size, for example with the
// environment NIGHTJAR_WIDTH=800 NIGHTJAR_HEIGHT=600 NIGHTJAR_VSYNC=0
// NIGHTJAR_NOSOUND=1 NIGHTJAR_BATCH=1 and "xvfb-run -a ./bench_content".
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gl/gl.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivutils/kivutils.h"
#include "main/includes/init.h"
#include "main/includes/misc.h"

namespace {

struct Part {
  const char* name;
  int32_t start, length;  // ms on the timeline
  void (*draw)(float T);
};

constexpr Part PARTS[] = {
    {"part1_low_poly_1", 0, 29200, demo::PART1},     {"part2_low_poly_2", 29200, 26800, demo::PART2},
    {"part3_low_poly_3", 56000, 47400, demo::PART3}, {"part4_blending", 103400, 14800, demo::PART4},
    {"part5_high_poly_1", 118200, 43700, demo::PART5}, {"part6_high_poly_2", 161900, 43100, demo::PART6},
    {"part7_motion_capture", 205000, 59000, demo::PART7}, {"part8_fillrate", 264000, 18000, demo::PART8},
};

void BM_Part(benchmark::State& state, const Part& part) {
  double t = 0;
  for (auto _ : state) {
    kivmusicsync::MSPROCESSMESSAGES(part.start + static_cast<int32_t>(t));
    part.draw(static_cast<float>(t));
    kivutils::WMUPDATE();
    t += 4 * 1000.0 / 60.0;
    if (t >= part.length) t = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(1, argv);
  demo::run_startup_hooks();
  demo::STARTUP();
  demo::LOADDATA();
  kivmusicsync::MSRESCALETIME(kivsoundsystem::SSMUSICLENGTH("Data/demo21.ogg"));
  for (const Part& part : PARTS)
    benchmark::RegisterBenchmark(part.name, BM_Part, part)->UseRealTime()->MinTime(6.0)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kivutils::SYSEXIT(0);
}
