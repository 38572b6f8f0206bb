// _3dl_io — reading and writing scenes: the chunked scene file, the scene
// configuration text, the geometry dump and the release of a loaded scene.
//
// Loading fills a zeroed _3DL_SCENE from a ".3dl" file; its arrays come from
// the tracked memory manager and belong to the scene until _3DL_FREE. Every
// failure to load is fatal: a missing file or a damaged one ends the program
// through kivutils::MSGBOX with a message that names the file; a plain read or
// write error ends it through the run-time error report. The writers serve the
// tools that make scene files; the demo only loads.
#pragma once

#include <cstdint>
#include <string_view>

#include "3dloom/_3dl_format.h"
#include "kivutils/misc.h"

namespace loom_io {

using namespace loom_format;

// The one scene file open at a time, inside _3DL_LOAD or _3DL_SAVE.
extern kivutils::RtFile _3DL_FILE;
// Format version written into every file (1.1).
extern uint8_t VERSIONA;
extern uint8_t VERSIONB;

// Highest render pass an object may use: the scene renderer walks every pass
// from 0 to the scene's MAXPASS each frame.
inline constexpr int32_t MAX_PASSNO = 255;

// Reads the scene file NAME into SCENE, which must be zeroed. Prepares the
// camera curves, sets TEXTURETYPE 24 on every material, STATICROTATE 0 on
// every object and computes MAXPASS. Fatal on failure; returns only on success.
void _3DL_LOAD(_3DL_SCENE& SCENE, std::string_view NAME);
// Reads the rest of one chunk (after its marker, DATATYPE and VALUETYPE) from
// _3DL_FILE and stores it in SCENE. Used by _3DL_LOAD.
void _3DL_READ_CHUNK(_3DL_SCENE& SCENE, uint8_t DATATYPE, uint8_t VALUETYPE);

// Writes SCENE to the file NAME, replacing it. Counts must match their arrays.
void _3DL_SAVE(const _3DL_SCENE& SCENE, std::string_view NAME);
// Appends one chunk of ARRAYSIZE elements of DATATYPE at DATA to _3DL_FILE,
// compressed when COMPRESS is CZCOMPRESS.
void _3DL_WRITE_CHUNK(uint8_t DATATYPE, uint8_t VALUETYPE, uint8_t COMPRESS, int32_t ARRAYSIZE,
                      int32_t REFERENCEINDEX, const void* DATA);

// Applies the configuration text NAME to a loaded SCENE: only the fields its
// lines name change; MAXPASS is recomputed.
void _3DL_LOADCFG(_3DL_SCENE& SCENE, std::string_view NAME);
// Writes SCENE's settings, with suggested blend modes and passes, to the text
// file OUTPUTNAME.
void _3DL_DUMPCFG(const _3DL_SCENE& SCENE, std::string_view OUTPUTNAME);

// Releases every array that loading allocated; the counts keep their values,
// so a freed record is zeroed before it is loaded again. The particle pool and
// the textures have their own release.
void _3DL_FREE(_3DL_SCENE& SCENE);
// Writes the vertices of every object to OUTPUTNAME + "v" and the triangles to
// OUTPUTNAME + "f".
void _3DL_DUMP(const _3DL_SCENE& SCENE, std::string_view OUTPUTNAME);

}  // namespace loom_io
