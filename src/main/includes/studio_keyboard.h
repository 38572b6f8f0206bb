// studio_keyboard — the keyboard of the studio scene: which object is the key
// for each note it has (29 to 77) and the materials of keys up and down. The
// program presses these keys; the content tool builds the studio scene from
// the same table and its checks hold the scene to it.
#pragma once

#include <cstdint>

namespace studio_keyboard {

inline constexpr int KEYS = 49;
inline constexpr int LOWEST_NOTE = 29;

// Entry i: the object index of the key for note LOWEST_NOTE + i.
inline constexpr int32_t KEY_OBJECTS[KEYS] = {
    295, 294, 296, 301, 297, 298, 302, 299, 304, 300, 305, 303,  //
    315, 317, 316, 311, 313, 314, 307, 312, 309, 306, 310, 308,  //
    339, 340, 338, 325, 337, 336, 326, 335, 328, 341, 329, 327,  //
    320, 330, 319, 324, 322, 321, 331, 323, 333, 318, 334, 332, 342};

// Materials of the studio scene that the keys switch between.
inline constexpr int32_t WHITE_KEY_UP = 39;
inline constexpr int32_t BLACK_KEY_UP = 40;
inline constexpr int32_t BLACK_KEY_DOWN = 41;
inline constexpr int32_t WHITE_KEY_DOWN = 42;

}  // namespace studio_keyboard
