#include "main/includes/hitches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace demo {

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr int32_t FIRST_SECOND_MS = 1000;

double median_of(const std::vector<float>& sorted_ms) {
  if (sorted_ms.empty()) return 0;
  const std::size_t n = sorted_ms.size();
  return n % 2 ? sorted_ms[n / 2] : (sorted_ms[n / 2 - 1] + sorted_ms[n / 2]) / 2.0;
}

std::string cell(const char* format, double value, int width) {
  char text[48];
  std::snprintf(text, sizeof text, format, width, value);
  return text;
}

std::string text_cell(const std::string& text, int width, bool left = false) {
  if (static_cast<int>(text.size()) >= width) return text;
  const std::string fill(static_cast<std::size_t>(width) - text.size(), ' ');
  return left ? text + fill : fill + text;
}

std::string period_text(const Period& p) {
  if (p.ms == 0) return "none";
  char text[48];
  std::snprintf(text, sizeof text, "%.0f (%.2f, at %.0f)", p.ms, p.strength, p.phase_ms);
  return text;
}

std::vector<int32_t> hitch_times(const std::vector<TimedFrame>& frames, double median_ms) {
  std::vector<int32_t> times;
  for (const TimedFrame& f : frames) {
    if (f.frame_ms > HITCH_FACTOR * median_ms) times.push_back(f.demo_ms);
  }
  return times;
}

std::string part_row(const char* name, const std::vector<TimedFrame>& frames) {
  const HitchStats whole = hitch_stats(frames);
  const int32_t part_start = frames.front().demo_ms;
  std::vector<TimedFrame> first, rest;
  for (const TimedFrame& f : frames) (f.demo_ms - part_start < FIRST_SECOND_MS ? first : rest).push_back(f);
  const HitchStats first_s = hitch_stats(first, whole.median_ms);
  const HitchStats rest_s = hitch_stats(rest, whole.median_ms);
  const Period period = strongest_period(hitch_times(frames, whole.median_ms));
  return text_cell(name, 24, true) + cell("%*.2f", whole.median_ms, 8) + cell("%*.2f", whole.p99_ms, 9) +
         cell("%*.0f", static_cast<double>(whole.hitches), 8) + "  " + text_cell(period_text(period), 21, true) +
         cell("%*.2f", first_s.worst_ms, 9) + cell("%*.0f", static_cast<double>(first_s.hitches), 5) +
         cell("%*.2f", rest_s.worst_ms, 10) + cell("%*.0f", static_cast<double>(rest_s.hitches), 5);
}

}  // namespace

HitchStats hitch_stats(const std::vector<TimedFrame>& frames, double median_ms) {
  HitchStats s;
  s.frames = static_cast<int64_t>(frames.size());
  if (frames.empty()) return s;
  std::vector<float> sorted;
  sorted.reserve(frames.size());
  for (const TimedFrame& f : frames) sorted.push_back(f.frame_ms);
  std::sort(sorted.begin(), sorted.end());
  s.median_ms = median_of(sorted);
  s.p99_ms = sorted[(sorted.size() * 99 + 99) / 100 - 1];
  s.worst_ms = sorted.back();
  // The stats speak of the frames given; only the threshold may come from outside.
  s.hitches = static_cast<int64_t>(hitch_times(frames, median_ms < 0 ? s.median_ms : median_ms).size());
  return s;
}

Period strongest_period(const std::vector<int32_t>& times_ms, int32_t min_ms, int32_t max_ms) {
  if (static_cast<int>(times_ms.size()) < MIN_PERIOD_EVENTS || max_ms < min_ms) return {};
  // The mean phase vector of the times at each trial period: near 1 when
  // they fall at one place in the period, near 0 when they are spread. A
  // period's multiples split them into opposite phases; its divisors line
  // them up as well, exactly so when they do not jitter: of the peaks that
  // come close to the best, the longest is the period they repeat at.
  std::vector<Period> trials;
  double strongest = 0;
  for (int32_t period = min_ms; period <= max_ms; ++period) {
    double c = 0, s = 0;
    for (int32_t t : times_ms) {
      const double angle = TWO_PI * std::fmod(static_cast<double>(t), period) / period;
      c += std::cos(angle);
      s += std::sin(angle);
    }
    const double strength = std::hypot(c, s) / static_cast<double>(times_ms.size());
    double phase = std::atan2(s, c) / TWO_PI * period;
    if (phase < 0) phase += period;
    trials.push_back({static_cast<double>(period), strength, phase});
    strongest = std::max(strongest, strength);
  }
  if (strongest < MIN_PERIOD_STRENGTH) return {};
  Period best;
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const bool peak = (i == 0 || trials[i].strength >= trials[i - 1].strength) &&
                      (i + 1 == trials.size() || trials[i].strength >= trials[i + 1].strength);
    if (peak && trials[i].strength >= 0.98 * strongest) best = trials[i];
  }
  return best;
}

std::vector<std::string> hitch_report_lines(const std::vector<PartFrame>& frames,
                                            const char* const (&part_names)[PART_COUNT]) {
  std::vector<TimedFrame> by_part[PART_COUNT];
  for (const PartFrame& f : frames) {
    if (f.part >= 1 && f.part <= PART_COUNT) by_part[f.part - 1].push_back(f.frame);
  }
  std::vector<std::string> lines = {
      text_cell("hitches (> 3x median)", 24, true) + text_cell("median", 8) + text_cell("99th pct", 9) +
          text_cell("hitches", 8) + "  " + text_cell("period ms (strength)", 21, true) + text_cell("1st s:", 9) +
          text_cell("", 5) + text_cell("rest:", 10),
      text_cell("", 24, true) + text_cell("ms", 8) + text_cell("ms", 9) + text_cell("", 8) + "  " +
          text_cell("", 21, true) + text_cell("worst ms", 9) + text_cell(">3x", 5) + text_cell("worst ms", 10) +
          text_cell(">3x", 5)};
  for (int part = 0; part < PART_COUNT; ++part) {
    if (!by_part[part].empty()) lines.push_back(part_row(part_names[part], by_part[part]));
  }
  return lines;
}

}  // namespace demo
