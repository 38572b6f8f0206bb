// Reading the score notation into timed notes and controller changes.
//
// The file is read in two passes: the first collects every statement of every
// section (a chord line may follow the patterns that use it), the second
// expands the patterns bar by bar into notes in seconds.
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace music_score {
namespace {

struct ScoreError : std::runtime_error {
  int line;
  ScoreError(int line_number, const std::string& text) : std::runtime_error(text), line(line_number) {}
};

// ---- words ------------------------------------------------------------------

// Splits LINE into words; a double-quoted text is one word (without quotes).
std::vector<std::string> split_words(const std::string& line, int line_number) {
  // A quote counts only at the start of a word: `title "Two Words"` gives ["title", "Two Words"],
  // but in `a"b` the quote stays inside the word. An empty pair of quotes gives an empty word.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) throw ScoreError(line_number, "unclosed quote");
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // Scans a plain word up to the next whitespace; a carriage return left by Windows line ends is
    // whitespace here, so it never ends up in a word.
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// A comment starts with '#' at the start of a line or after a blank; a '#'
// inside a word is a sharp (F#4, C#m7).
std::string strip_comment(const std::string& line) {
  // Tracks whether the scan is inside quotes, so a '#' inside a quoted title is kept. For example,
  // "F#4 C#m7 # fill" is cut just before " # fill".
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    const bool word_start = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
    if (line[i] == '#' && !quoted && word_start) return line.substr(0, i);
  }
  return line;
}

// std::stoi's exceptions for non-numbers and overflow are turned into used = 0, so each bad input
// gives the same ScoreError. Trailing text is refused: with "12x", used is 2 but the size is 3.
int to_int(const std::string& text, int line_number, const char* what) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty()) {
    throw ScoreError(line_number, std::string("bad ") + what + " '" + text + "'");
  }
  return value;
}

double to_double(const std::string& text, int line_number, const char* what) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stod accepts "inf" and "nan", so isfinite is the check that keeps them out of times and
  // gates.
  if (used != text.size() || text.empty() || !std::isfinite(value)) {
    throw ScoreError(line_number, std::string("bad ") + what + " '" + text + "'");
  }
  return value;
}

// Both bounds are inclusive. For example, to_int_in("16", 1, 16, ...) is accepted and "17" is
// refused.
int to_int_in(const std::string& text, int low, int high, int line_number, const char* what) {
  int value = to_int(text, line_number, what);
  if (value < low || value > high) {
    throw ScoreError(line_number, std::string(what) + " " + text + " outside " +
                                      std::to_string(low) + "-" + std::to_string(high));
  }
  return value;
}

// "key=value" options after the fixed words of a statement.
using Options = std::map<std::string, std::string>;

// Each word from FIRST on must contain '=' after at least one character. The value may be empty
// ("bars="). If a key is given twice, the later value wins.
Options read_options(const std::vector<std::string>& words, std::size_t first, int line_number) {
  Options options;
  for (std::size_t i = first; i < words.size(); ++i) {
    std::size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) {
      throw ScoreError(line_number, "expected key=value, found '" + words[i] + "'");
    }
    // The split is at the first '=' only, so a value may itself contain '='.
    options[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  return options;
}

// A linear check of every given key against KNOWN. Since Options is a std::map, the error names
// the alphabetically first unknown key.
void refuse_unknown(const Options& options, std::initializer_list<const char*> known,
                    int line_number) {
  for (const auto& [key, value] : options) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) throw ScoreError(line_number, "unknown option '" + key + "'");
  }
}

// "a-b" or "a" within 1..bars.
void read_bar_range(const std::string& text, int bars, int line_number, int& first, int& last) {
  // "3-5" gives first 3 and last 5, and "4" gives 4 and 4. When there is no dash, substr(0, npos)
  // is the whole text.
  std::size_t dash = text.find('-');
  first = to_int(text.substr(0, dash), line_number, "bar");
  last = dash == std::string::npos ? first : to_int(text.substr(dash + 1), line_number, "bar");
  // Both "-5" and "3-" fail earlier, in to_int on an empty half. This check refuses ranges that
  // run backwards or fall outside 1..BARS.
  if (first < 1 || last > bars || first > last) {
    throw ScoreError(line_number, "bars " + text + " outside the section's 1-" + std::to_string(bars));
  }
}

// ---- chords -----------------------------------------------------------------

struct Chord {
  // The intervals are semitones above the root and may pass 12 for tones in the next octave. root
  // and bass are 0..11.
  int root = 0;   // pitch class
  int bass = 0;   // pitch class of the lowest note (slash chords)
  std::vector<int> intervals;
};

struct ChordQuality {
  const char* name;
  std::vector<int> intervals;
};

