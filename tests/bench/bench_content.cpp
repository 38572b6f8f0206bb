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
#include <iterator>

#include "gl/gl.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivutils/kivutils.h"
#include "main/includes/init.h"
#include "main/includes/misc.h"
#include "main/includes/timeline.h"

namespace {

// The benchmarks' names of the parts, in timeline order; where each part
// lies and what draws it come from the timeline.
constexpr const char* BENCH_NAMES[] = {
    "part1_low_poly_1",  "part2_low_poly_2",  "part3_low_poly_3",     "part4_blending",
    "part5_high_poly_1", "part6_high_poly_2", "part7_motion_capture", "part8_fillrate",
};
static_assert(std::size(BENCH_NAMES) == std::size(demo::TIMELINE));

void BM_Part(benchmark::State& state, const demo::TimelinePart& part) {
  double t = 0;
  for (auto _ : state) {
    kivmusicsync::MSPROCESSMESSAGES(part.start + static_cast<int32_t>(t));
    part.draw(static_cast<float>(t));
    kivutils::WMUPDATE();
    t += 4 * 1000.0 / 60.0;
    if (t >= part.end - part.start) t = 0;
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
  for (std::size_t i = 0; i < std::size(demo::TIMELINE); ++i)
    benchmark::RegisterBenchmark(BENCH_NAMES[i], BM_Part, demo::TIMELINE[i])->UseRealTime()->MinTime(6.0)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kivutils::SYSEXIT(0);
}
