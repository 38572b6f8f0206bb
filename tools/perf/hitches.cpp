// frame_hitches: prints the hitch report of the "-bmark" summary for frame
// logs ("benchmarkframes.csv": part,demo_ms,frame_ms) of any run, so that
// two builds or two machines can be compared after the fact.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "main/includes/hitches.h"

namespace {

// Rows named as the program's own report names them.
#define NIGHTJAR_PART_LABEL(number, name, start, end, busy) name,
const char* const PART_LABELS[] = {NIGHTJAR_PARTS(NIGHTJAR_PART_LABEL)};
#undef NIGHTJAR_PART_LABEL

// False with a message when the file cannot be read or a row is not
// "part,demo_ms,frame_ms" (rows of "synth" and "none" frames are skipped).
bool read_frames(const char* path, std::vector<demo::PartFrame>& frames) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s cannot be read\n", path);
    return false;
  }
  std::string line;
  int row = 0;
  while (std::getline(in, line)) {
    if (++row == 1 || line.empty()) continue;
    std::istringstream fields(line);
    std::string part, demo_ms, frame_ms;
    if (!std::getline(fields, part, ',') || !std::getline(fields, demo_ms, ',') || !std::getline(fields, frame_ms)) {
      std::fprintf(stderr, "%s, line %d: not part,demo_ms,frame_ms\n", path, row);
      return false;
    }
    if (part.size() != 1 || part[0] < '1' || part[0] > '8') continue;
    char* end = nullptr;
    const long ms = std::strtol(demo_ms.c_str(), &end, 10);
    const float took = std::strtof(frame_ms.c_str(), nullptr);
    if (*end != '\0') {
      std::fprintf(stderr, "%s, line %d: bad demo time '%s'\n", path, row, demo_ms.c_str());
      return false;
    }
    frames.push_back({static_cast<uint8_t>(part[0] - '0'), {static_cast<int32_t>(ms), took}});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_hitches benchmarkframes.csv...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<demo::PartFrame> frames;
    if (!read_frames(argv[i], frames)) return 1;
    if (argc > 2) std::printf("%s\n", argv[i]);
    for (const std::string& line : demo::hitch_report_lines(frames, PART_LABELS)) std::printf("%s\n", line.c_str());
  }
  return 0;
}
