// The score notation: note and drum names, steps, ties, rests and gates,
// looping patterns, chord-relative notes, controls, and the messages for
// scores it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "score.h"

namespace {

using music_score::Note;
using music_score::Score;

// Two tracks and one section of four bars of 2 s (120 BPM in 4/4).
const std::string kHead =
    "title \"test\"\n"
    "length 10\n"
    "track 0 piano channel=1 octave=4 gate=1.0 velocity=80\n"
    "track 1 drums channel=10 drums=yes velocity=90\n"
    "section 1 \"one\" from=0 to=8 bars=4\n";
constexpr int kHeadLines = 5;

Score parse(const std::string& body) {
  Score score;
  std::string error;
  EXPECT_TRUE(music_score::parse_score(kHead + body, "t.score", score, error)) << error;
  return score;
}

std::vector<Note> notes_of(const Score& score, int track) {
  std::vector<Note> out;
  for (const Note& n : score.notes) {
    if (n.track == track) out.push_back(n);
  }
  return out;
}

struct Expected {
  int key;
  double start, end;
};

void expect_notes(const std::vector<Note>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key) << "note " << i;
    EXPECT_NEAR(got[i].start, want[i].start, 1e-9) << "note " << i;
    EXPECT_NEAR(got[i].end, want[i].end, 1e-9) << "note " << i;
  }
}

TEST(MusicScore, NoteAndDrumNames) {
  const struct {
    const char* name;
    int key;
  } notes[] = {{"C4", 60}, {"C#4", 61}, {"Db4", 61}, {"Bb2", 46}, {"A0", 21}, {"B#3", 60},
               {"Cb4", 59}, {"G9", 127}, {"C-1", 0}, {"H4", -1}, {"C", -1}, {"C10", -1},
               {"G#9", -1}, {"c4", -1}};
  for (const auto& n : notes) EXPECT_EQ(music_score::note_key(n.name), n.key) << n.name;
  EXPECT_EQ(music_score::drum_key("k"), 36);
  EXPECT_EQ(music_score::drum_key("s"), 38);
  EXPECT_EQ(music_score::drum_key("h"), 42);
  EXPECT_EQ(music_score::drum_key("c"), 49);
  EXPECT_EQ(music_score::drum_key("zz"), -1);
}

TEST(MusicScore, SectionTimesAndTempo) {
  Score score = parse(
      "section 2 \"two\" from=8 to=10 bars=1 beats=3\n"
      "piano: | C4 D4 E4 |\n");
  ASSERT_EQ(score.sections.size(), 2u);
  EXPECT_DOUBLE_EQ(score.sections[0].bpm(), 120.0);
  EXPECT_DOUBLE_EQ(score.sections[1].bpm(), 90.0);
  EXPECT_EQ(score.sections[1].name, "two");
  // Three steps in the 2 s bar of section 2.
  expect_notes(notes_of(score, 0), {{60, 8.0, 8.0 + 2.0 / 3}, {62, 8.0 + 2.0 / 3, 8.0 + 4.0 / 3},
                                    {64, 8.0 + 4.0 / 3, 10.0}});
}

TEST(MusicScore, StepsTiesRestsAndGate) {
  // Four steps of 0.5 s: a note held over two steps, a rest, a note.
  expect_notes(notes_of(parse("piano bars=1: | C4 - . E4 |\n"), 0), {{60, 0.0, 1.0}, {64, 1.5, 2.0}});
  // A gate of 0.5 shortens the last step of each note by half.
  expect_notes(notes_of(parse("piano bars=1 gate=0.5: | C4 - . E4 |\n"), 0),
               {{60, 0.0, 0.75}, {64, 1.5, 1.75}});
  // A tie carries over the bar line; steps may differ from bar to bar.
  expect_notes(notes_of(parse("piano bars=1-2: | . C4 | - - - D4 |\n"), 0),
               {{60, 1.0, 3.5}, {62, 3.5, 4.0}});
}

