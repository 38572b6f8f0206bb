// Mastering of the rendered soundtrack.
#include "levels.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace music_levels {
namespace {

constexpr double kHighPassHz = 20.0;
constexpr int kLookAhead = 128;          // frames, 2.9 ms
constexpr double kReleaseSeconds = 0.08;
constexpr double kLoudShare = 0.001;     // share of samples the limiter may hold

double from_db(double db) { return std::pow(10.0, db / 20.0); }

float frame_peak(const music_render::Audio& audio, std::size_t i) {
  return std::max(std::fabs(audio.left[i]), std::fabs(audio.right[i]));
}

// The level that all but SHARE of the frames stay below.
double level_below(const music_render::Audio& audio, double share) {
  float top = 0.0f;
  for (std::size_t i = 0; i < audio.left.size(); ++i) top = std::max(top, frame_peak(audio, i));
  if (top <= 0.0f) return 0.0;
  constexpr int kBins = 8192;
  std::vector<int64_t> histogram(kBins, 0);
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    int bin = static_cast<int>(frame_peak(audio, i) / top * (kBins - 1));
    ++histogram[static_cast<std::size_t>(bin)];
  }
  const auto allowed = static_cast<int64_t>(share * static_cast<double>(audio.left.size()));
  int64_t above = 0;
  for (int bin = kBins - 1; bin > 0; --bin) {
    above += histogram[static_cast<std::size_t>(bin)];
    if (above > allowed) return top * (bin + 1) / (kBins - 1);
  }
  return top;
}

// Gain per frame that keeps every frame at or below CEILING: the minimum of
// the needed gains over the look-ahead, averaged over the same span (so the
// gain is already down when a peak arrives), then released slowly.
std::vector<float> limiter_gain(const music_render::Audio& audio, float ceiling) {
  const std::size_t n = audio.left.size();
  std::vector<float> need(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float peak = frame_peak(audio, i);
    need[i] = peak > ceiling ? ceiling / peak : 1.0f;
  }
  // Minimum of need[k .. k + kLookAhead - 1] for every k (monotonic queue).
  std::vector<float> window_min(n);
  std::deque<std::size_t> queue;
  for (std::size_t j = n; j-- > 0;) {
    while (!queue.empty() && need[queue.back()] >= need[j]) queue.pop_back();
    queue.push_back(j);
    while (queue.front() >= j + kLookAhead) queue.pop_front();
    window_min[j] = need[queue.front()];
  }
  // Mean of window_min[i - kLookAhead + 1 .. i]: each of those windows holds i,
  // so the mean never exceeds need[i].
  std::vector<float> gain(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += window_min[i];
    if (i >= kLookAhead) sum -= window_min[i - kLookAhead];
    const double count = static_cast<double>(std::min<std::size_t>(i + 1, kLookAhead));
    // Frames before the start count as needing no reduction.
    const double missing = static_cast<double>(kLookAhead) - count;
    gain[i] = static_cast<float>(std::min<double>((sum + missing) / kLookAhead, need[i]));
  }
  const double release = std::exp(-1.0 / (kReleaseSeconds * music_render::SAMPLE_RATE));
  double held = 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    held = std::min<double>(gain[i], 1.0 - (1.0 - held) * release);
    gain[i] = static_cast<float>(held);
  }
  return gain;
}

}  // namespace

void remove_dc(music_render::Audio& audio) {
  const double pi = std::acos(-1.0);
  const double r = 1.0 - 2.0 * pi * kHighPassHz / music_render::SAMPLE_RATE;
  for (std::vector<float>* channel : {&audio.left, &audio.right}) {
    double last_in = 0.0, last_out = 0.0;
    for (float& v : *channel) {
      const double out = v - last_in + r * last_out;
      last_in = v;
      last_out = out;
      v = static_cast<float>(out);
    }
  }
}

double limit(music_render::Audio& audio, double target_db, double ceiling_db) {
  const double loud = level_below(audio, kLoudShare);
  if (loud <= 0.0) return 1.0;
  const double gain = from_db(target_db) / loud;
  for (float& v : audio.left) v = static_cast<float>(v * gain);
  for (float& v : audio.right) v = static_cast<float>(v * gain);
  const std::vector<float> g = limiter_gain(audio, static_cast<float>(from_db(ceiling_db)));
  for (std::size_t i = 0; i < g.size(); ++i) {
    audio.left[i] *= g[i];
    audio.right[i] *= g[i];
  }
  return gain;
}

double normalise(music_render::Audio& audio, double peak_db) {
  float peak = 0.0f;
  for (std::size_t i = 0; i < audio.left.size(); ++i) peak = std::max(peak, frame_peak(audio, i));
  if (peak <= 0.0f) return 1.0;
  const double gain = from_db(peak_db) / peak;
  for (float& v : audio.left) v = static_cast<float>(v * gain);
  for (float& v : audio.right) v = static_cast<float>(v * gain);
  return gain;
}

void fade_out(music_render::Audio& audio, double seconds) {
  const int64_t n = std::min<int64_t>(audio.frames, std::llround(seconds * music_render::SAMPLE_RATE));
  const double pi = std::acos(-1.0);
  for (int64_t i = 0; i < n; ++i) {
    const auto frame = static_cast<std::size_t>(audio.frames - n + i);
    const auto g = static_cast<float>(0.5 * (1.0 + std::cos(pi * static_cast<double>(i + 1) / static_cast<double>(n))));
    audio.left[frame] *= g;
    audio.right[frame] *= g;
  }
}

}  // namespace music_levels