const std::vector<ChordQuality>& chord_qualities() {
  // read_chord matches the text after the root exactly against name, so the order of entries does
  // not matter. The empty name is the plain chord with no suffix.
  static const std::vector<ChordQuality> table = {
      {"", {0, 4, 7}},           {"m", {0, 3, 7}},           {"5", {0, 7}},
      {"7", {0, 4, 7, 10}},      {"maj7", {0, 4, 7, 11}},    {"m7", {0, 3, 7, 10}},
      {"mmaj7", {0, 3, 7, 11}},  {"6", {0, 4, 7, 9}},        {"m6", {0, 3, 7, 9}},
      {"9", {0, 4, 7, 10, 14}},  {"maj9", {0, 4, 7, 11, 14}}, {"m9", {0, 3, 7, 10, 14}},
      {"add9", {0, 4, 7, 14}},   {"madd9", {0, 3, 7, 14}},   {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},   {"9sus4", {0, 5, 7, 10, 14}},
      {"m11", {0, 3, 7, 10, 14, 17}}, {"maj7#11", {0, 4, 7, 11, 18}},
      {"dim", {0, 3, 6}},        {"dim7", {0, 3, 6, 9}},     {"m7b5", {0, 3, 6, 10}},
      {"aug", {0, 4, 8}},        {"69", {0, 4, 7, 9, 14}},   {"m69", {0, 3, 7, 9, 14}},
  };
  return table;
}

// Pitch class of a note letter with an optional accidental at the start of
// TEXT; returns the number of characters used, 0 when TEXT does not start so.
std::size_t read_pitch_class(std::string_view text, int& pitch_class) {
  static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  // The letter must be an uppercase A–G. Lowercase 'b' serves only as the flat sign, so "Bb" is B
  // followed by a flat.
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return 0;
  pitch_class = kLetters[text[0] - 'A'];
  std::size_t used = 1;
  if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
    pitch_class += text[1] == '#' ? 1 : -1;
    used = 2;
  }
  // Wraps the accidental around the octave. Cb is 0 - 1 = -1, which becomes 11, and B# is 11 + 1 =
  // 12, which becomes 0.
  pitch_class = (pitch_class + 12) % 12;
  return used;
}

// Takes the chord symbol apart from left to right. "Am7/G" gives root 9; the rest "m7/G" gives
// bass 7 and leaves quality "m7", which is looked up in the table.
Chord read_chord(const std::string& symbol, int line_number) {
  Chord chord;
  std::size_t used = read_pitch_class(symbol, chord.root);
  if (used == 0) throw ScoreError(line_number, "bad chord '" + symbol + "'");
  std::string rest = symbol.substr(used);
  // Without a slash, the bass is the root, so the '0' hit plays the root.
  chord.bass = chord.root;
  std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    std::string bass = rest.substr(slash + 1);
    // For "C/", the empty bass reads 0 characters and 0 equals its size, so the length test alone
    // would pass it; hence the separate empty check.
    if (read_pitch_class(bass, chord.bass) != bass.size() || bass.empty()) {
      throw ScoreError(line_number, "bad bass note in chord '" + symbol + "'");
    }
    rest = rest.substr(0, slash);
  }
  for (const ChordQuality& q : chord_qualities()) {
    if (rest == q.name) {
      chord.intervals = q.intervals;
      return chord;
    }
  }
  throw ScoreError(line_number, "unknown chord quality in '" + symbol + "'");
}

// ---- pattern tokens ---------------------------------------------------------

enum class HitKind { KEY, CHORD_TONE, BASS, VOICING };

// What value means depends on kind. It is a MIDI key for KEY (and for every drum hit), a 1-based
// tone number for CHORD_TONE, and unused for BASS and VOICING.
struct Hit {
  HitKind kind = HitKind::KEY;
  int value = 0;        // key, or chord tone number from 1
  int octave_shift = 0;
  int velocity_delta = 0;
};

// REST ends the held notes, TIE lengthens them, and HITS starts new ones.
enum class StepKind { REST, TIE, HITS };

struct Step {
  StepKind kind = StepKind::REST;
  std::vector<Hit> hits;
};

using PatternBar = std::vector<Step>;

// Strips the velocity marks (! louder, ? softer) from the end of WORD.
int take_velocity_marks(std::string& word) {
  // Each trailing '!' adds 16 and each '?' subtracts 16, so "k!!" gives +32 and "k!?" gives 0.
  int delta = 0;
  while (!word.empty() && (word.back() == '!' || word.back() == '?')) {
    delta += word.back() == '!' ? 16 : -16;
    word.pop_back();
  }
  return delta;
}

// Each trailing apostrophe raises the pitch by one octave and each comma lowers it by one.
int take_octave_marks(std::string& word) {
  int shift = 0;
  while (!word.empty() && (word.back() == '\'' || word.back() == ',')) {
    shift += word.back() == '\'' ? 1 : -1;
    word.pop_back();
  }
  return shift;
}

Hit read_hit(std::string word, bool drums, int line_number) {
  Hit hit;
  const std::string original = word;
  // Velocity marks are stripped before octave marks, so they must come last. "3'!" reads as tone
  // 3, up an octave, louder. In "3!'" the '!' is still attached after the octave mark is taken, so
  // "3!" fails as a note.
  hit.velocity_delta = take_velocity_marks(word);
  if (drums) {
    hit.value = drum_key(word);
    if (hit.value < 0) throw ScoreError(line_number, "unknown drum '" + original + "'");
    return hit;
  }
  // Drum hits returned above before this point, so octave marks on a drum word are not taken off
  // and the drum name is not found.
  hit.octave_shift = take_octave_marks(word);
  if (word == "*") {
    hit.kind = HitKind::VOICING;
  } else if (word == "0") {
    hit.kind = HitKind::BASS;
  } else if (word.size() == 1 && word[0] >= '1' && word[0] <= '9') {
    hit.kind = HitKind::CHORD_TONE;
    hit.value = word[0] - '0';
  } else {
    hit.value = note_key(word);
    if (hit.value < 0) throw ScoreError(line_number, "bad note '" + original + "'");
  }
  return hit;
}

