// Soundtrack and sync file generation, and the checks that guard them.
#include "content_music.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "kivmusicsync/kivmusicsync.h"
#include "levels.h"
#include "main/includes/parts.h"
#include "ogg_encode.h"
#include "render.h"
#include "sync_data.h"

namespace content_music {
namespace {

namespace fs = std::filesystem;

// The music changes section where each of the demo's parts starts (seconds)
// and lasts to the end of the timeline.
constexpr double part_start(int i) { return demo::PARTS[i].start / 1000.0; }
constexpr double kTimelineEnd = demo::DEMO_SECONDS;
constexpr int kKeyboardPart = 5;

constexpr double kPeakDb = -1.3;
// Vorbis moves the peak by up to about a decibel either way; the decoded peak
// must land in this band, else the level is corrected and encoded again.
constexpr double kDecodedPeakHigh = -0.8;
constexpr double kDecodedPeakLow = -1.6;
constexpr double kDecodedPeakAim = -1.1;
// All but the loudest 0.1 % of the mix are raised to this level; the limiter
// holds the rest just under the peak.
constexpr double kLoudDb = -3.0;
constexpr double kCeilingDb = -1.2;
constexpr double kQuality = 0.45;
constexpr double kFadeSeconds = 1.0;
// Quietest 100 ms stretch allowed inside the piece.
constexpr double kSilenceDb = -60.0;
// Share of part 5 in which each keyboard track must hold a key down.
constexpr double kKeyboardBusy = 0.25;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double to_db(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -200.0; }

// The program's sync loader ends the process through its message box (exit
// status 0) when a file is damaged. While our own output is being checked
// such an ending must fail the build instead.
bool checking_sync = false;
void fail_if_checking() {
  if (checking_sync) {
    std::fputs("music: the sync file check ended the program\n", stderr);
    std::_Exit(1);
  }
}

void guard_exit() {
  static bool registered = false;
  if (!registered) {
    std::atexit(fail_if_checking);
    registered = true;
  }
}

bool check_silence(const music_render::Audio& audio, std::string& error) {
  const int64_t window = music_render::SAMPLE_RATE / 10;
  // The first note's attack and the final fade are allowed to be quiet.
  const int64_t first = music_render::SAMPLE_RATE / 4;
  const int64_t last = audio.frames - static_cast<int64_t>((kFadeSeconds + 1.0) * music_render::SAMPLE_RATE);
  for (int64_t start = first; start + window <= last; start += window) {
    double sum = 0.0;
    for (int64_t i = start; i < start + window; ++i) {
      const double l = audio.left[static_cast<std::size_t>(i)];
      const double r = audio.right[static_cast<std::size_t>(i)];
      sum += l * l + r * r;
    }
    const double rms_db = to_db(std::sqrt(sum / (2.0 * window)));
    if (rms_db < kSilenceDb) {
      char text[160];
      std::snprintf(text, sizeof text, "the soundtrack is silent (%.1f dBFS) at %.2f s",
                    rms_db, static_cast<double>(start) / music_render::SAMPLE_RATE);
      error = text;
      return false;
    }
  }
  return true;
}

void measure(const music_ogg::Decoded& d, Report& report) {
  int peak = 0;
  int64_t clipped = 0;
  double sum = 0.0;
  for (int16_t s : d.pcm) {
    const int a = std::abs(static_cast<int>(s));
    peak = std::max(peak, a);
    if (a >= 32767) ++clipped;
    sum += static_cast<double>(s) * s;
  }
  report.peak_db = to_db(peak / 32768.0);
  report.clipped = clipped;
  report.rms_db = to_db(std::sqrt(sum / std::max<std::size_t>(d.pcm.size(), 1)) / 32768.0);
  report.frames = d.frames;
  report.length_ms = music_sync::length_ms(d.frames);
}

// Encodes, decodes the result and, should the encoder move the decoded peak
// out of its band, encodes again with the level corrected by the difference.
bool encode_checked(music_render::Audio& audio, const std::string& title, const std::string& path,
                    Report& report, std::string& error) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!music_ogg::encode_file(audio, kQuality, title, path, error)) return false;
    music_ogg::Decoded decoded;
    if (!music_ogg::decode_file(path, decoded, error)) return false;
    if (decoded.rate != music_render::SAMPLE_RATE || decoded.channels != 2) {
      error = path + ": not 44100 Hz stereo after encoding";
      return false;
    }
    if (decoded.frames != audio.frames) {
      error = path + ": decodes to " + std::to_string(decoded.frames) + " frames, rendered " +
              std::to_string(audio.frames);
      return false;
    }
    measure(decoded, report);
    const bool in_band = report.peak_db <= kDecodedPeakHigh && report.peak_db >= kDecodedPeakLow;
    if (report.clipped == 0 && in_band) return true;
    const auto step = static_cast<float>(std::pow(10.0, (kDecodedPeakAim - report.peak_db) / 20.0));
    for (float& v : audio.left) v *= step;
    for (float& v : audio.right) v *= step;
    report.gain *= step;
  }
  // A slightly quiet result is acceptable; a loud one is not.
  if (report.clipped == 0 && report.peak_db <= kDecodedPeakHigh) return true;
  error = path + ": the decoded peak stays above " + std::to_string(kDecodedPeakHigh) + " dBFS";
  return false;
}

