// Rehearsal settings of the WM module: where the timeline starts and which
// stretch of it loops, handed to the Base clock (SetResetTime, SetLoop) and,
// through entry points, to the music player.
//
//   start      ms the clock starts at (and the music from); not set: 0, or
//              loop_start when a loop is set
//   loop_start, loop_end   ms; both set with loop_start < loop_end: at
//              loop_end the clock and the music go back to loop_start;
//              anything else is ignored with a line on stderr
//   av_offset  ms the picture is shown later than the sound (negative:
//              earlier), for outputs that report no latency
//   av_sync    1: the clock follows what is heard (the music player's
//              correction); 0: it runs free, as without sound
// In capture mode start and the loop are ignored: a capture has its own
// capture_start and capture_end.
#pragma once

#include <cstdint>

#include "settings.h"

namespace wm_playback {

struct Playback {
  int32_t start = 0;
  int32_t loop_start = -1;  // -1: no loop
  int32_t loop_end = -1;
  int32_t av_offset = 0;
  int32_t av_sync = 1;
};

// What the settings ask for; a loop that cannot be played is dropped with
// the reason on stderr.
Playback resolve(const wm_settings::Settings& settings, bool capturing);

// Sets the Base clock's reset time and loop (as the program handed them
// over, wmSetBase); nothing when they are the defaults.
void apply_to_clock(const Playback& playback);

// Gives the Base clock back reset time 0 and no loop, when apply_to_clock
// changed them.
void release_clock();

}  // namespace wm_playback
