// keyboard — the studio keyboard as the content tool names it: the program's
// table of key objects and key materials, and which keys are black. The
// studio scene is built from it and the checks hold the scene to it.
#pragma once

#include <cstdint>

#include "main/includes/studio_keyboard.h"

namespace content {

inline constexpr int KEY_COUNT = studio_keyboard::KEYS;
inline constexpr int KEY_LOW_NOTE = studio_keyboard::LOWEST_NOTE;
inline constexpr int KEY_HIGH_NOTE = KEY_LOW_NOTE + KEY_COUNT - 1;

// Entry i: the object index of the key for note KEY_LOW_NOTE + i.
inline constexpr const auto& GOMB = studio_keyboard::KEY_OBJECTS;

inline constexpr int32_t MAT_WHITE_UP = studio_keyboard::WHITE_KEY_UP;
inline constexpr int32_t MAT_BLACK_UP = studio_keyboard::BLACK_KEY_UP;
inline constexpr int32_t MAT_BLACK_DOWN = studio_keyboard::BLACK_KEY_DOWN;
inline constexpr int32_t MAT_WHITE_DOWN = studio_keyboard::WHITE_KEY_DOWN;

// Objects below this index are the rest of the studio.
inline constexpr int32_t FIRST_KEY_OBJECT = 294;
inline constexpr int32_t STUDIO_OBJECTS = 343;

inline constexpr bool is_black_note(int note) {
  const int n = note % 12;
  return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

}  // namespace content