// Part 5 replayed every 20 ms from the loaded, rescaled sync data: each
// keyboard track holds keys for a good share of the part, and only keys the
// keyboard has. Returns what is wrong, or "".
std::string check_keyboard(const music_score::Score& score) {
  namespace ms = kivmusicsync;
  const music_score::Section& part = score.sections[kKeyboardPart - 1];
  const int32_t from = music_sync::event_ms(part.start);
  const int32_t to = music_sync::event_ms(part.end);
  int busy[6] = {};
  int samples = 0;
  for (int32_t t = from; t < to; t += 20, ++samples) {
    ms::MSPROCESSMESSAGES(t);
    for (int k = 0; k < 6; ++k) {
      const int track = KEYBOARD_TRACKS[k];
      if (track >= ms::INSTRUMENTNUM) return "keyboard track " + std::to_string(track) + " missing";
      bool any = false;
      for (int note = 0; note < ms::NOTES; ++note) {
        if (!ms::key_down(ms::INSTRUMENTS[track], note)) continue;
        if (note < KEYBOARD_LOW || note > KEYBOARD_HIGH) {
          return "track " + std::to_string(track) + " holds note " + std::to_string(note) + " at " +
                 std::to_string(t) + " ms, outside the keyboard's 29-77";
        }
        any = true;
      }
      busy[k] += any ? 1 : 0;
    }
  }
  for (int k = 0; k < 6; ++k) {
    if (busy[k] < kKeyboardBusy * samples) {
      return "keyboard track " + std::to_string(KEYBOARD_TRACKS[k]) + " plays in only " +
             std::to_string(100 * busy[k] / std::max(samples, 1)) + "% of part 5";
    }
  }
  return "";
}

// Loads the written sync file with the program's loader and replays it the
// way the demo does after rescaling it onto the soundtrack.
bool check_sync_file(const std::string& path, const music_score::Score& score, const Report& report,
                     bool keyboard, std::string& error) {
  namespace ms = kivmusicsync;
  guard_exit();
  checking_sync = true;
  ms::MSLOADSYNCDATA(path);
  checking_sync = false;
  const ms::TMUSICSYNC& s = ms::MUSICSYNC;
  auto fail = [&](const std::string& text) {
    error = path + ": " + text;
    ms::MSFREESYNCDATA();
    return false;
  };
  if (keyboard && s.TRACKNUM < MIN_TRACKS) return fail("fewer than 12 tracks");
  if (s.LENGTH != report.length_ms) return fail("LENGTH is not the soundtrack's length");
  if (s.EVENTNUM != report.events) return fail("event count differs from what was written");
  for (int32_t i = 1; i < s.EVENTNUM; ++i) {
    if (s.EVENTS[i].EVENTTIME < s.EVENTS[i - 1].EVENTTIME) return fail("events out of time order");
  }

  checking_sync = true;
  ms::MSRESCALETIME(report.length_ms);
  checking_sync = false;
  // The piece's end must land on the soundtrack's end within a millisecond.
  const float ratio = static_cast<float>(static_cast<double>(s.LENGTH) / report.length_ms);
  const double rescaled_end = std::trunc(static_cast<double>(s.LENGTH) / static_cast<double>(ratio));
  if (std::fabs(rescaled_end - report.length_ms) > 1.0) return fail("LENGTH does not map onto the soundtrack");
  if (s.EVENTNUM > 0 && s.EVENTS[s.EVENTNUM - 1].EVENTTIME > report.length_ms) {
    return fail("events after the end of the soundtrack");
  }

  if (keyboard) {
    const std::string wrong = check_keyboard(score);
    if (!wrong.empty()) return fail(wrong);
  }
  // After the last event no key is left down.
  ms::MSPROCESSMESSAGES(report.length_ms);
  for (int i = 0; i < ms::INSTRUMENTNUM; ++i) {
    for (int note = 0; note < ms::NOTES; ++note) {
      if (ms::key_down(ms::INSTRUMENTS[i], note)) {
        return fail("track " + std::to_string(i) + " note " + std::to_string(note) + " stays down");
      }
    }
  }
  ms::MSFREESYNCDATA();
  return true;
}

