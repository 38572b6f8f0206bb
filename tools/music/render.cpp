// Offline rendering of a score with FluidSynth.
#include "render.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace music_render {
namespace {

// Events of one frame apply in this order: set-up before notes, a note that
// ends before one that starts (a repeated key sounds again).
enum EventOrder { PROGRAM = 0, CONTROL = 1, NOTE_OFF = 2, NOTE_ON = 3 };

struct SynthEvent {
  int64_t frame;
  int order;
  int channel;
  int a;  // key, controller or program
  int b;  // velocity or value
};

std::vector<SynthEvent> synth_events(const music_score::Score& score) {
  std::vector<SynthEvent> events;
  events.reserve(score.notes.size() * 2 + score.controls.size());
  for (const music_score::Control& c : score.controls) {
    const int channel = score.tracks[static_cast<std::size_t>(c.track)].channel;
    if (c.kind == music_score::ControlKind::PROGRAM) {
      events.push_back({event_frame(c.time), PROGRAM, channel, c.value, 0});
    } else {
      events.push_back({event_frame(c.time), CONTROL, channel, c.number, c.value});
    }
  }
  for (const music_score::Note& n : score.notes) {
    const music_score::TrackDef& track = score.tracks[static_cast<std::size_t>(n.track)];
    const int64_t on = event_frame(n.start);
    events.push_back({on, NOTE_ON, track.channel, n.key, n.velocity});
    // Drums ring out as struck (a cymbal is not cut by its short note); hats
    // still choke each other through the SoundFont's exclusive classes.
    if (track.drums) continue;
    // A note lasts at least one block, so its end never meets its start.
    const int64_t off = std::max(event_frame(n.end), on + BLOCK);
    events.push_back({off, NOTE_OFF, track.channel, n.key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const SynthEvent& x, const SynthEvent& y) {
    if (x.frame != y.frame) return x.frame < y.frame;
    return x.order < y.order;
  });
  return events;
}

void apply(fluid_synth_t* synth, const SynthEvent& e) {
  switch (e.order) {
    case PROGRAM:
      fluid_synth_program_change(synth, e.channel, e.a);
      break;
    case CONTROL:
      fluid_synth_cc(synth, e.channel, e.a, e.b);
      break;
    case NOTE_OFF:
      fluid_synth_noteoff(synth, e.channel, e.a);
      break;
    case NOTE_ON:
      fluid_synth_noteon(synth, e.channel, e.a, e.b);
      break;
  }
}

// FluidSynth's notices would only clutter the build's output.
void quiet_log(int, const char*, void*) {}

struct SynthHandles {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~SynthHandles() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

}  // namespace

int64_t event_frame(double time) {
  return std::llround(time * SAMPLE_RATE / BLOCK) * BLOCK;
}

bool render_score(const music_score::Score& score, const std::string& soundfont, Audio& audio,
                  std::string& error) {
  fluid_set_log_function(FLUID_WARN, quiet_log, nullptr);
  fluid_set_log_function(FLUID_INFO, quiet_log, nullptr);
  fluid_set_log_function(FLUID_DBG, quiet_log, nullptr);

  SynthHandles h;
  h.settings = new_fluid_settings();
  if (!h.settings) {
    error = "FluidSynth: no settings";
    return false;
  }
  fluid_settings_setnum(h.settings, "synth.sample-rate", SAMPLE_RATE);
  fluid_settings_setint(h.settings, "synth.midi-channels", 16);
  fluid_settings_setint(h.settings, "synth.polyphony", 512);
  fluid_settings_setint(h.settings, "synth.cpu-cores", 1);
  fluid_settings_setint(h.settings, "synth.reverb.active", 1);
  fluid_settings_setint(h.settings, "synth.chorus.active", 1);
  fluid_settings_setnum(h.settings, "synth.reverb.room-size", 0.6);
  fluid_settings_setnum(h.settings, "synth.reverb.damp", 0.4);
  fluid_settings_setnum(h.settings, "synth.reverb.width", 0.9);
  fluid_settings_setnum(h.settings, "synth.reverb.level", 0.7);
  // Levels are set by normalising afterwards; keep headroom in the mix.
  fluid_settings_setnum(h.settings, "synth.gain", 0.4);
  h.synth = new_fluid_synth(h.settings);
  if (!h.synth) {
    error = "FluidSynth: cannot create the synthesiser";
    return false;
  }
  if (fluid_synth_sfload(h.synth, soundfont.c_str(), 1) == FLUID_FAILED) {
    error = soundfont + ": cannot load the SoundFont";
    return false;
  }

  const std::vector<SynthEvent> events = synth_events(score);
  const int64_t total = static_cast<int64_t>(std::llround(score.length * SAMPLE_RATE));
  audio.frames = total;
  audio.left.assign(static_cast<std::size_t>(total), 0.0f);
  audio.right.assign(static_cast<std::size_t>(total), 0.0f);

  int64_t done = 0;
  std::size_t next = 0;
  while (done < total) {
    while (next < events.size() && events[next].frame <= done) apply(h.synth, events[next++]);
    int64_t until = next < events.size() ? std::min(events[next].frame, total) : total;
    // Render in whole blocks up to the next event (a short tail at the end).
    int64_t count = std::max<int64_t>(until - done, 1);
    count = std::min<int64_t>(count, 1 << 16);
    if (fluid_synth_write_float(h.synth, static_cast<int>(count), audio.left.data() + done, 0, 1,
                                audio.right.data() + done, 0, 1) != FLUID_OK) {
      error = "FluidSynth: rendering failed";
      return false;
    }
    done += count;
  }
  return true;
}

}  // namespace music_render
