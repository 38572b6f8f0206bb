// misc — the loading progress display and the eight timeline parts. Each part
// draws one complete frame from its local time T (ms since the part began).
#pragma once

#include <cstdint>
#include <string_view>

namespace demo {

// Announces one loading step: logs it, shows it in the title and draws the bar.
void PROG(std::string_view LABEL);
// The progress bar's right end, in normalised device units, after STEPS steps.
float progress_bar_end(int32_t steps);

void PART1(float T);
void PART2(float T);
void PART3(float T);
void PART4(float T);
void PART5(float T);
void PART6(float T);
void PART7(float T);
void PART8(float T);

// Rebuilds the keyboard of the studio scene from the keys down on the given
// sync instruments: pressed keys tip 3 degrees and take their lit material.
void update_keyboard(const uint32_t* instruments, int count);

// Rounds to the nearest integer, halves to the even neighbour.
int64_t round_even(double value);

}  // namespace demo
