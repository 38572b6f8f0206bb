// The stages of making the soundtrack, per 10 s of the demo's own score:
// reading the score, FluidSynth rendering, mastering and Vorbis encoding.
// The whole piece (284 s) costs about 28 times the render, mastering and
// encode figures; it must stay within a minute on the project's machines.
#include <benchmark/benchmark.h>

#include <string>

#include "levels.h"
#include "ogg_encode.h"
#include "render.h"
#include "score.h"
#include "test_support.h"

namespace {

constexpr double kSeconds = 10.0;

const music_score::Score& demo_score() {
  static music_score::Score score;
  static bool loaded = false;
  if (!loaded) {
    std::string error;
    if (!music_score::load_score(NJ_SCORE, score, error)) std::abort();
    loaded = true;
  }
  return score;
}

// The first 10 s of the dance (part 7), the busiest section.
music_score::Score dance_excerpt() {
  music_score::Score score = demo_score();
  const double from = 205.0;
  for (music_score::Note& n : score.notes) {
    n.start -= from;
    n.end -= from;
  }
  std::erase_if(score.notes, [](const music_score::Note& n) { return n.start < 0.0; });
  for (music_score::Control& c : score.controls) c.time = std::max(0.0, c.time - from);
  score.length = kSeconds;
  return score;
}

const music_render::Audio& rendered_excerpt() {
  static music_render::Audio audio;
  if (audio.frames == 0) {
    std::string error;
    if (!music_render::render_score(dance_excerpt(), NJ_SOUNDFONT, audio, error)) std::abort();
  }
  return audio;
}

void BM_ReadScore(benchmark::State& state) {
  for (auto _ : state) {
    music_score::Score score;
    std::string error;
    benchmark::DoNotOptimize(music_score::load_score(NJ_SCORE, score, error));
  }
}
BENCHMARK(BM_ReadScore)->Unit(benchmark::kMillisecond);

void BM_Render10s(benchmark::State& state) {
  const music_score::Score score = dance_excerpt();
  for (auto _ : state) {
    music_render::Audio audio;
    std::string error;
    benchmark::DoNotOptimize(music_render::render_score(score, NJ_SOUNDFONT, audio, error));
  }
}
BENCHMARK(BM_Render10s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Master10s(benchmark::State& state) {
  const music_render::Audio& source = rendered_excerpt();
  for (auto _ : state) {
    music_render::Audio audio = source;
    music_levels::remove_dc(audio);
    music_levels::limit(audio, -3.0, -1.2);
    music_levels::normalise(audio, -1.3);
    benchmark::DoNotOptimize(audio.left.data());
  }
}
BENCHMARK(BM_Master10s)->Unit(benchmark::kMillisecond);

void BM_Encode10s(benchmark::State& state) {
  const music_render::Audio& audio = rendered_excerpt();
  const std::string dir = nj::test::make_temp_dir("nightjar-bench-music");
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(music_ogg::encode_file(audio, 0.45, "bench", dir + "/x.ogg", error));
  }
  nj::test::remove_tree(dir);
}
BENCHMARK(BM_Encode10s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
