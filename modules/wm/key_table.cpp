#include "key_table.h"

#include <cstring>

namespace wm_keys {
namespace {

struct KeyState {
  uint8_t table[kTableSize];
  uint8_t held_by[kTableSize];  // a bit per twin
  bool pressed_in_batch[kTableSize];
  bool release_pending[kTableSize];
};

KeyState g_keys{};

}  // namespace

uint8_t* table() { return g_keys.table; }

void begin_batch() {
  for (int vk = 0; vk < kTableSize; ++vk) {
    if (g_keys.release_pending[vk] && g_keys.held_by[vk] == 0) g_keys.table[vk] = 0;
    g_keys.release_pending[vk] = false;
    g_keys.pressed_in_batch[vk] = false;
  }
}

void press(uint8_t vk, uint8_t twin) {
  if (vk == 0) return;
  g_keys.held_by[vk] |= twin;
  g_keys.table[vk] = 1;
  g_keys.pressed_in_batch[vk] = true;
  g_keys.release_pending[vk] = false;
}

void release(uint8_t vk, uint8_t twin) {
  if (vk == 0) return;
  g_keys.held_by[vk] &= static_cast<uint8_t>(~twin);
  if (g_keys.held_by[vk] != 0) return;
  if (g_keys.pressed_in_batch[vk]) {
    g_keys.release_pending[vk] = true;
  } else {
    g_keys.table[vk] = 0;
  }
}

void clear() { std::memset(&g_keys, 0, sizeof g_keys); }

}  // namespace wm_keys