// A step word is "." (rest), "-" (tie), or one or more hits joined by '+'. For example, "1+3+5"
// sounds three chord tones together.
Step read_step(const std::string& word, bool drums, int line_number) {
  Step step;
  if (word == ".") return step;
  if (word == "-") {
    step.kind = StepKind::TIE;
    return step;
  }
  step.kind = StepKind::HITS;
  // Each '+' closes one part. "1++3" and a trailing "+" both leave an empty part, which is
  // refused.
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = word.find('+', start);
    std::string part = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (part.empty()) throw ScoreError(line_number, "empty part in '" + word + "'");
    step.hits.push_back(read_hit(part, drums, line_number));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return step;
}

// Bars of a pattern: "| a b c | d e |" (the outer bar lines may be left out).
std::vector<PatternBar> read_bars(const std::string& text, bool drums, int line_number) {
  // Pads each '|' with spaces so that "|a b|c|" splits into bar lines and steps even when they
  // touch.
  std::string spaced;
  for (char c : text) {
    if (c == '|') {
      spaced += " | ";
    } else {
      spaced += c;
    }
  }
  // Starts with one open bar. A bar line only opens a new bar when the current one has steps, so a
  // leading "|" or a doubled "||" never makes an empty bar.
  std::vector<PatternBar> bars(1);
  for (const std::string& word : split_words(spaced, line_number)) {
    if (word == "|") {
      if (!bars.back().empty()) bars.emplace_back();
      continue;
    }
    bars.back().push_back(read_step(word, drums, line_number));
  }
  // A closing bar line leaves an empty open bar behind, and it is dropped here.
  if (bars.back().empty()) bars.pop_back();
  if (bars.empty()) throw ScoreError(line_number, "empty pattern");
  return bars;
}

// ---- collected statements ---------------------------------------------------

struct PatternLine {
  // track is a position in score.tracks, as returned by track_by_ref, not the TrackDef index. body
  // holds the text after the colon plus every continuation line.
  int track = 0;
  int line = 0;
  // read_line sets last_bar to the section's bar count, so the 0 written here is never used.
  int first_bar = 1, last_bar = 0;  // 0: to the section's end
  // The sentinels -1000, -1 and -1 stand for "not given". expand_pattern then uses the track's own
  // octave, velocity and gate.
  int octave = -1000;               // -1000: the track's own
  int velocity = -1;
  double gate = -1;
  std::string body;
};

// Only the text is kept while reading. expand_chords fills bars in finish, before any pattern of
// the section is expanded.
struct ChordLine {
  int line = 0;
  int first_bar = 1, last_bar = 0;
  std::string body;
  std::vector<std::vector<Chord>> bars;
};

// For a program change, from and to hold the program and number stays 0. A ramp always becomes CC
// events.
struct ControlLine {
  int line = 0;
  int track = 0;
  ControlKind kind = ControlKind::CC;
  int number = 0;
  int from = 0, to = 0;   // a single change when from == to and not a ramp
  bool ramp = false;
  int first_bar = 1, last_bar = 1;
};

// Holds one section's statements until finish, so patterns can use chord lines written after them.
struct SectionText {
  Section section;
  int line = 0;
  std::vector<PatternLine> patterns;
  std::vector<ChordLine> chords;
  std::vector<ControlLine> controls;
};

// continued points into the last element of a section's patterns or chords vector. read_line
// clears it at each new statement, because the next push_back may move those elements.
struct Reader {
  Score& score;
  std::vector<SectionText> sections;
  bool length_given = false;
  // The statement that the next line starting with '|' continues.
  std::string* continued = nullptr;

  // A track's name is looked up before its index, so a track named "2" wins over the track with
  // index 2. The result is the position in score.tracks.
  int track_by_ref(const std::string& ref, int line_number) const {
    for (std::size_t i = 0; i < score.tracks.size(); ++i) {
      if (score.tracks[i].name == ref) return static_cast<int>(i);
    }
    bool numeric = !ref.empty() && std::all_of(ref.begin(), ref.end(), ::isdigit);
    if (numeric) {
      int index = to_int(ref, line_number, "track");
      for (std::size_t i = 0; i < score.tracks.size(); ++i) {
        if (score.tracks[i].index == index) return static_cast<int>(i);
      }
    }
    throw ScoreError(line_number, "unknown track '" + ref + "'");
  }

  // Every statement after a section header belongs to the latest declared section.
  SectionText& current_section(int line_number) {
    if (sections.empty()) throw ScoreError(line_number, "statement outside a section");
    return sections.back();
  }

  void read_line(const std::string& raw, int line_number);
  void read_track(const std::vector<std::string>& words, int line_number);
  void read_section(const std::vector<std::string>& words, int line_number);
  void read_control(const std::vector<std::string>& words, int line_number);
};

