// Writes the seed corpus of fuzz_vorbis into the folder given as argument:
// a few tiny Ogg Vorbis files made with libvorbisenc (rates, channel counts,
// a chained file) and truncated copies of them.
//   make_vorbis_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ogg_writer.h"

namespace {

void save(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
}

nj::test::ToneTrack track(int rate, int64_t frames, std::vector<double> frequencies, int serial = 1) {
  nj::test::ToneTrack t;
  t.rate = rate;
  t.frames = frames;
  t.frequencies = std::move(frequencies);
  t.quality = -0.1f;
  t.serial = serial;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_vorbis_seeds <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    std::string name;
    std::string data;
  };
  std::vector<Seed> seeds = {
      {"stereo", nj::test::encode_tones(track(44100, 2000, {440, 660}))},
      {"mono_8k", nj::test::encode_tones(track(8000, 1500, {500}))},
      {"surround", nj::test::encode_tones(track(22050, 1000, {300, 500, 700, 400, 800, 100}))},
      {"chained", nj::test::encode_tones(track(44100, 3000, {440, 660})) +
                      nj::test::encode_tones(track(11025, 800, {300}, 2))},
  };
  for (const Seed& seed : seeds) {
    save(dir + "/" + seed.name + ".ogg", seed.data);
    save(dir + "/" + seed.name + "_half.ogg", seed.data.substr(0, seed.data.size() / 2));
    save(dir + "/" + seed.name + "_short1.ogg", seed.data.substr(0, seed.data.size() - 1));
  }
  return 0;
}
