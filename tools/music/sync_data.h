// sync_data — the music sync file made from the same score as the soundtrack.
//
// Times are written in milliseconds and LENGTH is the decoded soundtrack's
// length in milliseconds (decoded bytes / 176.4, truncated), so the program's
// rescaling divides by exactly 1 and every event keeps its time. Per track:
// note on (1) and note off (2). Controllers (3), shared by all tracks:
//   1  section number (1-8) from the section's start (the part's start)
//   2  beat within the bar (1 ...) on every beat
//   3  bar within the section (1 ...) on every bar
//      (these three on the score's exact millisecond)
//   10 kick, 11 snare and claps, 12 hats, 13 cymbals: the hit's velocity
//      while the drum's note lasts, then 0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivmusicsync/kivmusicsync.h"
#include "score.h"

namespace music_sync {

inline constexpr int CC_SECTION = 1;
inline constexpr int CC_BEAT = 2;
inline constexpr int CC_BAR = 3;
inline constexpr int CC_KICK = 10;
inline constexpr int CC_SNARE = 11;
inline constexpr int CC_HATS = 12;
inline constexpr int CC_CYMBALS = 13;

// Milliseconds of a soundtrack FRAMES stereo frames long at 44100 Hz, as the
// program computes them from the decoded byte count (bytes / 176.4).
int32_t length_ms(int64_t frames);

// The millisecond nearest to the frame at which a sound starts.
int32_t frame_ms(int64_t frame);

// The millisecond at which the sound of an event at TIME seconds starts: its
// frame (on a 64-frame block) to the nearest millisecond. A note's end is at
// least one block after its start, so it never shares its start's time.
int32_t event_ms(double time);

// The sync events of SCORE in ascending time (stable: same-time events keep
// the order controllers, note offs, note ons).
std::vector<kivmusicsync::TSYNCDATA> sync_events(const music_score::Score& score);

// Writes SCORE's events as a sync file at PATH through the program's writer,
// LENGTH_MS being the decoded soundtrack's length.
void write_sync(const music_score::Score& score, int32_t length_ms, const std::string& path);

}  // namespace music_sync
