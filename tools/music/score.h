// score — the soundtrack's text notation and its reading into timed notes.
//
// A score names its tracks (one MIDI channel and one sync track each), then
// its sections: each section spans a fixed stretch of seconds and a whole
// number of bars, so bar lines land exactly on the demo's part changes, and
// holds a chord progression and one pattern line per track. See
// tools/music/score/README.md for the notation.
//
// parse_score turns the text into absolute times in seconds; errors name the
// file, the line and what was wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace music_score {

struct TrackDef {
  int index = -1;        // sync track number
  std::string name;      // sync track name
  int channel = 0;       // MIDI channel 0-15
  int program = 0;
  int bank = 0;
  bool drums = false;    // tokens are drum names; plays on the percussion bank
  int volume = 100;      // CC 7
  int pan = 64;          // CC 10
  int reverb = 40;       // CC 91
  int chorus = 0;        // CC 93
  int velocity = 90;     // default note velocity
  int octave = 4;        // base octave of chord-relative tokens (C4 = 60)
  double gate = 0.92;    // part of the last step a note sounds
};

struct Section {
  int number = 0;
  std::string name;
  double start = 0.0;    // seconds
  double end = 0.0;
  int bars = 1;
  int beats = 4;         // beats per bar
  double bar_seconds() const { return (end - start) / bars; }
  double bpm() const { return 60.0 * beats / bar_seconds(); }
};

struct Note {
  int track = 0;         // index into Score::tracks
  int key = 60;
  int velocity = 90;
  double start = 0.0;    // seconds
  double end = 0.0;
};

enum class ControlKind { PROGRAM, CC };

struct Control {
  int track = 0;         // index into Score::tracks
  ControlKind kind = ControlKind::CC;
  int number = 0;        // controller number (CC)
  int value = 0;
  double time = 0.0;
};

struct Score {
  std::string title;
  double length = 0.0;   // seconds of audio
  std::vector<TrackDef> tracks;   // in sync-track order
  std::vector<Section> sections;  // in time order
  std::vector<Note> notes;        // sorted by start, track, key
  std::vector<Control> controls;  // sorted by time
};

// Reads a score text. NAME is used in messages. On failure returns false and
// sets ERROR to "NAME:LINE: what was wrong".
bool parse_score(std::string_view text, const std::string& name, Score& score,
                 std::string& error);

// Reads the file PATH and parses it.
bool load_score(const std::string& path, Score& score, std::string& error);

// General MIDI drum names the drum tracks use (k kick, s snare, h hat ...);
// -1 for an unknown name.
int drum_key(std::string_view name);

// The pitch of a note name such as "C4", "F#3", "Bb2" (C4 = 60); -1 if not one.
int note_key(std::string_view name);

}  // namespace music_score