TEST(MusicScore, PatternLoopsOverItsBarRange) {
  expect_notes(notes_of(parse("piano bars=2-4: | C4 | D4 |\n"), 0),
               {{60, 2.0, 4.0}, {62, 4.0, 6.0}, {60, 6.0, 8.0}});
  // Continuation lines add bars to the pattern above them.
  expect_notes(notes_of(parse("piano bars=1-2:\n  | C4 |\n  | D4 |\n"), 0), {{60, 0.0, 2.0}, {62, 2.0, 4.0}});
}

TEST(MusicScore, ChordRelativeNotes) {
  const std::string chords = "chords: | Am7 | F/C | G7sus4 Cmaj9 |\n";
  // Chord tones from the root, the root placed from the octave's G upward:
  // A in octave 3 is A2 (45).
  expect_notes(notes_of(parse(chords + "piano bars=1 octave=3: | 1 2 3 4 |\n"), 0),
               {{45, 0.0, 0.5}, {48, 0.5, 1.0}, {52, 1.0, 1.5}, {55, 1.5, 2.0}});
  // 0 is the bass of a slash chord; ' and , move by octaves; a tone past the
  // chord's own repeats an octave up (tone 4 of a triad is its root + 12).
  expect_notes(notes_of(parse(chords + "piano bars=2 octave=3: | 0 1' 3, 4 |\n"), 0),
               {{48, 2.0, 2.5}, {65, 2.5, 3.0}, {48, 3.0, 3.5}, {65, 3.5, 4.0}});
  // * stacks every tone; two chords in a bar split it in halves.
  Score score = parse(chords + "piano bars=3: | * - * - |\n");
  // G7sus4 from G3: G C D F; Cmaj9 from C4: C E G B D.
  std::vector<int> first, second;
  for (const Note& n : notes_of(score, 0)) (n.start < 5.0 ? first : second).push_back(n.key);
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, (std::vector<int>{55, 60, 62, 65}));
  EXPECT_EQ(second, (std::vector<int>{60, 64, 67, 71, 74}));
}

TEST(MusicScore, DrumsChordsOfHitsAndVelocityMarks) {
  Score score = parse("drums bars=1: | k+h h! s? . |\n");
  std::vector<Note> hits = notes_of(score, 1);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].key, 36);
  EXPECT_EQ(hits[1].key, 42);
  EXPECT_DOUBLE_EQ(hits[0].start, hits[1].start);
  // The marks move the velocity by 16; a fixed spread adds at most 3.
  EXPECT_NEAR(hits[2].velocity, 90 + 16, 3);
  EXPECT_NEAR(hits[3].velocity, 90 - 16, 3);
  EXPECT_EQ(hits[3].key, 38);
}

TEST(MusicScore, RepeatedKeyIsCutWhereItSoundsAgain) {
  // Two lines of one track overlap on C4: the first is cut at the second.
  expect_notes(notes_of(parse("piano bars=1: | C4 - - - |\npiano bars=1: | . . C4 - |\n"), 0),
               {{60, 0.0, 1.0}, {60, 1.0, 2.0}});
}

TEST(MusicScore, CommentsAndSharps) {
  expect_notes(notes_of(parse("piano bars=1: | F#4 |   # a sharp is no comment\n# a whole line\n"), 0),
               {{66, 0.0, 2.0}});
}

