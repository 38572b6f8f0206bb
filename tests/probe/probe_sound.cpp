// sound: the OpenAL and Vorbis bindings and the music player
// (src/al, src/kivsoundsystem), with the window-manager module but no window.
//
//   register          start-up hooks only
//   al                bind OpenAL
//   vorbis            bind the Vorbis module
//   play FILE MS      load, play MS wall-clock ms, stop, release twice
//   load FILE         load, then play/stop/release at once
//
// Each ends through SYSEXIT(0), so the exit procedures run as in the program.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "al/al.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/kivutils.h"
#include "probe.h"

namespace {

void start_sound() {
  kivutils::SYSWMINIT();
  al::SYSLOADAL();
  vorbis::SYSVORBISINIT();
}

void play(const std::string& file, int ms, int releases) {
  start_sound();
  kivsoundsystem::SSLOAD(file);
  probe::say(kivsoundsystem::sound_is_on() ? "sound on" : "sound off");
  kivsoundsystem::SSPLAY();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  kivsoundsystem::SSSTOP();
  for (int i = 0; i < releases; ++i) kivsoundsystem::SSDONE();
  probe::say("length " + std::to_string(kivsoundsystem::SSMUSICLENGTH(file)));
}

}  // namespace

namespace probe {

bool sound_scenario(const Args& args) {
  const std::string scenario = args[0];
  if (scenario == "al") {
    kivutils::SYSWMINIT();
    al::SYSLOADAL();
  } else if (scenario == "vorbis") {
    kivutils::SYSWMINIT();
    vorbis::SYSVORBISINIT();
  } else if (scenario == "play") {
    play(args[1], std::atoi(args[2].c_str()), 2);
  } else if (scenario == "load") {
    play(args[1], 0, 1);
  } else if (scenario != "register") {
    return false;
  }
  say("end");
  kivutils::SYSEXIT(0);
}

}  // namespace probe