void Reader::read_track(const std::vector<std::string>& words, int line_number) {
  // Sections may refer to tracks by position, so all tracks must exist before the first section.
  if (!sections.empty()) throw ScoreError(line_number, "tracks are declared before the sections");
  if (words.size() < 3) throw ScoreError(line_number, "track needs an index and a name");
  TrackDef track;
  track.index = to_int_in(words[1], 0, 254, line_number, "track index");
  track.name = words[2];
  if (track.name.empty() || track.name.size() > 255) throw ScoreError(line_number, "bad track name");
  Options options = read_options(words, 3, line_number);
  refuse_unknown(options, {"channel", "program", "bank", "drums", "volume", "pan", "reverb",
                           "chorus", "velocity", "octave", "gate"}, line_number);
  if (!options.count("channel")) throw ScoreError(line_number, "track needs channel=1..16");
  // The channel is written 1–16 and stored 0–15. For example, channel=10 is stored as 9.
  track.channel = to_int_in(options["channel"], 1, 16, line_number, "channel") - 1;
  auto number = [&](const char* key, int& field, int low, int high) {
    if (options.count(key)) field = to_int_in(options[key], low, high, line_number, key);
  };
  number("program", track.program, 0, 127);
  number("bank", track.bank, 0, 16383);
  number("volume", track.volume, 0, 127);
  number("pan", track.pan, 0, 127);
  number("reverb", track.reverb, 0, 127);
  number("chorus", track.chorus, 0, 127);
  number("velocity", track.velocity, 1, 127);
  number("octave", track.octave, -1, 9);
  // Only the exact value "yes" turns drums on. Any other value turns it off.
  if (options.count("drums")) track.drums = options["drums"] == "yes";
  if (options.count("gate")) {
    track.gate = to_double(options["gate"], line_number, "gate");
    if (track.gate <= 0.0 || track.gate > 1.0) throw ScoreError(line_number, "gate outside 0-1");
  }
  // Each index, name and channel may be used by one track only. These checks run before the
  // ordering check, so a repeated index reports "used twice".
  for (const TrackDef& other : score.tracks) {
    if (other.index == track.index) throw ScoreError(line_number, "track index used twice");
    if (other.name == track.name) throw ScoreError(line_number, "track name used twice");
    if (other.channel == track.channel) throw ScoreError(line_number, "channel used twice");
  }
  // Indices must rise in declaration order, for example 0, 2, 5. Gaps are allowed.
  if (!score.tracks.empty() && score.tracks.back().index >= track.index) {
    throw ScoreError(line_number, "tracks are declared in ascending index order");
  }
  score.tracks.push_back(track);
}

// Sections must tile time without gaps. If section 1 has from=0 and to=8, the next section must be
// number 2 with from=8, to within 1e-9.
void Reader::read_section(const std::vector<std::string>& words, int line_number) {
  if (words.size() < 3) throw ScoreError(line_number, "section needs a number and a name");
  SectionText text;
  text.line = line_number;
  Section& s = text.section;
  s.number = to_int_in(words[1], 1, 127, line_number, "section number");
  s.name = words[2];
  Options options = read_options(words, 3, line_number);
  refuse_unknown(options, {"from", "to", "bars", "beats"}, line_number);
  if (!options.count("from") || !options.count("to") || !options.count("bars")) {
    throw ScoreError(line_number, "section needs from=, to= and bars=");
  }
  s.start = to_double(options["from"], line_number, "time");
  s.end = to_double(options["to"], line_number, "time");
  s.bars = to_int_in(options["bars"], 1, 1000, line_number, "bars");
  if (options.count("beats")) s.beats = to_int_in(options["beats"], 1, 16, line_number, "beats");
  if (s.start < 0.0 || s.end <= s.start) throw ScoreError(line_number, "section ends before it starts");
  // The first section has nothing to join, so it alone must start at 0.
  if (!sections.empty()) {
    const Section& before = sections.back().section;
    if (s.number != before.number + 1) throw ScoreError(line_number, "sections are numbered in order");
    if (std::fabs(s.start - before.end) > 1e-9) {
      throw ScoreError(line_number, "section does not start where the one before ends");
    }
  } else if (s.start != 0.0) {
    throw ScoreError(line_number, "the first section starts at 0");
  }
  sections.push_back(text);
}

// program TRACK N [bar=B] | cc TRACK NUM VALUE [bar=B] | ramp TRACK NUM FROM TO bars=A-B
void Reader::read_control(const std::vector<std::string>& words, int line_number) {
  SectionText& st = current_section(line_number);
  ControlLine c;
  c.line = line_number;
  // Gives the count of fixed words for each verb: "program TRACK N" has 3, "cc TRACK NUM VALUE"
  // has 4, and "ramp TRACK NUM FROM TO" has 5. Options follow after them.
  std::size_t fixed = words[0] == "program" ? 3 : words[0] == "cc" ? 4 : 5;
  if (words.size() < fixed) throw ScoreError(line_number, "too few values for " + words[0]);
  c.track = track_by_ref(words[1], line_number);
  if (words[0] == "program") {
    c.kind = ControlKind::PROGRAM;
    // A program change is a single value, so from and to both hold the program.
    c.from = c.to = to_int_in(words[2], 0, 127, line_number, "program");
  } else {
    c.number = to_int_in(words[2], 0, 127, line_number, "controller");
    c.from = to_int_in(words[3], 0, 127, line_number, "value");
    c.to = words[0] == "ramp" ? to_int_in(words[4], 0, 127, line_number, "value") : c.from;
    c.ramp = words[0] == "ramp";
  }
  Options options = read_options(words, fixed, line_number);
  if (c.ramp) {
    refuse_unknown(options, {"bars"}, line_number);
    if (!options.count("bars")) throw ScoreError(line_number, "ramp needs bars=A-B");
    read_bar_range(options["bars"], st.section.bars, line_number, c.first_bar, c.last_bar);
  } else {
    refuse_unknown(options, {"bar"}, line_number);
    // Without bar=, first_bar stays 1, so the change happens at the section's start.
    // expand_controls places a single change by first_bar alone.
    if (options.count("bar")) read_bar_range(options["bar"], st.section.bars, line_number, c.first_bar, c.last_bar);
  }
  st.controls.push_back(c);
}

