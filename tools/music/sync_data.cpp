// Building and writing the sync file.
#include "sync_data.h"

#include <algorithm>
#include <cmath>

#include "render.h"

namespace music_sync {
namespace {

using kivmusicsync::TSYNCDATA;

// Same-time events: controllers first, then a key's release before its
// next press, so a repeated note shows as pressed.
int type_order(uint8_t type) {
  switch (type) {
    case kivmusicsync::EVENT_CONTROLLER: return 0;
    case kivmusicsync::EVENT_NOTE_OFF: return 1;
    default: return 2;
  }
}

// The controller a drum key drives, or -1.
int drum_controller(int key) {
  switch (key) {
    case 35: case 36: return CC_KICK;
    case 37: case 38: case 39: case 40: return CC_SNARE;
    case 42: case 44: case 46: return CC_HATS;
    case 49: case 51: case 52: case 53: case 55: case 57: case 59: return CC_CYMBALS;
    default: return -1;
  }
}

TSYNCDATA event(int32_t time, uint8_t type, int track, int p1, int p2) {
  return TSYNCDATA{time, type, static_cast<uint8_t>(track), static_cast<uint8_t>(p1),
                   static_cast<uint8_t>(p2)};
}

// The section, bar and beat markers are times of the score, not sounds: they
// sit on the exact millisecond, so a section's marker is set when the demo's
// part begins (a note there sounds from the next block, within 1.5 ms).
int32_t exact_ms(double time) { return static_cast<int32_t>(std::llround(time * 1000.0)); }

void add_grid(const music_score::Score& score, std::vector<TSYNCDATA>& events) {
  for (const music_score::Section& s : score.sections) {
    events.push_back(event(exact_ms(s.start), kivmusicsync::EVENT_CONTROLLER, 0, CC_SECTION, s.number));
    const double beat = s.bar_seconds() / s.beats;
    for (int bar = 0; bar < s.bars; ++bar) {
      const double bar_start = s.start + bar * s.bar_seconds();
      events.push_back(event(exact_ms(bar_start), kivmusicsync::EVENT_CONTROLLER, 0, CC_BAR,
                             std::min(bar + 1, 127)));
      for (int b = 0; b < s.beats; ++b) {
        events.push_back(event(exact_ms(bar_start + b * beat), kivmusicsync::EVENT_CONTROLLER, 0,
                               CC_BEAT, b + 1));
      }
    }
  }
}

}  // namespace

int32_t length_ms(int64_t frames) {
  // bytes / 176.4 = frames * 4 / 176.4 = frames * 10 / 441, truncated.
  return static_cast<int32_t>(frames * 10 / 441);
}

int32_t frame_ms(int64_t frame) {
  return static_cast<int32_t>((frame * 1000 + music_render::SAMPLE_RATE / 2) / music_render::SAMPLE_RATE);
}

int32_t event_ms(double time) { return frame_ms(music_render::event_frame(time)); }

std::vector<TSYNCDATA> sync_events(const music_score::Score& score) {
  std::vector<TSYNCDATA> events;
  add_grid(score, events);
  for (const music_score::Note& n : score.notes) {
    const int track = score.tracks[static_cast<std::size_t>(n.track)].index;
    const int64_t on_frame = music_render::event_frame(n.start);
    // As rendered: a note lasts at least one block.
    const int64_t off_frame = std::max(music_render::event_frame(n.end), on_frame + music_render::BLOCK);
    const int32_t on = frame_ms(on_frame);
    const int32_t off = frame_ms(off_frame);
    events.push_back(event(on, kivmusicsync::EVENT_NOTE_ON, track, n.key, 0));
    events.push_back(event(off, kivmusicsync::EVENT_NOTE_OFF, track, n.key, 0));
    if (score.tracks[static_cast<std::size_t>(n.track)].drums) {
      const int cc = drum_controller(n.key);
      if (cc >= 0) {
        events.push_back(event(on, kivmusicsync::EVENT_CONTROLLER, 0, cc, n.velocity));
        events.push_back(event(off, kivmusicsync::EVENT_CONTROLLER, 0, cc, 0));
      }
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const TSYNCDATA& a, const TSYNCDATA& b) {
    if (a.EVENTTIME != b.EVENTTIME) return a.EVENTTIME < b.EVENTTIME;
    return type_order(a.EVENTTYPE) < type_order(b.EVENTTYPE);
  });
  return events;
}

void write_sync(const music_score::Score& score, int32_t length_ms, const std::string& path) {
  std::vector<TSYNCDATA> events = sync_events(score);
  // Track numbers run 0 ... highest index; gaps get empty tracks.
  const int track_count = score.tracks.back().index + 1;
  std::vector<kivmusicsync::TSYNCTRACK> tracks(static_cast<std::size_t>(track_count));
  for (auto& t : tracks) t.NAME = kivutils::make_pstring("");
  for (const music_score::TrackDef& t : score.tracks) {
    tracks[static_cast<std::size_t>(t.index)].NAME = kivutils::make_pstring(t.name);
  }
  kivmusicsync::TMUSICSYNC sync{};
  sync.NAME = kivutils::make_pstring(score.title);
  sync.BPM = static_cast<int32_t>(std::lround(score.sections.front().bpm()));
  sync.DTIME = 1000;  // time base: 1000 units a second
  sync.TRACKNUM = track_count;
  sync.LENGTH = length_ms;
  sync.EVENTNUM = static_cast<int32_t>(events.size());
  sync.TRACKS = tracks.data();
  sync.EVENTS = events.data();
  kivmusicsync::write_sync_file(sync, path);
}

}  // namespace music_sync