bool replace_file(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    error = to + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool check_score(const music_score::Score& score, std::string& error) {
  if (static_cast<int>(score.tracks.size()) < MIN_TRACKS) {
    error = "the score has " + std::to_string(score.tracks.size()) + " tracks, at least 12 are needed";
    return false;
  }
  if (score.sections.size() != static_cast<std::size_t>(demo::PART_COUNT)) {
    error = "the score has " + std::to_string(score.sections.size()) + " sections, the demo " +
            std::to_string(demo::PART_COUNT) + " parts";
    return false;
  }
  for (int i = 0; i < demo::PART_COUNT; ++i) {
    if (std::fabs(score.sections[static_cast<std::size_t>(i)].start - part_start(i)) > 1e-6) {
      error = "section " + std::to_string(i + 1) + " does not start with part " + std::to_string(i + 1);
      return false;
    }
  }
  if (score.sections.back().end < kTimelineEnd || score.length < kTimelineEnd) {
    error = "the score ends before the demo's " + std::to_string(demo::DEMO_LENGTH_MS / 1000) + " s";
    return false;
  }
  const music_score::Section& part = score.sections[kKeyboardPart - 1];
  for (int track : KEYBOARD_TRACKS) {
    auto def = std::find_if(score.tracks.begin(), score.tracks.end(),
                            [&](const music_score::TrackDef& t) { return t.index == track; });
    if (def == score.tracks.end()) {
      error = "keyboard track " + std::to_string(track) + " is missing from the score";
      return false;
    }
    const int at = static_cast<int>(def - score.tracks.begin());
    int count = 0;
    for (const music_score::Note& n : score.notes) {
      if (n.track != at || n.end <= part.start || n.start >= part.end) continue;
      if (n.key < KEYBOARD_LOW || n.key > KEYBOARD_HIGH) {
        error = "keyboard track " + std::to_string(track) + " plays note " + std::to_string(n.key) +
                " at " + std::to_string(n.start) + " s in part 5, outside the keyboard's 29-77";
        return false;
      }
      ++count;
    }
    if (count < 8) {
      error = "keyboard track " + std::to_string(track) + " plays " + std::to_string(count) +
              " notes in part 5";
      return false;
    }
  }
  return true;
}

bool read_sections(const std::string& score_path, std::vector<music_score::Section>& sections,
                   std::string& error) {
  music_score::Score score;
  if (!music_score::load_score(score_path, score, error)) return false;
  sections = score.sections;
  return true;
}

bool generate(const std::string& score_path, const std::string& soundfont, const std::string& out_dir,
              Report& report, std::string& error) {
  report = Report{};
  music_score::Score score;
  bool ok = music_score::load_score(score_path, score, error);
  if (ok && !check_score(score, error)) {
    error = score_path + ": " + error;
    ok = false;
  }
  if (ok) return generate_score(score, soundfont, out_dir, Options{}, report, error);
  // As after a failed render: no files from an earlier score stay behind.
  std::error_code ignored;
  fs::remove(fs::path(out_dir) / OGG_NAME, ignored);
  fs::remove(fs::path(out_dir) / SYNC_NAME, ignored);
  return false;
}

bool generate_score(const music_score::Score& score, const std::string& soundfont,
                    const std::string& out_dir, const Options& options, Report& report,
                    std::string& error) {
  const Clock::time_point started = Clock::now();
  report = Report{};
  report.sections = score.sections;
  report.tracks = static_cast<int32_t>(score.tracks.size());
  report.notes = static_cast<int32_t>(score.notes.size());
  if (score.tracks.empty() || score.sections.empty()) {
    error = "the score has no tracks or no sections";
    return false;
  }

  std::error_code ec;
  fs::create_directories(fs::path(out_dir) / "Data", ec);
  const std::string ogg_path = (fs::path(out_dir) / OGG_NAME).string();
  const std::string sync_path = (fs::path(out_dir) / SYNC_NAME).string();
  const std::string ogg_temp = ogg_path + ".part";
  const std::string sync_temp = sync_path + ".part";
  // A failed run leaves neither its half-made files nor the old ones, so the
  // build runs the step again.
  struct Cleanup {
    std::vector<std::string> paths;
    bool done = false;
    ~Cleanup() {
      if (done) return;
      std::error_code ignored;
      for (const std::string& p : paths) fs::remove(p, ignored);
    }
  } cleanup{{ogg_temp, sync_temp, ogg_path, sync_path}};

  music_render::Audio audio;
  Clock::time_point step = Clock::now();
  if (!music_render::render_score(score, soundfont, audio, error)) return false;
  report.render_seconds = seconds_since(step);
  music_levels::remove_dc(audio);
  report.gain = music_levels::limit(audio, kLoudDb, kCeilingDb);
  music_levels::fade_out(audio, kFadeSeconds);
  report.gain *= music_levels::normalise(audio, kPeakDb);
  if (options.demo_checks && !check_silence(audio, error)) return false;

  step = Clock::now();
  if (!encode_checked(audio, score.title, ogg_temp, report, error)) return false;
  report.encode_seconds = seconds_since(step);
  audio = music_render::Audio{};  // 100 MB no longer needed

  report.events = static_cast<int32_t>(music_sync::sync_events(score).size());
  guard_exit();
  checking_sync = true;  // the writer, too, ends through the message box
  music_sync::write_sync(score, report.length_ms, sync_temp);
  checking_sync = false;
  if (!check_sync_file(sync_temp, score, report, options.demo_checks, error)) return false;

  if (!replace_file(ogg_temp, ogg_path, error) || !replace_file(sync_temp, sync_path, error)) return false;
  cleanup.done = true;
  report.total_seconds = seconds_since(started);
  return true;
}

}  // namespace content_music
