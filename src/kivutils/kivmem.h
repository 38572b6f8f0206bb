// kivmem — the allocator for the program's large data.
//
// Normal mode is a thin layer over malloc/free. Tracking mode ("-d"/"-D") puts
// every block in a list with its description, so that releasing an untracked
// pointer, a failed allocation or a pointer listed twice ends the program at
// once with a report ("memdebug.txt") of every block still held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivmem {

struct TMEM {
  char INFO[256];  // length-prefixed: INFO[0] is the length, at most 255
  bool ALLOCATED;
  int32_t SIZE;
  void* PTR;
  uint8_t* BYTES;
  uint32_t* DWORDS;
};

struct TMEMLIST {
  TMEM MEMORY;
  TMEMLIST* NEXT;
};

// The bookkeeping copy sits in front of every tracked block, so its layout
// decides where the caller's data starts. Pointers are native width; the
// 32-bit build has the classic packing of 276 bytes.
constexpr bool tmem_layout_is_native() {
  constexpr std::size_t P = sizeof(void*);
  return offsetof(TMEM, INFO) == 0 && offsetof(TMEM, ALLOCATED) == 256 &&
         offsetof(TMEM, SIZE) == 260 && offsetof(TMEM, PTR) == 264 &&
         offsetof(TMEM, BYTES) == 264 + P && offsetof(TMEM, DWORDS) == 264 + 2 * P &&
         sizeof(TMEM) == (P == 4 ? 276 : 288) && offsetof(TMEMLIST, NEXT) == sizeof(TMEM) &&
         sizeof(TMEMLIST) == sizeof(TMEM) + P;
}
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
static_assert(tmem_layout_is_native(), "TMEM must keep its field order and packing");

extern TMEMLIST* MEMORY;  // first node, nullptr while nothing is tracked
extern bool MEM_DEBUG;    // tracking mode

// Allocates SIZE bytes into P. Normal mode: malloc, unchecked (P may be null).
// Tracking mode: a failed allocation is fatal.
void MEM_GET(void*& P, int32_t SIZE, std::string_view INFO);
// Releases P and sets it to null. Tracking mode: an unknown or duplicated
// pointer is fatal.
void MEM_FREE(void*& P);
// Tracking mode only: writes the list of held blocks to FILENAME and the log.
void MEM_INFO(std::string_view FILENAME);
// Writes the caller's data of a tracked block to "<INFO>.memdump".
void MEM_DUMP(void*& P);
// Exit procedure: releases every block still tracked, silently.
void MEM_DONE();

// Typed conveniences for callers that hold a T*.
template <class T>
void MEM_GET(T*& P, int32_t SIZE, std::string_view INFO) {
  void* raw = nullptr;
  MEM_GET(raw, SIZE, INFO);
  P = static_cast<T*>(raw);
}
template <class T>
void MEM_FREE(T*& P) {
  void* raw = const_cast<void*>(static_cast<const void*>(P));
  MEM_FREE(raw);
  P = nullptr;
}

// Start-up hook of kivmem: reads "-d"/"-D", registers MEM_DONE in exit slot 1.
void startup();

}  // namespace kivmem
