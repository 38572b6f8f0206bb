// vars — the program's state, global to the program and owned by it.
#pragma once

#include <cstdint>
#include <string>

#include "main/includes/parts.h"

namespace demo {

extern bool QUIT;            // the Escape key was seen down
extern float TIME;           // clock reading after each presented frame (ms)
extern bool SYNTH;           // synthesiser mode ("-synth")
extern uint32_t SYNTHCHANNEL;
extern const char* const TEXTUREQUALITY[3];
extern int32_t FRAME;        // clock reading at the start of the current frame (ms)
extern int32_t PART1FPS, PART2FPS, PART3FPS, PART4FPS, PART5FPS, PART6FPS, PART7FPS, PART8FPS;
extern int32_t PROGRESS;     // loading steps done
extern int32_t RENDEREDFRAMES;
extern float FPS;
extern std::string S;        // statistics text of the last frame
extern bool BENCH;           // benchmark mode ("-bmark")

// Each part's frame counter, in timeline order.
#define NIGHTJAR_PART_COUNTER(number, ...) &PART##number##FPS,
inline int32_t* const PART_COUNTERS[] = {NIGHTJAR_PARTS(NIGHTJAR_PART_COUNTER)};
#undef NIGHTJAR_PART_COUNTER

inline constexpr const char* WINDOW_TITLE = "nightjar - velvet!orbitals showdown2003";

}  // namespace demo
