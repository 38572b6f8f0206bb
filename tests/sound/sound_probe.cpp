// Runs one sound scenario the way the program would, so that tests can watch
// it from outside: its exit status, its messages, its log and the sound that
// openal-soft writes.
//
//   test_sound_probe register             start-up hooks only
//   test_sound_probe al                   bind OpenAL
//   test_sound_probe vorbis               bind the Vorbis module
//   test_sound_probe play FILE MS         load, play MS wall-clock ms, stop,
//                                         release twice
//   test_sound_probe load FILE            load, then play/stop/release at once
//
// Every scenario starts the runtime like the program (kivmem, kivutils and
// the sound units' hooks, zlib, the window-manager module without a window)
// and ends through SYSEXIT(0), so the exit procedures run as they do in the
// program. Append "-v" for a debug.log beside the probe.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "al/al.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"

namespace {

void start_sound() {
  kivutils::SYSWMINIT();
  al::SYSLOADAL();
  vorbis::SYSVORBISINIT();
}

void report(const char* what) {
  std::printf("%s\n", what);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  al::startup();
  vorbis::startup();
  kivsoundsystem::startup();
  kivutils::SYSZLINIT();

  const std::string scenario = argc > 1 ? argv[1] : "";
  const std::string file = argc > 2 ? argv[2] : "";
  if (scenario == "al") {
    kivutils::SYSWMINIT();
    al::SYSLOADAL();
  } else if (scenario == "vorbis") {
    kivutils::SYSWMINIT();
    vorbis::SYSVORBISINIT();
  } else if (scenario == "play") {
    start_sound();
    kivsoundsystem::SSLOAD(file);
    report(kivsoundsystem::sound_is_on() ? "sound on" : "sound off");
    kivsoundsystem::SSPLAY();
    std::this_thread::sleep_for(std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 0));
    kivsoundsystem::SSSTOP();
    kivsoundsystem::SSDONE();
    kivsoundsystem::SSDONE();
    report(("length " + std::to_string(kivsoundsystem::SSMUSICLENGTH(file))).c_str());
  } else if (scenario == "load") {
    start_sound();
    kivsoundsystem::SSLOAD(file);
    report(kivsoundsystem::sound_is_on() ? "sound on" : "sound off");
    kivsoundsystem::SSPLAY();
    kivsoundsystem::SSSTOP();
    kivsoundsystem::SSDONE();
    report(("length " + std::to_string(kivsoundsystem::SSMUSICLENGTH(file))).c_str());
  } else if (scenario != "register") {
    report("unknown scenario");
    return 2;
  }
  report("end");
  kivutils::SYSEXIT(0);
}
