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
// The record that crosses the module boundary, TOGGFILE, and its offsets
// are in vorbis_api.h, which the program includes too.
#pragma once

#include <cstdint>

#include "../module_export.h"
#include "vorbis_api.h"

#define NIGHTJAR_VORBIS_API NIGHTJAR_EXPORT

#define NIGHTJAR_VORBIS_EXPORT(result, name, params, VARIABLE) NIGHTJAR_VORBIS_API result name params;
NIGHTJAR_VORBIS_ENTRY_POINTS(NIGHTJAR_VORBIS_EXPORT)
#undef NIGHTJAR_VORBIS_EXPORT
