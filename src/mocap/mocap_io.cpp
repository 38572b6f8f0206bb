/*
 * Reads, writes and releases motion-capture takes in the .mcd layout. MOCAP_LOAD reads the two
 * counts, has check_counts reject counts the file cannot hold, then allocates the control array
 * and one position array per control through heap_block and fills them from the file. MOCAP_FREE
 * releases exactly those blocks, and MOCAP_SAVE writes the same layout back. Allocation is calloc
 * and release is free, so MOCAP_FREE can only release arrays from that heap.
 */
#include "mocap/mocap_io.h"

#include <cstdlib>
#include <string>

#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace mocap_io {

namespace {

using kivutils::int_to_str;

// The two int32 counts at the start of the file.
constexpr int64_t HEADER_BYTES = 8;
constexpr int64_t NAME_BYTES = sizeof(kivutils::PStr<30>);
constexpr int64_t KEY_BYTES = sizeof(MOCAP_VECTOR);


// Both counts must be 0 or more and the control blocks they announce must fit
// in the file, before anything is allocated for them.
void check_counts(std::string_view name, int32_t controls, int32_t keys, int64_t file_size) {
  const int64_t room = file_size - HEADER_BYTES;
  const int64_t block = NAME_BYTES + KEY_BYTES * keys;
  // The check divides rather than multiplying controls by block, so large counts cannot overflow
  // it. Example: a 1000-byte file leaves 992 bytes. Two controls of 10 keys need 151 bytes each,
  // within 992/2 = 496, so they pass; ten controls get 99 each and fail. With no controls, any key
  // count passes.
  if (controls < 0 || keys < 0 || (controls > 0 && block > room / controls)) {
    kivutils::MSGBOX("Motion capture file (" + std::string(name) + ") is corrupt: " +
                     int_to_str(controls) + " controls of " + int_to_str(keys) +
                     " frames do not fit in the file.");
  }
}

// General-heap block of BYTES (at least one byte, so an empty take still has
// an address), zero-filled.
void* heap_block(std::string_view name, std::size_t bytes) {
  // The extra byte means calloc is never asked for zero bytes, where it may return null, which
  // would read as out of memory.
  void* block = std::calloc(bytes + 1, 1);
  if (!block) {
    kivutils::MSGBOX("Motion capture file (" + std::string(name) + ") does not fit in memory.");
  }
  return block;
}

}  // namespace

void MOCAP_LOAD(MOCAP_SCENE& SCENE, std::string_view NAME) {
  kivutils::RtFile f;
  kivutils::rt_reset(f, NAME);
  SCENE.NUMOFCONTROLS = kivutils::rt_read_int32(f);
  SCENE.NUMOFKEYS = kivutils::rt_read_int32(f);
  // Checked before any allocation, so a corrupt header cannot ask for a huge block.
  check_counts(NAME, SCENE.NUMOFCONTROLS, SCENE.NUMOFKEYS, kivutils::rt_size(f));
  // Zeroed, so a take whose load stops half-way can still be released.
  SCENE.CONTROL = static_cast<MOCAP_CONTROL*>(
      heap_block(NAME, static_cast<std::size_t>(SCENE.NUMOFCONTROLS) * sizeof(MOCAP_CONTROL)));
  // The same size for every control; with zero keys it is 0, and heap_block still returns a
  // one-byte block.
  const auto key_bytes = static_cast<std::size_t>(SCENE.NUMOFKEYS) * sizeof(MOCAP_VECTOR);
  for (int32_t i = 0; i < SCENE.NUMOFCONTROLS; ++i) {
    MOCAP_CONTROL& c = SCENE.CONTROL[i];
    c.POSITION = static_cast<MOCAP_VECTOR*>(heap_block(NAME, key_bytes));
    // The name image is read raw, length byte included.
    kivutils::rt_read(f, c.NAME.image, sizeof c.NAME.image);
    kivutils::rt_read(f, c.POSITION, key_bytes);
  }
  kivutils::rt_close(f);
}

void MOCAP_SAVE(const MOCAP_SCENE& SCENE, std::string_view NAME) {
  // Checked before rt_rewrite replaces the file.
  if (SCENE.NUMOFCONTROLS < 0 || SCENE.NUMOFKEYS < 0 ||
      (SCENE.NUMOFCONTROLS > 0 && !SCENE.CONTROL)) {
    kivutils::MSGBOX("Motion capture file (" + std::string(NAME) + ") cannot be written: " +
                     int_to_str(SCENE.NUMOFCONTROLS) + " controls of " +
                     int_to_str(SCENE.NUMOFKEYS) + " frames.");
  }
  kivutils::RtFile f;
  kivutils::rt_rewrite(f, NAME);
  kivutils::rt_write_int32(f, SCENE.NUMOFCONTROLS);
  kivutils::rt_write_int32(f, SCENE.NUMOFKEYS);
  const auto key_bytes = static_cast<std::size_t>(SCENE.NUMOFKEYS) * sizeof(MOCAP_VECTOR);
  for (int32_t i = 0; i < SCENE.NUMOFCONTROLS; ++i) {
    const MOCAP_CONTROL& c = SCENE.CONTROL[i];
    kivutils::rt_write(f, c.NAME.image, sizeof c.NAME.image);
    // With zero keys nothing follows each name, so null position arrays are accepted then.
    if (key_bytes > 0) {
      if (!c.POSITION) {
        kivutils::MSGBOX("Motion capture file (" + std::string(NAME) +
                         ") cannot be written: control " + int_to_str(i) + " has no positions.");
      }
      kivutils::rt_write(f, c.POSITION, key_bytes);
    }
  }
  kivutils::rt_close(f);
}

void MOCAP_FREE(MOCAP_SCENE& SCENE) {
  // Nothing was loaded, or it was already freed: clearing CONTROL below makes a second call do
  // nothing.
  if (!SCENE.CONTROL) return;
  for (int32_t i = 0; i < SCENE.NUMOFCONTROLS; ++i) {
    // free does nothing with null, so controls that got no array are passed over.
    std::free(SCENE.CONTROL[i].POSITION);
    SCENE.CONTROL[i].POSITION = nullptr;
  }
  std::free(SCENE.CONTROL);
  SCENE.CONTROL = nullptr;
}

}  // namespace mocap_io