void Reader::read_line(const std::string& raw, int line_number) {
  // Comments are removed before the continuation test, so a line holding only a comment is skipped
  // as blank.
  std::string line = strip_comment(raw);
  std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return;
  // A line starting with '|' (after blanks) continues the latest pattern or chord line. Any other
  // statement ends the continuation, so a '|' line after it is refused.
  if (line[first] == '|') {
    if (!continued) throw ScoreError(line_number, "bar line without a pattern to continue");
    // The space keeps the last step of the previous line apart from the first bar line here.
    continued->append(" ").append(line, first, std::string::npos);
    return;
  }
  // Must be cleared before handling a new statement. Pushing a new section, pattern or chord line
  // may move the body that continued points at.
  continued = nullptr;

  std::string head = line;
  std::string body;
  // A colon divides the verb and options from the body. The first colon decides the split.
  std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    head = line.substr(0, colon);
    body = line.substr(colon + 1);
  }
  std::vector<std::string> words = split_words(head, line_number);
  // A line such as ": a b" has no verb before the colon.
  if (words.empty()) throw ScoreError(line_number, "missing statement before ':'");
  const std::string& verb = words[0];

  // The statements without a colon are title, length, track, section and the three control verbs.
  // Title and length must have exactly one value; otherwise they fall through to the
  // unknown-statement error.
  if (colon == std::string::npos) {
    if (verb == "title" && words.size() == 2) {
      score.title = words[1];
    } else if (verb == "length" && words.size() == 2) {
      score.length = to_double(words[1], line_number, "length");
      length_given = true;
    } else if (verb == "track") {
      read_track(words, line_number);
    } else if (verb == "section") {
      read_section(words, line_number);
    } else if (verb == "program" || verb == "cc" || verb == "ramp") {
      read_control(words, line_number);
    } else {
      throw ScoreError(line_number, "unknown statement '" + verb + "'");
    }
    return;
  }

  // A line with a colon is either a chord line or a pattern for the track named by the verb, and
  // either one needs an open section.
  SectionText& st = current_section(line_number);
  Options options = read_options(words, 1, line_number);
  if (verb == "chords") {
    refuse_unknown(options, {"bars"}, line_number);
    ChordLine c;
    c.line = line_number;
    // Unless bars= narrows it, a chord line covers the whole section.
    c.last_bar = st.section.bars;
    if (options.count("bars")) read_bar_range(options["bars"], st.section.bars, line_number, c.first_bar, c.last_bar);
    c.body = body;
    st.chords.push_back(c);
    // Lets the next lines that start with '|' add to this chord line's body.
    continued = &st.chords.back().body;
    return;
  }
  PatternLine p;
  p.line = line_number;
  p.track = track_by_ref(verb, line_number);
  p.last_bar = st.section.bars;
  refuse_unknown(options, {"bars", "octave", "velocity", "gate"}, line_number);
  if (options.count("bars")) read_bar_range(options["bars"], st.section.bars, line_number, p.first_bar, p.last_bar);
  if (options.count("octave")) p.octave = to_int_in(options["octave"], -1, 9, line_number, "octave");
  if (options.count("velocity")) p.velocity = to_int_in(options["velocity"], 1, 127, line_number, "velocity");
  if (options.count("gate")) {
    p.gate = to_double(options["gate"], line_number, "gate");
    if (p.gate <= 0.0 || p.gate > 1.0) throw ScoreError(line_number, "gate outside 0-1");
  }
  p.body = body;
  st.patterns.push_back(p);
  // Lets the next lines that start with '|' add to this pattern's body.
  continued = &st.patterns.back().body;
}

// ---- expansion --------------------------------------------------------------

const Chord* chord_at(const SectionText& st, int bar, double fraction, int line_number) {
  // When several chord lines cover BAR, the last one written wins. A bar no chord line covers is
  // an error, but only for patterns that use chord tones, bass or voicing.
  const ChordLine* found = nullptr;
  for (const ChordLine& c : st.chords) {
    if (bar >= c.first_bar && bar <= c.last_bar) found = &c;
  }
  if (!found) throw ScoreError(line_number, "no chord for bar " + std::to_string(bar));
  // A chord line's bars repeat over its range. With 2 chord bars over bars 3–8, bars 3, 5 and 7
  // use the first chord bar.
  const std::vector<Chord>& in_bar = found->bars[(bar - found->first_bar) % found->bars.size()];
  // The chord is picked by where the step falls in the bar. With two chords, a step at fraction
  // 0.5 gives floor(1.0) = slot 1. The 1e-9 keeps a fraction computed as 0.4999999999 from landing
  // in slot 0, and std::min keeps fraction values near 1 inside the vector.
  std::size_t slot = static_cast<std::size_t>(std::floor(fraction * in_bar.size() + 1e-9));
  return &in_bar[std::min(slot, in_bar.size() - 1)];
}

