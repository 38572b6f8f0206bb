// nightjar_probe: one program that starts the runtime like nightjar does and
// acts out one scenario, so that the roads that end the process can be
// checked from outside: exit status, output, log, reports.
//
//   nightjar_probe AREA SCENARIO [ARG...] [-v] [-d]
//
// AREA names the source folder under test and which start-up hooks run
// besides kivmem's and kivutils': runtime and render (GL, GLU), sound (OpenAL,
// Vorbis, the player, zlib), scene (zlib), mocap, sync. A scenario that
// returns prints what its area says and ends with status 0; an unknown one
// prints "unknown scenario" and ends with status 2.
#pragma once

#include <string>
#include <vector>

namespace probe {

// The words after AREA: [0] is the scenario; "" past the end.
struct Args {
  std::vector<std::string> words;
  std::string operator[](std::size_t i) const { return i < words.size() ? words[i] : std::string(); }
};

// Prints TEXT and a line end at once (a fatal road may follow).
void say(const std::string& text);

// Each area's scenarios; false for an unknown scenario.
bool runtime_scenario(const Args& args);
bool render_scenario(const Args& args);
bool sound_scenario(const Args& args);
bool scene_scenario(const Args& args);
bool mocap_scenario(const Args& args);
bool sync_scenario(const Args& args);

}  // namespace probe
