// vorbis — binding of the Vorbis module ("Vorbis", start slot 7 "Vorbis ...",
// exit slot 7 "Uninit Vorbis ..."), which decodes a whole Ogg Vorbis file
// into interleaved signed 16-bit stereo PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorbis {

// The record v_open returns. It belongs to the Vorbis module and crosses the
// module boundary; pointer fields are native width, so on x86-64 BUFFER sits
// at 16, SIZE at 24 and RATE at 32 (i386: 8, 12, 20). The program reads only
// BUFFER, SIZE and RATE.
struct TOGGFILE {
  void* F;          // the module's file handle
  void* VF;         // the module's decoder state
  uint8_t* BUFFER;  // the whole sound, interleaved signed 16-bit stereo
  int32_t SIZE;     // length of BUFFER in bytes
  int32_t CHANNELS; // channel count of the stream
  int32_t RATE;     // sample rate in Hz
};
using POGGFILE = TOGGFILE*;

constexpr bool toggfile_layout_matches_module() {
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
static_assert(toggfile_layout_matches_module(), "TOGGFILE must keep the Vorbis module's layout");

using V_OPEN_PROC = POGGFILE (*)(const char* name);
using V_CLOSE_PROC = void (*)(POGGFILE ogg);
using V_SIZE_PROC = int32_t (*)(const char* name);

extern void* VLIB;  // null until "Vorbis" is opened
extern V_OPEN_PROC V_OPEN;    // "v_open": the decoded file, or null
extern V_CLOSE_PROC V_CLOSE;  // "v_close"
extern V_SIZE_PROC V_SIZE;    // "v_size": decoded byte length, 0 on failure

// The file decoded whole, or null when it cannot be decoded (the caller
// reports it). Null too while the module is not bound.
POGGFILE OGGLOAD(std::string_view NAME);
// Gives a record from OGGLOAD back to the module; null is ignored.
void OGGFREE(POGGFILE OGG);
// The decoded byte length of the file as the module reports it (0 while the
// module is not bound).
int32_t OGGSIZE(std::string_view NAME);

// Start slot 7: opens "Vorbis" (fatal when missing) and binds its entry
// points (fatal when one is missing).
void SYSVORBISINIT();
// Exit slot 7: closes the module if it was opened.
void SYSVORBISDONE();

// Start-up hook: registers "Vorbis ..." (start 7) and "Uninit Vorbis ..."
// (exit 7).
void startup();

}  // namespace vorbis
