#include "keys.h"

namespace wm_keys {
namespace {

struct Mapping {
  SDL_Keycode key;
  uint8_t vk;
};

const Mapping kFixed[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},       {SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},   {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},    {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},     {SDLK_RALT, 18},     {SDLK_PAUSE, 19},    {SDLK_ESCAPE, 27},
    {SDLK_SPACE, 32},    {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},
    {SDLK_HOME, 36},     {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},
    {SDLK_DOWN, 40},     {SDLK_INSERT, 45},   {SDLK_DELETE, 46},   {SDLK_KP_0, 96},
    {SDLK_KP_1, 97},     {SDLK_KP_2, 98},     {SDLK_KP_3, 99},     {SDLK_KP_4, 100},
    {SDLK_KP_5, 101},    {SDLK_KP_6, 102},    {SDLK_KP_7, 103},    {SDLK_KP_8, 104},
    {SDLK_KP_9, 105},    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
};

uint8_t twin_of(SDL_Keycode key) {
  switch (key) {
    case SDLK_RSHIFT:
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_KP_ENTER:
      return kOtherTwin;
    default:
      return kMainKey;
  }
}

}  // namespace

uint8_t virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8_t>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint8_t>(112 + (key - SDLK_F1));
  for (const auto& m : kFixed)
    if (m.key == key) return m.vk;
  return 0;
}

void key_down(SDL_Keycode key) { press(virtual_key(key), twin_of(key)); }

void key_up(SDL_Keycode key) { release(virtual_key(key), twin_of(key)); }

}  // namespace wm_keys
