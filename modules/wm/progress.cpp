#include "progress.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>

namespace wm_progress {
namespace {

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void print(const std::string& text) {
  std::fprintf(stderr, "capture: %s\n", text.c_str());
  std::fflush(stderr);
}

constexpr int32_t kTerminalInterval = 10;

}  // namespace

int32_t interval_for(int32_t setting) {
  if (setting >= 0) return setting;
  return isatty(fileno(stderr)) ? kTerminalInterval : 0;
}

std::string duration_text(double seconds) {
  const long long total = seconds > 0 ? std::llround(seconds) : 0;
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

std::string line(const Counts& c, double catchup_seconds, double drawing_seconds) {
  char text[160];
  if (c.drawn == 0 && c.catchup_done < c.catchup_total) {
    const double per_frame = c.catchup_done > 0 ? catchup_seconds / c.catchup_done : 0;
    std::snprintf(text, sizeof text, "catching up, %lld of %lld frames before the start, %s to go",
                  static_cast<long long>(c.catchup_done), static_cast<long long>(c.catchup_total),
                  duration_text(per_frame * static_cast<double>(c.catchup_total - c.catchup_done)).c_str());
  } else if (c.to_draw < 0) {
    std::snprintf(text, sizeof text, "%lld frames, demo time %.1f s", static_cast<long long>(c.drawn),
                  c.demo_ms / 1000.0);
  } else {
    const double per_frame = c.drawn > 0 ? drawing_seconds / c.drawn : 0;
    const int64_t left = c.to_draw > c.drawn ? c.to_draw - c.drawn : 0;
    std::snprintf(text, sizeof text, "%lld of %lld frames, %s left", static_cast<long long>(c.drawn),
                  static_cast<long long>(c.to_draw), duration_text(per_frame * static_cast<double>(left)).c_str());
  }
  return text;
}

void tick(Progress& p, const Counts& counts) {
  if (p.interval_s <= 0) return;
  const Clock::time_point now = Clock::now();
  if (!p.counting) {
    p.counting = true;
    p.begun = p.last_line = now;
  }
  if (!p.drawing && counts.drawn > 0) {
    p.drawing = true;
    p.drawing_begun = now;
  }
  if (seconds_between(p.last_line, now) < p.interval_s) return;
  p.last_line = now;
  p.printed = true;
  const double drawing = p.drawing ? seconds_between(p.drawing_begun, now) : 0;
  const double catchup = seconds_between(p.begun, p.drawing ? p.drawing_begun : now);
  print(line(counts, catchup, drawing));
}

void finish(Progress& p, int64_t written) {
  if (!p.printed) return;
  p.printed = false;
  print("done, " + std::to_string(written) + " frames written in " +
        duration_text(seconds_between(p.begun, Clock::now())));
}

}  // namespace wm_progress
