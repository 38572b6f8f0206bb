// Decoding the demo's soundtrack: a 282-second 44100 Hz stereo Ogg Vorbis
// file (tones over noise, so the encoder spends bits like it would on
// music), decoded whole by the Vorbis module the way the player loads it,
// and its length found without decoding.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "kivsoundsystem/vorbis.h"
#include "ogg_writer.h"
#include "test_support.h"

namespace {

constexpr int kSeconds = 282;

// Made once, removed when the benchmark ends.
struct Soundtrack {
  std::string dir, file;
  ~Soundtrack() { nj::test::remove_tree(dir); }
};

const std::string& soundtrack() {
  static const Soundtrack made = [] {
    nj::test::init_runtime();
    vorbis::SYSVORBISINIT();
    Soundtrack s;
    s.dir = nj::test::make_temp_dir("nightjar-bench-vorbis");
    s.file = s.dir + "/demo.ogg";
    nj::test::ToneTrack track;
    track.frames = int64_t{kSeconds} * 44100;
    track.frequencies = {220, 330};
    track.amplitude = 0.3f;
    track.noise = 0.2f;
    track.quality = 0.4f;
    nj::test::write_tones(s.file, track);
    return s;
  }();
  return made.file;
}

void BM_VorbisDecodeSoundtrack(benchmark::State& state) {
  const std::string& file = soundtrack();
  int64_t bytes = 0;
  for (auto _ : state) {
    vorbis::POGGFILE ogg = vorbis::OGGLOAD(file);
    if (ogg == nullptr) {
      state.SkipWithError("soundtrack did not decode");
      break;
    }
    bytes = ogg->SIZE;
    vorbis::OGGFREE(ogg);
  }
  state.counters["pcm_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["ogg_kbit_s"] =
      static_cast<double>(std::filesystem::file_size(file)) * 8 / 1000 / kSeconds;
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDecodeSoundtrack)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_VorbisSizeWithoutDecoding(benchmark::State& state) {
  const std::string& file = soundtrack();
  for (auto _ : state) benchmark::DoNotOptimize(vorbis::OGGSIZE(file));
}
BENCHMARK(BM_VorbisSizeWithoutDecoding)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