TEST(MusicScore, ProgramsControllersAndRamps) {
  Score score = parse(
      "program piano 5 bar=2\n"
      "cc drums 11 90\n"
      "ramp piano 11 100 0 bars=3-4\n");
  auto find = [&](music_score::ControlKind kind, int number, int value, double time) {
    for (const music_score::Control& c : score.controls) {
      if (c.kind == kind && c.number == number && c.value == value && std::fabs(c.time - time) < 1e-9) {
        return true;
      }
    }
    return false;
  };
  using music_score::ControlKind;
  // Every track starts with its program, volume, pan, sends and expression.
  EXPECT_TRUE(find(ControlKind::PROGRAM, 0, 0, 0.0));
  EXPECT_TRUE(find(ControlKind::CC, 7, 100, 0.0));
  EXPECT_TRUE(find(ControlKind::PROGRAM, 0, 5, 2.0));
  EXPECT_TRUE(find(ControlKind::CC, 11, 90, 0.0));
  EXPECT_TRUE(find(ControlKind::CC, 11, 100, 4.0));
  EXPECT_TRUE(find(ControlKind::CC, 11, 50, 6.0));
  EXPECT_TRUE(find(ControlKind::CC, 11, 0, 8.0));
  for (std::size_t i = 1; i < score.controls.size(); ++i) {
    EXPECT_LE(score.controls[i - 1].time, score.controls[i].time);
  }
}

TEST(MusicScore, RefusedScoresNameTheLineAndTheFault) {
  const struct {
    const char* body;
    int line;  // within the body, from 1
    const char* message;
  } cases[] = {
      {"piano: | X4 |\n", 1, "bad note 'X4'"},
      {"nobody: | C4 |\n", 1, "unknown track 'nobody'"},
      {"piano: | 1 |\n", 1, "no chord for bar 1"},
      {"piano bars=3-9: | C4 |\n", 1, "bars 3-9 outside the section's 1-4"},
      {"drums: | zz |\n", 1, "unknown drum 'zz'"},
      {"chords: | Hmaj7 |\n", 1, "bad chord 'Hmaj7'"},
      {"chords: | Cfoo |\n", 1, "unknown chord quality in 'Cfoo'"},
      {"program piano 3\n| C4 |\n", 2, "bar line without a pattern to continue"},
      {"piano velocity=200: | C4 |\n", 1, "velocity 200 outside 1-127"},
      {"piano: | C4 |\npiano size=3: | C4 |\n", 2, "unknown option 'size'"},
      {"section 2 \"two\" from=9 to=10 bars=1\n", 1, "section does not start where the one before ends"},
      {"section 3 \"two\" from=8 to=10 bars=1\n", 1, "sections are numbered in order"},
      {"track 2 late channel=3\n", 1, "tracks are declared before the sections"},
      {"title \"open\n", 1, "unclosed quote"},
      {"tempo 120\n", 1, "unknown statement 'tempo'"},
      {"piano: | C4 |\n", 0, ""},
  };
  for (const auto& c : cases) {
    Score score;
    std::string error;
    const bool ok = music_score::parse_score(kHead + c.body, "t.score", score, error);
    if (c.line == 0) {
      EXPECT_TRUE(ok) << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.body;
    const std::string where = "t.score:" + std::to_string(kHeadLines + c.line) + ": ";
    EXPECT_EQ(error, where + c.message) << c.body;
  }
}

TEST(MusicScore, RefusedTrackDeclarations) {
  const struct {
    const char* tracks;
    const char* message;
  } cases[] = {
      {"track 0 a channel=1\ntrack 1 b channel=1\n", "channel used twice"},
      {"track 0 a channel=1\ntrack 0 b channel=2\n", "track index used twice"},
      {"track 1 a channel=1\ntrack 0 b channel=2\n", "ascending index order"},
      {"track 0 a channel=17\n", "channel 17 outside 1-16"},
      {"track 0 a program=3\n", "track needs channel=1..16"},
  };
  for (const auto& c : cases) {
    Score score;
    std::string error;
    EXPECT_FALSE(music_score::parse_score(std::string("length 9\n") + c.tracks, "t", score, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  Score score;
  std::string error;
  EXPECT_FALSE(music_score::parse_score("track 0 a channel=1\nsection 1 \"x\" from=0 to=8 bars=4\n", "t",
                                        score, error));
  EXPECT_EQ(error, "t: no length");
  EXPECT_FALSE(music_score::load_score("/nonexistent/x.score", score, error));
  EXPECT_EQ(error, "/nonexistent/x.score: cannot open the score");
}

}  // namespace
