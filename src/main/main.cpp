// nightjar — the program entry: start-up, loading, the switches, the music and
// the clock, the main loop over the timeline, and the orderly shutdown.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "gl/gl.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivutils/exit_signals.h"
#include "kivutils/gui_start.h"
#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/benchmark.h"
#include "main/includes/frametimes.h"
#include "main/includes/init.h"
#include "main/includes/misc.h"
#include "main/includes/synth.h"
#include "main/includes/test_faults.h"
#include "main/includes/timeline.h"
#include "main/includes/uninit.h"
#include "main/includes/vars.h"
#include "main/loop_driver.h"
#include "main/setup_dialog.h"

namespace demo {
namespace {

// Running time since the clock started, in ms: the sum of the clock's steps
// forward, so that a run that starts late or loops counts its frames against
// the time it really ran (from 0 without them, it is TIME itself).
float ELAPSED = 0;
float LAST_TIME = 0;

bool parse_channel(const std::string& text, uint32_t& channel) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  channel = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

// A benchmark measures every part from the start of the timeline: a run that
// starts later or loops would give meaningless figures.
void refuse_rehearsal() {
  int32_t loop_start = 0, loop_end = 0;
  if (kivutils::play_start() == 0 && !kivutils::play_loop(loop_start, loop_end)) return;
  kivutils::end_with_message(
      "\"-bmark\" measures the whole timeline from its start: remove the settings start, loop_start and "
      "loop_end (NIGHTJAR_START, NIGHTJAR_LOOP_START, NIGHTJAR_LOOP_END) to benchmark.",
      kivutils::EXIT_CODE_BAD_SWITCH);
}

void read_switches() {
  BENCH = false;
  bool channel_given = true;
  std::string channel_text;
  for (int i = 1; i <= kivutils::param_count(); ++i) {
    const std::string arg = kivutils::param_str(i);
    if (arg == "-synth") {
      SYNTH = true;
      channel_text = i < kivutils::param_count() ? kivutils::param_str(i + 1) : "";
      channel_given = parse_channel(channel_text, SYNTHCHANNEL);
    }
    if (arg == "-bmark") BENCH = true;
  }
  if (SYNTH) check_synth_switch(channel_given, channel_text.c_str());
  if (BENCH) refuse_rehearsal();
}

void start_music_and_clock() {
  logger::LOG("[main] reseting timers ...");
  kivmusicsync::MSRESCALETIME(kivsoundsystem::SSMUSICLENGTH("Data/demo21.ogg"));
  kivutils::RESETTIMER();
  LAST_TIME = static_cast<float>(kivutils::play_start());
  logger::LOG("[main] play music ...");
  kivsoundsystem::SSPLAY();
  logger::LOG("[main] play demo ...");
}

bool loop_continues() {
  return !QUIT && kivutils::GETTIME() < DEMO_LENGTH_MS && !kivutils::exit_requested();
}

// The part (1 to 8) whose range holds TIME, 0 past the end.
uint8_t timeline_part(int32_t time) {
  for (uint8_t i = 0; i < std::size(TIMELINE); ++i) {
    if (time >= TIMELINE[i].start && time < TIMELINE[i].end) return i + 1;
  }
  return FRAME_NO_PART;
}

void draw_timeline() {
  for (const TimelinePart& part : TIMELINE) {
    if (FRAME >= part.start && FRAME < part.end) part.draw(static_cast<float>(FRAME - part.start));
  }
}

// "AVG.FPS : 59.87 Frames : 1234 Time : 20 secs."
std::string statistics_text() {
  return "AVG.FPS : " + kivutils::float_to_str(FPS, 2) +
         " Frames : " + kivutils::int_to_str(RENDEREDFRAMES) +
         " Time : " + kivutils::int_to_str(static_cast<int64_t>(TIME / 1000)) + " secs.";
}

// " Loop : 120.0 - 125.0 secs. at 122.4" while a loop is set, else nothing.
std::string loop_text() {
  int32_t loop_start = 0, loop_end = 0;
  if (!kivutils::play_loop(loop_start, loop_end)) return "";
  return " Loop : " + kivutils::float_to_str(loop_start / 1000.0f, 1) + " - " +
         kivutils::float_to_str(loop_end / 1000.0f, 1) + " secs. at " + kivutils::float_to_str(TIME / 1000.0f, 1);
}

void update_statistics() {
  ++RENDEREDFRAMES;
  TIME = static_cast<float>(kivutils::GETTIME());
  ELAPSED += std::max(0.0f, TIME - LAST_TIME);
  LAST_TIME = TIME;
  // The first frame can take less than a millisecond.
  FPS = ELAPSED > 0 ? RENDEREDFRAMES * 1000.0f / ELAPSED : 0.0f;
  S = statistics_text();
  kivutils::WMSETTITLE("\"nightjar\"  -  velvet!orbitals  " + S + loop_text());
}

// One frame of the timeline; false, without drawing, once the run is to end.
bool step_frame() {
  if (!loop_continues()) return false;
  if (kivutils::WMKEYTABLE[kivutils::WMESCAPE] != 0) QUIT = true;
  kivsoundsystem::SSSYNC();
  FRAME = kivutils::GETTIME();
  frame_times_mark(SYNTH ? FRAME_SYNTH : timeline_part(FRAME), FRAME);
  kivmusicsync::MSPROCESSMESSAGES(kivutils::GETTIME());
  if (SYNTH) {
    PARTX(static_cast<float>(FRAME), static_cast<int32_t>(SYNTHCHANNEL));
  } else {
    draw_timeline();
  }
  kivutils::WMUPDATE();
  update_statistics();
  raise_test_fault(RENDEREDFRAMES);
  return true;
}

// PLAYED: the timeline ran (loading was not cut short by an exit request).
[[noreturn]] void shutdown(bool played) {
  logger::LOG("[main] uninit.");
  FREEDATA();
  kivsoundsystem::SSSTOP();
  kivsoundsystem::SSDONE();
  // The frames that ran are measured however the run ended; the result
  // files only speak for a complete run.
  if (played && BENCH) write_frame_times();
  if (played && BENCH && kivutils::GETTIME() >= DEMO_LENGTH_MS) write_benchmark_results();
  kivutils::WMDONE();
  logger::LOG("[main] unload modules.");
  kivutils::SYSEXIT(0);
}

// After the last frame of a timeline that ran.
[[noreturn]] void end_of_timeline() {
  frame_times_stop();
  // The capture stopped at a frame it could not write (the reason is on
  // stderr): the run did not do what was asked, like any failed write.
  if (kivutils::capture_failed()) kivutils::run_error(kivutils::RTE_DISK_WRITE_ERROR);
  shutdown(true);
}

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  kivutils::attach_parent_console();
  // Before anything that takes time: a Ctrl-C while the program starts ends
  // the run like one during the timeline.
  kivutils::install_exit_signal_handlers();
  demo::raise_test_signal_at_start();
  kivutils::set_args(argc, argv);
  // The choice comes before anything is loaded: Quit ends the run here.
  if (!demo::run_setup_dialog()) return 0;
  demo::run_startup_hooks();
  demo::STARTUP();
  // A bad switch is told before the user waits for the loading.
  demo::read_switches();
  if (!demo::LOADDATA()) demo::shutdown(false);
  if (demo::SYNTH) demo::check_synth_track();
  demo::start_music_and_clock();
  demo::frame_times_start(demo::BENCH);
  // A loop here; the browser's frame callback on the web.
  demo::drive_frames(demo::step_frame, demo::end_of_timeline);
}
