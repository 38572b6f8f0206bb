// The Vorbis module's boundary, declared once for both sides: the record
// v_open returns, with its offsets pinned, and the entry points,
// X(result, name, (parameters), VARIABLE). `name` is what the module
// exports, VARIABLE the program's function variable for it; the program
// binds them in list order.
//
// TOGGFILE's pointer fields are native width, so the offsets depend on the
// platform:
//
//   field     type        i386 offset   x86-64 offset
//   F         pointer      0             0    module's file handle (NULL
//                                             once v_open returns)
//   VF        pointer      4             8    module's decoder state (NULL
//                                             once v_open returns)
//   BUFFER    uint8_t*     8            16    decoded sound
//   SIZE      int32_t     12            24    length of BUFFER in bytes,
//                                             a multiple of 4
//   CHANNELS  int32_t     16            28    channel count of the stream
//   RATE      int32_t     20            32    sample rate in Hz
//   size                  24            40    (4 bytes of tail padding)
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorbis_module {

struct TOGGFILE {
  void* F;           // the module's file handle
  void* VF;          // the module's decoder state
  uint8_t* BUFFER;   // the whole sound, interleaved signed 16-bit stereo
  int32_t SIZE;      // length of BUFFER in bytes
  int32_t CHANNELS;  // channel count of the stream
  int32_t RATE;      // sample rate in Hz
};
using POGGFILE = TOGGFILE*;

constexpr bool layout_is_native() {
  if constexpr (sizeof(void*) == 8) {
    return offsetof(TOGGFILE, F) == 0 && offsetof(TOGGFILE, VF) == 8 &&
           offsetof(TOGGFILE, BUFFER) == 16 && offsetof(TOGGFILE, SIZE) == 24 &&
           offsetof(TOGGFILE, CHANNELS) == 28 && offsetof(TOGGFILE, RATE) == 32 &&
           sizeof(TOGGFILE) == 40;
  } else {
    return offsetof(TOGGFILE, F) == 0 && offsetof(TOGGFILE, VF) == 4 &&
           offsetof(TOGGFILE, BUFFER) == 8 && offsetof(TOGGFILE, SIZE) == 12 &&
           offsetof(TOGGFILE, CHANNELS) == 16 && offsetof(TOGGFILE, RATE) == 20 &&
           sizeof(TOGGFILE) == 24;
  }
}
static_assert(layout_is_native(), "TOGGFILE layout must match the documented offsets");

}  // namespace vorbis_module

#define NIGHTJAR_VORBIS_ENTRY_POINTS(X)                                      \
  X(vorbis_module::POGGFILE, v_open, (const char* name), V_OPEN)            \
  X(void, v_close, (vorbis_module::POGGFILE ogg), V_CLOSE)                  \
  X(int32_t, v_size, (const char* name), V_SIZE)