// The chord's root in OCTAVE: the lowest key with its pitch class from the
// octave's G below C upward, so roots stay within a fifth of the octave's C.
int root_key(int pitch_class, int octave) {
  // Keys run from low to low + 11. In octave 4, low is 55, so C gives 60, G gives 55 and F# gives
  // 66.
  const int low = 12 * (octave + 1) - 5;
  // In C++, % can be negative. The second +12 and %12 keep the offset in 0..11, for example (0 -
  // 55) % 12 = -7, which becomes 5.
  return low + ((pitch_class - low) % 12 + 12) % 12;
}

// Chord tone N (1 root, 2 third, 3 fifth, 4 seventh, 5 ninth ...) stacked
// above the root; tones past the chord's own repeat an octave higher.
int chord_tone(const Chord& chord, int n, int octave) {
  // N steps through the chord's own intervals and wraps into the next octave. For C major {0, 4,
  // 7} in octave 4, tone 2 is 64 and tone 4 is 60 + 12 = 72. N is at least 1 because read_hit
  // accepts only 1–9.
  int count = static_cast<int>(chord.intervals.size());
  int index = (n - 1) % count;
  int up = (n - 1) / count;
  return root_key(chord.root, octave) + chord.intervals[static_cast<std::size_t>(index)] + 12 * up;
}

// All tones stacked in root position: open enough for pads and strings.
std::vector<int> voicing(const Chord& chord, int octave) {
  std::vector<int> keys;
  // The keys follow the interval order, so a ninth (14) lands above the octave.
  for (std::size_t i = 0; i < chord.intervals.size(); ++i) {
    keys.push_back(root_key(chord.root, octave) + chord.intervals[i]);
  }
  return keys;
}

// A small fixed velocity spread, the same on every run.
int humanise(int track, double time, int key) {
  // Mixes track, start time in whole milliseconds, and key by multiplying and xor-shifting. The
  // same note always gets the same offset.
  uint32_t h = static_cast<uint32_t>(track) * 2654435761u;
  h ^= static_cast<uint32_t>(std::llround(time * 1000.0)) * 2246822519u;
  h ^= static_cast<uint32_t>(key) * 3266489917u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  // h % 7 is 0..6, so the offset is -3..3.
  return static_cast<int>(h % 7) - 3;
}

void expand_pattern(Score& score, const SectionText& st, const PatternLine& p) {
  // The pattern text is parsed here rather than while reading, so errors in it are reported
  // against the pattern's own line.
  const TrackDef& track = score.tracks[static_cast<std::size_t>(p.track)];
  const Section& s = st.section;
  const std::vector<PatternBar> bars = read_bars(p.body, track.drums, p.line);
  // Resolves the sentinels of PatternLine. An option given on the pattern line overrides the
  // track's value.
  const int octave = p.octave == -1000 ? track.octave : p.octave;
  const int velocity = p.velocity < 0 ? track.velocity : p.velocity;
  const double gate = p.gate < 0 ? track.gate : p.gate;
  const double bar_len = s.bar_seconds();

  // held stores positions in score.notes. They stay valid because only push_back happens until
  // release; finish sorts the notes only after every pattern is expanded.
  std::vector<std::size_t> held;  // notes the next tie extends
  double last_step = 0.0;
  // Shortens the held notes by the unsounded part of their last step. With gate 0.5 and a 0.25 s
  // step, a note from 0 to 0.25 ends at 0.125.
  auto release = [&]() {
    for (std::size_t i : held) score.notes[i].end -= (1.0 - gate) * last_step;
    held.clear();
  };

  for (int bar = p.first_bar; bar <= p.last_bar; ++bar) {
    // The pattern's bars repeat over the line's range, starting again from its first bar at
    // first_bar. Each bar may have its own number of steps, because the steps divide that bar
    // evenly.
    const PatternBar& steps = bars[static_cast<std::size_t>(bar - p.first_bar) % bars.size()];
    const double step_len = bar_len / static_cast<double>(steps.size());
    for (std::size_t j = 0; j < steps.size(); ++j) {
      const Step& step = steps[j];
      const double fraction = static_cast<double>(j) / static_cast<double>(steps.size());
      // The step's start time. Bar 2, step 1 of 4 gives start + (1 + 0.25) * bar_len.
      const double t0 = s.start + (bar - 1 + fraction) * bar_len;
      if (step.kind == StepKind::TIE) {
        // A tie moves the end of each held note to the end of this step, across bar lines too. A
        // tie with nothing held does nothing.
        for (std::size_t i : held) score.notes[i].end = t0 + step_len;
        last_step = step_len;
        continue;
      }
      // A rest or a new hit ends the held notes first. Gating uses last_step, so a note held 0–0.5
      // by one tie, with 0.25 s steps and gate 0.5, ends at 0.375.
      release();
      if (step.kind == StepKind::REST) continue;
      last_step = step_len;
      for (const Hit& hit : step.hits) {
        std::vector<int> keys;
        switch (hit.kind) {
          case HitKind::KEY:
            keys.push_back(hit.value + 12 * hit.octave_shift);
            break;
          case HitKind::CHORD_TONE:
            keys.push_back(chord_tone(*chord_at(st, bar, fraction, p.line), hit.value, octave) +
                           12 * hit.octave_shift);
            break;
          case HitKind::BASS:
            keys.push_back(root_key(chord_at(st, bar, fraction, p.line)->bass, octave) +
                           12 * hit.octave_shift);
            break;
          case HitKind::VOICING:
            for (int key : voicing(*chord_at(st, bar, fraction, p.line), octave + hit.octave_shift)) {
              keys.push_back(key);
            }
            break;
        }
        for (int key : keys) {
          if (key < 0 || key > 127) throw ScoreError(p.line, "note outside 0-127");
          Note note;
          note.track = p.track;
          note.key = key;
          // The result is always 1..127. With velocity 100 and one "!", the note gets 116 plus
          // -3..3 from humanise.
          note.velocity = std::clamp(velocity + hit.velocity_delta + humanise(p.track, t0, key), 1, 127);
          note.start = t0;
          note.end = t0 + step_len;
          // The current size is the position the note is about to take.
          held.push_back(score.notes.size());
          score.notes.push_back(note);
        }
      }
    }
  }
  // Notes still held after the last bar are gated here.
  release();
}

