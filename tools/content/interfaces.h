// interfaces — the ten overlays (".ife" text files) and the pictures their
// layers show: type set from the text sources, rings, shapes and fades.
//
// Layer pictures go to Textures/ under the names "ife_*.tga", stored upright
// (the preview tool shows them the right way up with the program's loader
// settings).
#pragma once

#include <string>
#include <vector>

namespace content {

struct IfeKey {
  int time = 0;
  float x = 512, y = 384;
  int interp = 0;  // 0 linear, 1 ease-out, 2 ease-in
  float angle = 0;
  float w = 1024, h = 768;
  float r = 255, g = 255, b = 255, a = 255;
};

struct IfeLayer {
  std::string texture;  // relative to Textures/
  std::string label;
  int blend = 2;        // 0 off, 1 add, 2 alpha
  std::vector<IfeKey> keys;  // strictly increasing times
};

struct IfeInterface {
  std::string comment;
  std::vector<IfeLayer> layers;
};

// The file text of an interface.
std::string ife_text(const IfeInterface& iface);

struct InterfaceSources {
  std::string root;       // build root: Interfaces/ and Textures/ go below it
  std::string font_dir;   // folder with DejaVuSans*.ttf
  std::string text_dir;   // tools/content/text
};

// The ten interface names the program loads.
extern const char* const INTERFACE_NAMES[10];

// Writes every interface and its pictures.
void make_interfaces(const InterfaceSources& sources);

}  // namespace content
