// Scenes and raw scene files for the scene tests and the scene probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "3dloom/_3dl_format.h"
#include "test_support.h"

namespace scene_test {

using namespace loom_format;

// A scene that fills every field a chunk carries, with distinct values:
// two materials, three objects (object 0 has every optional array, object 1
// none and no geometry, object 2 a strip and a position track), camera tracks
// of 3 and 2 keys, light 0 with a position track. Arrays come from MEM_GET;
// release them with loom_io::_3DL_FREE.
_3DL_SCENE make_full_scene();

// The smallest scene the loader accepts with one object: one material, one
// triangle over three vertices. Named "tiny", the object "box".
_3DL_SCENE make_tiny_scene();

// One chunk as the file holds it.
struct RawChunk {
  uint8_t type;
  uint8_t id;
  int32_t arraysize;
  int32_t chunksize;
  int32_t compressedsize;
  int32_t reference;
  std::string payload;  // as stored (packed when compressedsize > 0)
};

// Bytes of a chunk.
std::string chunk_bytes(const RawChunk& chunk);
// A chunk of COUNT elements of TYPE with DATA stored plain, sizes as written.
std::string plain_chunk(uint8_t type, uint8_t id, int32_t reference, const void* data,
                        int32_t count = 1);
// The same, packed with zlib (needs the runtime's zlib binding).
std::string packed_chunk(uint8_t type, uint8_t id, int32_t reference, const void* data,
                         int32_t count = 1);
std::string int_chunk(uint8_t id, int32_t reference, int32_t value);

// Splits a scene file into its chunks; fails the test on bytes that are not
// a chunk.
std::vector<RawChunk> parse_chunks(const std::string& file);

// A scene of no objects without camera tracks (with a one-key position track
// when WITH_POSITION), which no renderer accepts. Its arrays are static.
_3DL_SCENE scene_without_camera(bool with_position);

// Loads PATH into SCENE (zeroed first) in this process; the fatal end the
// load took, if any. The scene then holds what was read before it, for
// loom_io::_3DL_FREE, and the shared scene file is closed.
std::optional<nj::test::FatalCaught> try_load(_3DL_SCENE& scene, const std::string& path);

}  // namespace scene_test
