// _3dl_loadprocess — the chunk dispatch of the scene loader: stores one chunk's
// payload in the field or array its value id names, and checks the loaded
// scene before anything else reads it.
//
// A file can name any material, object or light and declare any count; the
// dispatch accepts only chunks that land inside their record, and the check
// after the last chunk makes sure every count is covered by its array and
// every index stays inside its array, so renderers can trust the records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "3dloom/_3dl_format.h"

namespace loom_io {

using namespace loom_format;

// The 20 bytes in front of every payload.
struct ChunkHeader {
  uint8_t DATATYPE;
  uint8_t VALUETYPE;
  int32_t ARRAYSIZE;
  int32_t CHUNKSIZE;  // payload length after unpacking
  int32_t COMPRESSEDSIZE;
  int32_t REFERENCEINDEX;
};
inline constexpr int32_t CHUNK_HEADER_SIZE = 20;

// Byte length of every array a file gave a record (0 when it gave none),
// named by the `bytes` column of the chunk lists.
struct ObjectArrays {
  int64_t strip, face, vertex, cvertex, texcoord, normals, position, rotate, scale;
};
struct CameraArrays {
  int64_t position, target;
};
struct LightArrays {
  int64_t position;
};

// What one load has seen so far.
struct LoadState {
  std::string file;     // the file name, for messages
  int64_t file_size = 0;
  int64_t position = 0;  // bytes read so far
  bool materials_counted = false;
  bool objects_counted = false;
  std::vector<ObjectArrays> objects;
  CameraArrays camera = {};
  LightArrays lights[LIGHTS] = {};
};

// Ends the program: "Scene file (<file>) is corrupt: <what>".
[[noreturn]] void scene_corrupt(const LoadState& state, std::string_view what);

// Stores the CHUNKSIZE bytes at PAYLOAD by the chunk's value id.
void store_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                 const uint8_t* payload);

// Checks counts, arrays, vertex and material indices and render passes of a
// scene that has just been read; fatal on the first fault.
void check_loaded_scene(const _3DL_SCENE& scene, const LoadState& state);

}  // namespace loom_io
