// timeline — the eight parts and the stretches of demo time they draw.
#pragma once

#include <cstdint>

#include "main/includes/misc.h"

namespace demo {

// One part per time range; the part gets FRAME minus the range's start.
struct TimelinePart {
  int32_t start, end;
  void (*draw)(float T);
};

inline constexpr TimelinePart TIMELINE[] = {
    {0, 29200, PART1},       {29200, 56000, PART2},   {56000, 103400, PART3},
    {103400, 118200, PART4}, {118200, 161900, PART5}, {161900, 205000, PART6},
    {205000, 264000, PART7}, {264000, 282000, PART8},
};

}  // namespace demo
