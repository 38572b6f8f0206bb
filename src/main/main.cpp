// nightjar — the program entry: start-up, the main loop over the timeline, and
// the orderly shutdown.

#include "gl/gl.h"
#include "kivutils/kivutils.h"
#include "kivutils/logger.h"
#include "main/includes/init.h"
#include "main/includes/vars.h"

namespace demo {
namespace {

bool loop_continues() {
  return !QUIT && kivutils::GETTIME() < DEMO_LENGTH_MS && kivutils::WMEXITREQUEST() != 1;
}

void draw_frame() {
  FRAME = kivutils::GETTIME();
  if (FRAME < DEMO_LENGTH_MS) gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// "AVG.FPS : 59.87 Frames : 1234 Time : 20 secs."
std::string statistics_text() {
  return "AVG.FPS : " + kivutils::float_to_str(FPS, 2) +
         " Frames : " + kivutils::int_to_str(RENDEREDFRAMES) +
         " Time : " + kivutils::int_to_str(static_cast<int64_t>(TIME / 1000)) + " secs.";
}

void update_statistics() {
  ++RENDEREDFRAMES;
  TIME = static_cast<float>(kivutils::GETTIME());
  // The first frame can take less than a millisecond on a stepped clock.
  FPS = TIME > 0 ? RENDEREDFRAMES * 1000.0f / TIME : 0.0f;
  S = statistics_text();
  kivutils::WMSETTITLE("\"nightjar\"  -  velvet!orbitals  " + S);
}

void main_loop() {
  while (loop_continues()) {
    if (kivutils::WMKEYTABLE[kivutils::WMESCAPE] != 0) QUIT = true;
    draw_frame();
    kivutils::WMUPDATE();
    update_statistics();
  }
}

void read_switches() {
  BENCH = false;
  for (int i = 1; i <= kivutils::param_count(); ++i) {
    if (kivutils::param_str(i) == "-bmark") BENCH = true;
  }
}

void start_clock() {
  logger::LOG("[main] reseting timers ...");
  kivutils::RESETTIMER();
  logger::LOG("[main] play music ...");
  logger::LOG("[main] play demo ...");
}

[[noreturn]] void shutdown() {
  logger::LOG("[main] uninit.");
  kivutils::WMDONE();
  logger::LOG("[main] unload modules.");
  kivutils::SYSEXIT(0);
}

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  demo::run_startup_hooks();
  demo::STARTUP();
  demo::read_switches();
  demo::start_clock();
  demo::main_loop();
  demo::shutdown();
}
