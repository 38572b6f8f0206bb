// Key table of the WM module: SDL key events into one byte per Windows
// virtual-key code (Escape 27, Enter 13, Space 32, Backspace 8, Tab 9,
// arrows 37..40, '0'..'9' 48..57, 'A'..'Z' 65..90, F1..F12 112..123,
// Shift 16, Ctrl 17, Alt 18, and a few more in keys.cpp).
//
// A key pressed and released within one batch of events (a quick tap
// between two frames) still reads as pressed until the next batch, so the
// program, which looks at the table once per frame, never misses it.
// Left and right Shift/Ctrl/Alt share one entry, which stays set while
// either is held.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

namespace wm_keys {

constexpr int kTableSize = 256;

// Virtual-key code of an SDL keycode, or 0 when it has none.
uint8_t virtual_key(SDL_Keycode key);

uint8_t* table();
void begin_batch();
void key_down(SDL_Keycode key);
void key_up(SDL_Keycode key);
void clear();

}  // namespace wm_keys
