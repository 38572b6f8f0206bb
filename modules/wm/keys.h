// SDL key events into the WM module's key table (key_table.h), one byte per
// Windows virtual-key code (Escape 27, Enter 13, Space 32, Backspace 8, Tab 9,
// arrows 37..40, '0'..'9' 48..57, 'A'..'Z' 65..90, F1..F12 112..123,
// Shift 16, Ctrl 17, Alt 18, and a few more in keys.cpp).
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

#include "key_table.h"

namespace wm_keys {

// Virtual-key code of an SDL keycode, or 0 when it has none.
uint8_t virtual_key(SDL_Keycode key);

void key_down(SDL_Keycode key);
void key_up(SDL_Keycode key);

}  // namespace wm_keys