void expand_chords(ChordLine& c) {
  std::string spaced;
  for (char ch : c.body) spaced += ch == '|' ? std::string(" | ") : std::string(1, ch);
  // Splits chord bars the same way read_bars splits pattern bars: an empty bar is never kept, and
  // a trailing one is dropped.
  c.bars.assign(1, {});
  for (const std::string& word : split_words(spaced, c.line)) {
    if (word == "|") {
      if (!c.bars.back().empty()) c.bars.emplace_back();
      continue;
    }
    c.bars.back().push_back(read_chord(word, c.line));
  }
  if (c.bars.back().empty()) c.bars.pop_back();
  if (c.bars.empty()) throw ScoreError(c.line, "empty chord line");
}

void expand_controls(Score& score, const SectionText& st, const ControlLine& c) {
  const Section& s = st.section;
  const double bar_len = s.bar_seconds();
  // A single change happens at the start of first_bar in the section.
  if (!c.ramp) {
    score.controls.push_back({c.track, c.kind, c.number, c.from, s.start + (c.first_bar - 1) * bar_len});
    return;
  }
  // Sixteen steps a bar are smooth enough for volume and expression.
  const int steps = 16 * (c.last_bar - c.first_bar + 1);
  // A ramp makes 16 events per bar plus one at the end. From 100 to 0 over bars 1–2 there are 33
  // events, and event 16 has value 50 at the start of bar 2.
  const double t0 = s.start + (c.first_bar - 1) * bar_len;
  // i runs to steps inclusive, so both the FROM value and the TO value are sent.
  for (int i = 0; i <= steps; ++i) {
    double fraction = static_cast<double>(i) / steps;
    int value = static_cast<int>(std::lround(c.from + (c.to - c.from) * fraction));
    // steps / 16 is the number of bars in the range, so the last event falls at the end of
    // last_bar.
    score.controls.push_back({c.track, ControlKind::CC, c.number, value, t0 + fraction * bar_len * steps / 16});
  }
}

// Each track starts with its program and mixer settings.
void add_track_setup(Score& score) {
  for (std::size_t i = 0; i < score.tracks.size(); ++i) {
    const TrackDef& t = score.tracks[i];
    const int track = static_cast<int>(i);
    // A non-zero bank is sent as two 7-bit halves on controllers 0 and 32. For example, bank 200
    // is sent as 1 and 72.
    if (t.bank != 0) {
      score.controls.push_back({track, ControlKind::CC, 0, t.bank >> 7, 0.0});
      score.controls.push_back({track, ControlKind::CC, 32, t.bank & 127, 0.0});
    }
    // Every setting is pushed at time 0. The stable sort in finish keeps them in this order, ahead
    // of other time-0 controls pushed later.
    score.controls.push_back({track, ControlKind::PROGRAM, 0, t.program, 0.0});
    score.controls.push_back({track, ControlKind::CC, 7, t.volume, 0.0});
    score.controls.push_back({track, ControlKind::CC, 10, t.pan, 0.0});
    score.controls.push_back({track, ControlKind::CC, 91, t.reverb, 0.0});
    score.controls.push_back({track, ControlKind::CC, 93, t.chorus, 0.0});
    // Controller 11 starts at 127 on every track, whatever the track's options.
    score.controls.push_back({track, ControlKind::CC, 11, 127, 0.0});
  }
}

// A note that would sound again before it ended is cut where the next one
// starts: one key of one track is never held twice at once.
void separate_repeated_notes(Score& score) {
  // Sorting by track, key and start places each repeated key next to the following start of that
  // key. Comparing neighbours is then enough, because the neighbour has the earliest later start.
  std::stable_sort(score.notes.begin(), score.notes.end(), [](const Note& a, const Note& b) {
    if (a.track != b.track) return a.track < b.track;
    if (a.key != b.key) return a.key < b.key;
    return a.start < b.start;
  });
  for (std::size_t i = 0; i + 1 < score.notes.size(); ++i) {
    Note& a = score.notes[i];
    const Note& b = score.notes[i + 1];
    // Key 60 held 0–1 and struck again at 0.5 is cut to 0–0.5. Two notes of the same key at the
    // same start cut the first to zero length.
    if (a.track == b.track && a.key == b.key && a.end > b.start) a.end = b.start;
  }
  // Drops the notes cut to nothing, so a key doubled on one step, such as by a voicing and a chord
  // tone, sounds once.
  std::erase_if(score.notes, [](const Note& n) { return n.end <= n.start; });
  // The final order is by start time, then track, then key.
  std::stable_sort(score.notes.begin(), score.notes.end(), [](const Note& a, const Note& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.track != b.track) return a.track < b.track;
    return a.key < b.key;
  });
}

