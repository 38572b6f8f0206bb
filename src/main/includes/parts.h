// parts — the timeline's eight parts: the name the reports give each, the
// stretch of demo time it draws, and a busy moment of it that the measuring
// tools time. The program, its benchmark report, the tools and the tests take
// them from here; the build writes them into timeline.tsv for the scripts.
#pragma once

#include <cstdint>
#include <iterator>

namespace demo {

// NIGHTJAR_PARTS(X): X(number, name, start ms, end ms, busy ms) for each part
// in the order they play. A part draws from its start to before its end; the
// busy moment starts the stretch the measuring tools time.
#define NIGHTJAR_PARTS(X)                                     \
  X(1, "Part 1 (low poly #1)", 0, 29200, 14000)               \
  X(2, "Part 2 (low poly #2)", 29200, 56000, 44000)           \
  X(3, "Part 3 (low poly #3)", 56000, 103400, 80000)          \
  X(4, "Part 4 (blending)", 103400, 118200, 110000)           \
  X(5, "Part 5 (high poly #1)", 118200, 161900, 140000)       \
  X(6, "Part 6 (high poly #2)", 161900, 205000, 184000)       \
  X(7, "Part 7 (motion capture)", 205000, 264000, 234000)     \
  X(8, "Part 8 (fillrate)", 264000, 282000, 273000)

struct PartSpan {
  int number;
  const char* name;
  int32_t start, end, busy;
};

#define NIGHTJAR_PART_SPAN(number, name, start, end, busy) {number, name, start, end, busy},
inline constexpr PartSpan PARTS[] = {NIGHTJAR_PARTS(NIGHTJAR_PART_SPAN)};
#undef NIGHTJAR_PART_SPAN

inline constexpr int PART_COUNT = static_cast<int>(std::size(PARTS));
// The timeline ends where its last part does.
inline constexpr int32_t DEMO_LENGTH_MS = PARTS[PART_COUNT - 1].end;

// A part's length in seconds, as the benchmark divides its frames by it.
constexpr double part_seconds(const PartSpan& part) { return (part.end - part.start) / 1000.0; }
inline constexpr double DEMO_SECONDS = DEMO_LENGTH_MS / 1000.0;

// The parts follow one another from 0 without a gap, numbered from 1, each
// with its busy moment inside it.
constexpr bool parts_in_order() {
  int32_t at = 0;
  for (int i = 0; i < PART_COUNT; ++i) {
    const PartSpan& p = PARTS[i];
    if (p.number != i + 1 || p.start != at || p.end <= p.start) return false;
    if (p.busy < p.start || p.busy >= p.end) return false;
    at = p.end;
  }
  return true;
}
static_assert(parts_in_order());

}  // namespace demo
