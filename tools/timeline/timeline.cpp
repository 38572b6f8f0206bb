// nightjar-timeline — the timeline's parts and the capture frame grid for the
// scripts, from the same code the program runs:
//
//   nightjar-timeline table <file>      the parts as tab-separated lines
//                                       (the build writes timeline.tsv)
//   nightjar-timeline first <fps> <ms>  the first grid frame at or past ms
//   nightjar-timeline shown <fps> <ms>  the grid frame on screen at ms
//   nightjar-timeline time <fps> <k>    the demo time (ms) of grid frame k
//
// Exit status 0, or 2 with a message on stderr for unusable arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main/includes/parts.h"
#include "wm/capture_grid.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: nightjar-timeline table <file> | first <fps> <ms> | shown <fps> <ms> | "
               "time <fps> <frame>\n");
  return 2;
}

// A whole number from min to max, or false.
bool whole(const char* text, long long min, long long max, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= min && value <= max;
}

int write_table(const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::fprintf(stderr, "nightjar-timeline: cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::fprintf(out, "# part\tstart_ms\tend_ms\tbusy_ms\tname\n");
  for (const demo::PartSpan& p : demo::PARTS) {
    std::fprintf(out, "%d\t%d\t%d\t%d\t%s\n", p.number, p.start, p.end, p.busy, p.name);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "table") == 0) return write_table(argv[2]);
  long long fps = 0, value = 0;
  if (argc != 4 || !whole(argv[2], 1, 1000, fps) || !whole(argv[3], 0, 1LL << 40, value)) return usage();
  const auto rate = static_cast<int32_t>(fps);
  long long result = 0;
  if (std::strcmp(argv[1], "first") == 0) {
    result = capture_grid::frames_before(value, rate);
  } else if (std::strcmp(argv[1], "shown") == 0) {
    result = capture_grid::frame_shown_at(value, rate);
  } else if (std::strcmp(argv[1], "time") == 0) {
    result = capture_grid::frame_time(value, rate);
  } else {
    return usage();
  }
  std::printf("%lld\n", result);
  return 0;
}
