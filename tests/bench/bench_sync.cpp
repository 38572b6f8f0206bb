// Per-frame sync dispatch: a piece of 20,000 events over 12 tracks (notes and
// controllers), rescaled to 282 s; every frame replays the events up to the
// frame's time, so the frame at the end of the piece costs the most.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kivmusicsync/kivmusicsync.h"
#include "test_support.h"

using namespace kivmusicsync;

namespace {

constexpr int kEvents = 20000;
constexpr int kTracks = 12;
constexpr int32_t kMusicMs = 282000;

void load_piece() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  nj::test::init_runtime();
  std::vector<TSYNCTRACK> tracks(kTracks);
  for (int t = 0; t < kTracks; ++t) tracks[t].NAME = kivutils::make_pstring("track" + std::to_string(t));
  std::vector<TSYNCDATA> events;
  for (int i = 0; i < kEvents; ++i) {
    const uint8_t track = static_cast<uint8_t>(i % kTracks);
    const uint8_t type = i % 10 == 9 ? 3 : static_cast<uint8_t>(1 + (i / kTracks) % 2);
    events.push_back({i * 14, type, track, static_cast<uint8_t>(type == 3 ? 7 : 36 + i % 60),
                      static_cast<uint8_t>(i % 128)});
  }
  TMUSICSYNC sync{kivutils::make_pstring("bench"), 120, 96, kTracks, kEvents * 14, kEvents,
                  tracks.data(), events.data()};
  const std::string dir = nj::test::make_temp_dir("nightjar-bench-sync");
  write_sync_file(sync, dir + "/piece.msd");
  MSLOADSYNCDATA(dir + "/piece.msd");
  MSRESCALETIME(kMusicMs);
  nj::test::remove_tree(dir);
}

void BM_DispatchAt(benchmark::State& state) {
  load_piece();
  const auto time = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    MSPROCESSMESSAGES(time);
    benchmark::DoNotOptimize(INSTRUMENTS[0].KEYS[4]);
  }
  state.counters["events"] = kEvents;
}
BENCHMARK(BM_DispatchAt)->Arg(0)->Arg(kMusicMs / 2)->Arg(kMusicMs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
