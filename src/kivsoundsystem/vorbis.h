// vorbis — binding of the Vorbis module ("Vorbis", start slot 7 "Vorbis ...",
// exit slot 7 "Uninit Vorbis ..."), which decodes a whole Ogg Vorbis file
// into interleaved signed 16-bit stereo PCM.
#pragma once

#include <cstdint>
#include <string_view>

#include "modules/vorbis/vorbis_api.h"

namespace vorbis {

// The record v_open returns (vorbis_api.h). It belongs to the Vorbis module;
// the program reads only BUFFER, SIZE and RATE.
using TOGGFILE = vorbis_module::TOGGFILE;
using POGGFILE = vorbis_module::POGGFILE;

// One function variable per row of the module's list (vorbis_api.h), null
// until bound: V_OPEN the decoded file or null, V_SIZE the decoded byte
// length or 0 on failure.
#define NIGHTJAR_VORBIS_DECLARE(result, name, params, VARIABLE) extern result(*VARIABLE) params;
NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_DECLARE)
#undef NIGHTJAR_VORBIS_DECLARE

extern void* VLIB;  // null until "Vorbis" is opened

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
