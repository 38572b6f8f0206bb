// scenes — the five scenes of the demo, built in code.
//
// Each maker returns the scene's definition and writes the textures its
// materials and emitters name into ROOT/Textures.
#pragma once

#include <string>

#include "scene_build.h"

namespace content {

struct SceneInfo {
  const char* name;   // file name without ".3dl"
  int last_frame;     // the highest frame the program shows
  bool particles;     // the program draws its particles
};
inline constexpr SceneInfo SCENES[5] = {{"part1", 601, false},
                                        {"part2", 609, true},
                                        {"part3", 1317, true},
                                        {"studio_test4", 1003, true},
                                        {"ongyi1", 607, true}};

SceneDef make_part1(const std::string& root);
SceneDef make_part2(const std::string& root);
SceneDef make_part3(const std::string& root);
SceneDef make_studio(const std::string& root);
SceneDef make_ongyi1(const std::string& root);

// Builds the scene NAME and writes ROOT/3DData/NAME.3dl.
void make_scene(const std::string& name, const std::string& root);

}  // namespace content
