// timeline — the eight parts and the stretches of demo time they draw.
#pragma once

#include <cstdint>

#include "main/includes/misc.h"
#include "main/includes/parts.h"

namespace demo {

// One part per time range; the part gets FRAME minus the range's start.
struct TimelinePart {
  int32_t start, end;
  void (*draw)(float T);
};

#define NIGHTJAR_TIMELINE_PART(number, name, start, end, busy) {start, end, PART##number},
inline constexpr TimelinePart TIMELINE[] = {NIGHTJAR_PARTS(NIGHTJAR_TIMELINE_PART)};
#undef NIGHTJAR_TIMELINE_PART

}  // namespace demo
