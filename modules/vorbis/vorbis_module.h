// Vorbis: the Ogg Vorbis decoder module (Modules/Vorbis.so). Decodes a whole
// Ogg Vorbis file into one block of interleaved signed 16-bit stereo PCM.
//
// Depends on: libvorbisfile, libvorbis and libogg (linked normally: the
// module ships separately from the program), the C library.
//
// Settings: none. Output is always 16-bit little-endian signed stereo at the
// stream's own sample rate:
//   1 channel        duplicated into left and right;
//   2 channels       as they are;
//   3 to 8 channels  mixed down along the Vorbis channel order (front
//                    channels to their side, centre and surround at -3 dB,
//                    LFE dropped), each side scaled so it cannot clip;
//   more channels    even-numbered channels averaged into the left side,
//                    odd-numbered ones into the right.
// A chained file (several logical streams one after another) is decoded as
// one sound and played at the first stream's rate.
//
// A file is accepted only when it is a complete Ogg Vorbis stream: it opens
// as Vorbis, its last Ogg page carries the end-of-stream flag (so a
// truncated file is refused, whatever its headers claim), the decoder
// reports no gap or broken link, and its decoded size fits the 32-bit SIZE
// field.
//
// Entry points (extern "C", the platform's C calling convention):
//   v_open(name)  -> a new TOGGFILE whose BUFFER holds the whole decoded
//                    sound; NULL when the file cannot be read, is not Ogg
//                    Vorbis, is truncated or corrupt, or memory runs out.
//   v_close(ogg)  -> frees a record from v_open and its buffer; NULL is
//                    accepted and ignored.
//   v_size(name)  -> the byte length v_open would give as SIZE, found from
//                    the stream's length without decoding it; 0 for every
//                    file v_open refuses at opening (unreadable, not Vorbis,
//                    truncated, too long for 32 bits).
//
// The record that crosses the module boundary. Pointer fields are native
// width, so the offsets depend on the platform:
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
//
// The program declares the same record on its side and checks the same
// offsets; change both together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../module_export.h"

#define NIGHTJAR_VORBIS_API NIGHTJAR_EXPORT

namespace vorbis_module {

struct TOGGFILE {
  void* F;
  void* VF;
  uint8_t* BUFFER;
  int32_t SIZE;
  int32_t CHANNELS;
  int32_t RATE;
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

NIGHTJAR_VORBIS_API vorbis_module::POGGFILE v_open(const char* name);
NIGHTJAR_VORBIS_API void v_close(vorbis_module::POGGFILE ogg);
NIGHTJAR_VORBIS_API int32_t v_size(const char* name);
