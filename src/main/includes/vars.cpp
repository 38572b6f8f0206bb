/*
 * Defines the program-wide state the header declares, with flags off, counters and clocks at zero
 * and the statistics text empty.
 */
#include "main/includes/vars.h"

namespace demo {

bool QUIT = false;
float TIME = 0;
bool SYNTH = false;
uint32_t SYNTHCHANNEL = 0;
const char* const TEXTUREQUALITY[3] = {"High", "Medium", "Low"};
int32_t FRAME = 0;
int32_t PART1FPS = 0, PART2FPS = 0, PART3FPS = 0, PART4FPS = 0, PART5FPS = 0, PART6FPS = 0,
        PART7FPS = 0, PART8FPS = 0;
int32_t PROGRESS = 0;
int32_t RENDEREDFRAMES = 0;
float FPS = 0;
std::string S;
bool BENCH = false;

}  // namespace demo
