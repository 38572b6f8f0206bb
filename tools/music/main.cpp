// nightjar-music: renders the score into Data/demo21.ogg and Data/demo21.msd.
//
//   nightjar-music SCORE SOUNDFONT OUT_DIR
//
// Prints what it made (length, levels, times); exit status 1 on any failure.
#include <cstdio>
#include <string>

#include "content_music.h"

// Exit status 2 for a wrong argument count, 1 when generate fails and 0 otherwise. The arguments
// are read in a fixed order: argv[1] is the score, argv[2] the SoundFont and argv[3] the output
// directory.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: nightjar-music SCORE SOUNDFONT OUT_DIR\n");
    return 2;
  }
  content_music::Report report;
  std::string error;
  // On failure generate has already removed both output files, so only the error text is printed.
  if (!content_music::generate(argv[1], argv[2], argv[3], report, error)) {
    std::fprintf(stderr, "nightjar-music: %s\n", error.c_str());
    return 1;
  }
  std::printf("nightjar-music: %s and %s in %s\n", content_music::OGG_NAME, content_music::SYNC_NAME, argv[3]);
  std::printf("  length %d ms (%lld frames), %d tracks, %d notes, %d sync events\n", report.length_ms,
              static_cast<long long>(report.frames), report.tracks, report.notes, report.events);
  std::printf("  decoded peak %.2f dBFS, RMS %.2f dBFS, %lld clipped samples, gain %.3f\n", report.peak_db,
              report.rms_db, static_cast<long long>(report.clipped), report.gain);
  // One line for each of the score's sections, with its start and end in seconds, its bar count
  // and its tempo from bpm().
  for (const music_score::Section& s : report.sections) {
    std::printf("  section %d %-28s %7.2f-%7.2f s  %3d bars  %6.2f BPM\n", s.number, s.name.c_str(), s.start,
                s.end, s.bars, s.bpm());
  }
  std::printf("  render %.1f s, encode %.1f s, total %.1f s\n", report.render_seconds, report.encode_seconds,
              report.total_seconds);
  return 0;
}