void finish(Reader& reader) {
  Score& score = reader.score;
  if (score.tracks.empty()) throw ScoreError(0, "no tracks");
  if (reader.sections.empty()) throw ScoreError(0, "no sections");
  if (!reader.length_given) throw ScoreError(0, "no length");
  if (score.length < reader.sections.back().section.end) {
    throw ScoreError(0, "length ends before the last section");
  }
  // Track set-up is added before any section's controls, so it comes first among the controls at
  // time 0.
  add_track_setup(score);
  for (SectionText& st : reader.sections) {
    // Chord lines must be expanded before the section's patterns, because chord_at reads their
    // bars.
    for (ChordLine& c : st.chords) expand_chords(c);
    for (const ControlLine& c : st.controls) expand_controls(score, st, c);
    for (const PatternLine& p : st.patterns) expand_pattern(score, st, p);
    score.sections.push_back(st.section);
  }
  separate_repeated_notes(score);
  // The sort is stable, so controls with the same time keep the order in which they were pushed.
  std::stable_sort(score.controls.begin(), score.controls.end(),
                   [](const Control& a, const Control& b) { return a.time < b.time; });
}

}  // namespace

int drum_key(std::string_view name) {
  // An exact, case-sensitive name lookup. Any other name gives -1, which read_hit reports as an
  // unknown drum.
  static const std::map<std::string_view, int> kDrums = {
      {"k", 36},  {"k2", 35}, {"s", 38},  {"s2", 40},  {"x", 37},  {"p", 39},
      {"h", 42},  {"ph", 44}, {"o", 46},  {"c", 49},   {"c2", 57}, {"r", 51},
      {"rb", 53}, {"sp", 55}, {"cn", 52}, {"t1", 50},  {"t2", 48}, {"t3", 47},
      {"t4", 45}, {"t5", 43}, {"t6", 41}, {"tb", 54},  {"cb", 56}, {"sh", 70},
      {"cg", 64}, {"cgh", 63}, {"bo", 61}, {"bh", 60}, {"wb", 76}, {"tri", 81},
      {"trm", 80}, {"cl", 75}, {"ch", 69},
  };
  auto it = kDrums.find(name);
  return it == kDrums.end() ? -1 : it->second;
}

int note_key(std::string_view name) {
  int pc = 0;
  std::size_t used = read_pitch_class(name, pc);
  // The name needs a letter and an octave after it. "F#" alone uses every character, so it is
  // refused.
  if (used == 0 || used >= name.size()) return -1;
  std::string_view octave_text = name.substr(used);
  bool negative = octave_text[0] == '-';
  if (negative) octave_text.remove_prefix(1);
  // The octave is one digit with an optional minus sign, -9..9. "C10" is refused.
  if (octave_text.size() != 1 || octave_text[0] < '0' || octave_text[0] > '9') return -1;
  int octave = (octave_text[0] - '0') * (negative ? -1 : 1);
  // The letter's own octave: B#3 is C4's pitch, Cb4 is B3's.
  int letter_pc = 0;
  read_pitch_class(name.substr(0, 1), letter_pc);
  int shift = pc - letter_pc;
  if (shift > 6) shift -= 12;
  if (shift < -6) shift += 12;
  // For "F#4", letter_pc is 5 and shift is 1, so the key is 12 * 5 + 5 + 1 = 66. For "Cb4", shift
  // 11 becomes -1, giving 59. Keys outside 0..127, such as "C-2", give -1.
  int key = 12 * (octave + 1) + letter_pc + shift;
  return key < 0 || key > 127 ? -1 : key;
}

bool parse_score(std::string_view text, const std::string& name, Score& score, std::string& error) {
  // The score is cleared first. On failure, it keeps whatever was built before the error.
  score = Score{};
  Reader reader{score};
  std::istringstream in{std::string(text)};
  std::string line;
  int line_number = 0;
  // Lines are numbered from 1 as they are read. finish runs only after the last line, so every
  // section is known before anything is expanded.
  try {
    while (std::getline(in, line)) reader.read_line(line, ++line_number);
    finish(reader);
  } catch (const ScoreError& e) {
    // Faults of the whole score (no tracks, no length) have no line.
    error = e.line > 0 ? name + ":" + std::to_string(e.line) + ": " + e.what() : name + ": " + e.what();
    return false;
  }
  return true;
}

bool load_score(const std::string& path, Score& score, std::string& error) {
  // Binary mode passes the bytes through unchanged. A carriage return left at a line end is
  // treated as a blank by split_words and read_line.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the score";
    return false;
  }
  std::ostringstream text;
  // Reads the whole file into memory before parsing, and the path becomes the name in error
  // messages.
  text << in.rdbuf();
  return parse_score(text.str(), path, score, error);
}

}  // namespace music_score
