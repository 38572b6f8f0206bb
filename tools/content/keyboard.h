// keyboard — the studio keyboard's table: which object of the studio scene
// is the key for each note the keyboard has (29 to 77), and which keys are
// black. The program carries the same table; the studio scene is built from
// it and the checks hold the scene to it.
#pragma once

#include <cstdint>

namespace content {

inline constexpr int KEY_COUNT = 49;
inline constexpr int KEY_LOW_NOTE = 29;
inline constexpr int KEY_HIGH_NOTE = KEY_LOW_NOTE + KEY_COUNT - 1;

// Entry i: the object index of the key for note 29 + i.
inline constexpr int32_t GOMB[KEY_COUNT] = {
    295, 294, 296, 301, 297, 298, 302, 299, 304, 300, 305, 303,  //
    315, 317, 316, 311, 313, 314, 307, 312, 309, 306, 310, 308,  //
    339, 340, 338, 325, 337, 336, 326, 335, 328, 341, 329, 327,  //
    320, 330, 319, 324, 322, 321, 331, 323, 333, 318, 334, 332, 342};

inline constexpr int32_t MAT_WHITE_UP = 39;
inline constexpr int32_t MAT_BLACK_UP = 40;
inline constexpr int32_t MAT_BLACK_DOWN = 41;
inline constexpr int32_t MAT_WHITE_DOWN = 42;

// Objects below this index are the rest of the studio.
inline constexpr int32_t FIRST_KEY_OBJECT = 294;
inline constexpr int32_t STUDIO_OBJECTS = 343;

inline constexpr bool is_black_note(int note) {
  const int n = note % 12;
  return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

}  // namespace content
