// The key table of a window-manager module: one byte per Windows
// virtual-key code, set while the key is held. Whatever reads the keys
// (SDL's events in keys.cpp, a page's DOM events) names each press by its
// virtual-key code and the physical key it came from.
//
// A key pressed and released within one batch of events (a quick tap
// between two frames) still reads as pressed until the next batch, so the
// program, which looks at the table once per frame, never misses it.
// Twins (left and right Shift/Ctrl/Alt, the two Enter keys) share one
// entry, which stays set while either is held.
#pragma once

#include <cstdint>

namespace wm_keys {

constexpr int kTableSize = 256;

// Which twin a press came from: kMainKey, or kOtherTwin for the right-hand
// Shift/Ctrl/Alt and the keypad's Enter.
constexpr uint8_t kMainKey = 1;
constexpr uint8_t kOtherTwin = 2;

uint8_t* table();
// A new batch: the quick taps of the last one read as released now.
void begin_batch();
// VK 0 is no key and is ignored.
void press(uint8_t vk, uint8_t twin);
void release(uint8_t vk, uint8_t twin);
void clear();

}  // namespace wm_keys
