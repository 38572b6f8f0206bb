// content_music — the soundtrack and its sync file, made from one score.
//
// Provides: generate(), which renders the score with FluidSynth and a General
// MIDI SoundFont to 44100 Hz stereo, normalises it, encodes
// <out_dir>/Data/demo21.ogg (Ogg Vorbis) and writes the same score's events as
// <out_dir>/Data/demo21.msd through the program's sync writer. Before it
// returns it checks the result the way the program will use it: the Ogg is
// decoded again (length, levels), the sync file is loaded with the program's
// loader, rescaled onto the decoded length and replayed, and the keyboard
// tracks of part 5 are checked. Nothing is left at the final names unless
// every check passed. The same score gives byte-identical files on every run.
//
// Depends on: libfluidsynth, libvorbisenc/libvorbisfile, kivmusicsync.
// Settings: the SoundFont path (the build passes the Debian FluidR3_GM.sf2).
// Entry points return false with a message on failure; none throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

namespace content_music {

inline constexpr const char* OGG_NAME = "Data/demo21.ogg";
inline constexpr const char* SYNC_NAME = "Data/demo21.msd";

// The sync tracks that part 5's keyboard shows and the notes it has keys for.
inline constexpr int KEYBOARD_TRACKS[6] = {3, 6, 7, 9, 10, 11};
inline constexpr int KEYBOARD_LOW = 29;
inline constexpr int KEYBOARD_HIGH = 77;
inline constexpr int MIN_TRACKS = 12;

struct Report {
  int64_t frames = 0;          // decoded stereo frames
  int32_t length_ms = 0;       // decoded length as the program computes it
  int32_t events = 0;          // sync events written
  int32_t tracks = 0;
  int32_t notes = 0;
  double gain = 1.0;           // normalising gain applied to the render
  double peak_db = 0.0;        // decoded peak, dBFS
  double rms_db = 0.0;         // decoded RMS over the whole piece, dBFS
  int64_t clipped = 0;         // decoded samples at full scale
  double render_seconds = 0.0;
  double encode_seconds = 0.0;
  double total_seconds = 0.0;
  std::vector<music_score::Section> sections;
};

// Makes <out_dir>/Data/demo21.ogg and .msd from SCORE_PATH with SOUNDFONT.
bool generate(const std::string& score_path, const std::string& soundfont,
              const std::string& out_dir, Report& report, std::string& error);

struct Options {
  // The demo's own requirements: the eight parts, no silent stretch, the
  // keyboard tracks of part 5. Off for small test scores.
  bool demo_checks = true;
};

// generate() for a score already read. The round-trip checks (decoded length,
// sync file loaded back, rescaled onto the soundtrack, no key left down) are
// always made.
bool generate_score(const music_score::Score& score, const std::string& soundfont,
                    const std::string& out_dir, const Options& options, Report& report,
                    std::string& error);

// The score's sections with their times and tempi (for beat-synchronous
// animation), without rendering anything.
bool read_sections(const std::string& score_path, std::vector<music_score::Section>& sections,
                   std::string& error);

// Checks a parsed score against what the demo needs of it: enough tracks, and
// the keyboard tracks playing within the keyboard's notes during part 5.
bool check_score(const music_score::Score& score, std::string& error);

}  // namespace content_music
