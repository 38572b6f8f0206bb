/*
 * Reads and writes the chunked scene files described in _3dl_format.h, and releases and dumps
 * loaded scenes. _3DL_LOAD scans the file for chunk markers and hands each one to _3DL_READ_CHUNK,
 * which checks the header, has read_payload fetch and unpack the bytes, and passes them to
 * store_chunk. It then validates the scene, builds the camera ease arrays and resets run-time
 * fields. _3DL_SAVE checks every count first and then writes one chunk per list entry, in list
 * order. Loading and saving share the global _3DL_FILE, and loading also uses load_state, so only
 * one of these can be running at a time.
 */
#include "3dloom/_3dl_io.h"

#include <cstring>
#include <limits>

#include "3dloom/_3dl_loadprocess.h"
#include "3dloom/_3dl_spline.h"
#include "kivutils/kivmem.h"
#include "kivutils/wm.h"
#include "kivutils/z.h"

namespace loom_io {

// The one file handle used by both _3DL_LOAD and _3DL_SAVE.
kivutils::RtFile _3DL_FILE;
// VERSIONA and VERSIONB are what the VERSION entries write as the major and minor version,
// whatever the scene record holds.
uint8_t VERSIONA = 1;
uint8_t VERSIONB = 1;

namespace {

using kivutils::int_to_str;

// What the current _3DL_LOAD has seen; _3DL_READ_CHUNK adds to it.
LoadState load_state;

// deflate never packs more than 1032 bytes into one, so a chunk that claims
// more than that from its packed size is damaged (and would make the loader
// allocate whatever the file asks for).
constexpr int64_t MAX_INFLATE_RATIO = 1032;

// A block of the tracked memory manager that lives while one chunk is read.
struct TempBlock {
  // Owns one tracked block and frees it when the TempBlock goes out of scope; copying is deleted
  // so the block can only be freed once.
  uint8_t* data = nullptr;
  TempBlock() = default;
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  ~TempBlock() {
    if (data) kivmem::MEM_FREE(data);
  }
};

// load_state.position is the loader's own count of bytes consumed; the load loop and the
// bytes-left check in read_payload both rely on it rather than on the file.
void read_bytes(void* buffer, int64_t count) {
  kivutils::rt_read(_3DL_FILE, buffer, static_cast<std::size_t>(count));
  load_state.position += count;
}

// Builds the value byte by byte, so the result does not depend on alignment; the bytes 10 00 00 00
// (hex) give 16.
int32_t get_le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The inverse of get_le32: 16 is stored as 10 00 00 00 (hex).
void put_le32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

[[noreturn]] void chunk_size_corruption() { kivutils::MSGBOX("Chunk size corruption !"); }

// Reads the stored payload and returns it unpacked, CHUNKSIZE bytes.
void read_payload(const ChunkHeader& chunk, TempBlock& payload) {
  // A COMPRESSEDSIZE of 0 marks a raw payload of CHUNKSIZE bytes; otherwise COMPRESSEDSIZE bytes
  // follow. Either count must fit in the rest of the file before anything is allocated.
  const std::string label = "chunk " + int_to_str(chunk.VALUETYPE);
  const int64_t stored = chunk.COMPRESSEDSIZE != 0 ? chunk.COMPRESSEDSIZE : chunk.CHUNKSIZE;
  const int64_t left = load_state.file_size - load_state.position;
  if (stored > left) {
    scene_corrupt(load_state, label + " needs " + int_to_str(stored) + " bytes, the file has " +
                                  int_to_str(left) + " left.");
  }
  if (chunk.COMPRESSEDSIZE == 0) {
    kivmem::MEM_GET(payload.data, chunk.CHUNKSIZE, "3dlloader temp data");
    read_bytes(payload.data, chunk.CHUNKSIZE);
    return;
  }
  // The product is computed in 64 bits. With COMPRESSEDSIZE 10, up to 10320 unpacked bytes are
  // accepted and a claim of 20000 is rejected.
  if (chunk.CHUNKSIZE > MAX_INFLATE_RATIO * chunk.COMPRESSEDSIZE) {
    scene_corrupt(load_state, label + " cannot unpack " + int_to_str(chunk.COMPRESSEDSIZE) +
                                  " bytes into " + int_to_str(chunk.CHUNKSIZE) + ".");
  }
  // produced goes in as the expected size and comes back as the number of bytes actually unpacked;
  // any difference is fatal.
  int32_t produced = chunk.CHUNKSIZE;
  int32_t result = 0;
  {
    // The inner scope frees the packed copy as soon as it has been unpacked, before the result is
    // examined.
    TempBlock packed;
    kivmem::MEM_GET(packed.data, chunk.COMPRESSEDSIZE, "3dlloader compressed temp data");
    read_bytes(packed.data, chunk.COMPRESSEDSIZE);
    result = kivutils::ZUNCOMPRESS(payload.data, produced, packed.data, chunk.COMPRESSEDSIZE);
  }
  if (result != kivutils::ZOK) {
    scene_corrupt(load_state,
                  label + " cannot be unpacked (zlib error " + int_to_str(result) + ").");
  }
  if (produced != chunk.CHUNKSIZE) chunk_size_corruption();
}

// The ease arrays exist only when both camera tracks have keys.
void prepare_camera_curves(_3DL_SCENE& scene) {
  // Each ease array holds one vector per key, so 5 position keys give 60 bytes. SPLINE_INITIALIZE
  // must run only after both arrays are allocated.
  if (scene.CAMPOSKEYS < 1 || scene.CAMTARGETKEYS < 1) return;
  const std::string n = scene.NAME.str();
  kivmem::MEM_GET(scene.CAMPOSEASE, scene.CAMPOSKEYS * static_cast<int32_t>(sizeof(_3DL_VECTOR)),
                  "scene." + n + ".camera position ease");
  kivmem::MEM_GET(scene.CAMTARGETEASE,
                  scene.CAMTARGETKEYS * static_cast<int32_t>(sizeof(_3DL_VECTOR)),
                  "scene." + n + ".camera target ease");
  loom_spline::SPLINE_INITIALIZE(scene);
}

void finish_scene(_3DL_SCENE& scene) {
  // Every material's TEXTURETYPE is forced to 24, whatever the file held. MAXPASS starts at 0, so
  // it stays 0 when every PASSNO is 0 or negative.
  for (int32_t i = 0; i < scene.MATERIALS; ++i) scene.MATERIAL[i].TEXTURETYPE = 24;
  scene.MAXPASS = 0;
  for (int32_t i = 0; i < scene.OBJECTS; ++i) {
    scene.OBJ[i].STATICROTATE = {0, 0, 0};
    if (scene.OBJ[i].PASSNO > scene.MAXPASS) scene.MAXPASS = scene.OBJ[i].PASSNO;
  }
}

// ---- Writing ----------------------------------------------------------------

std::string save_name;  // the file _3DL_SAVE writes, for messages

// save_name must already be set by _3DL_SAVE so that the message names the file.
[[noreturn]] void cannot_save(std::string_view what) {
  kivutils::MSGBOX("Scene file (" + save_name + ") cannot be written: " + std::string(what));
}

// A count that is written as a chunk's ARRAYSIZE must be 0 or more, and its
// array must exist when it is above 0.
void check_writable(std::string_view owner, std::string_view what, int32_t count,
                    const void* array) {
  // A count of 0 with no array is accepted. A count of -1 reports "... has -1 vertices.", and a
  // count of 3 with no array reports "... has 3 vertices but no list of them."
  if (count < 0 || (count > 0 && !array)) {
    cannot_save(std::string(owner) + " has " + int_to_str(count) + " " + std::string(what) +
                (count < 0 ? "." : " but no list of them."));
  }
}

// The conditions match the `when` of each ARRAY entry, so strip, vertex and face arrays are always
// checked. The function runs before rt_rewrite, so a scene that fails the check leaves any
// existing file untouched.
void check_scene_writable(const _3DL_SCENE& s) {
  check_writable("the scene", "materials", s.MATERIALS, s.MATERIAL);
  check_writable("the scene", "objects", s.OBJECTS, s.OBJ);
  if (s.CAMPOSKEYS > 0) check_writable("the camera", "position keys", s.CAMPOSKEYS, s.CAMPOSITION);
  if (s.CAMTARGETKEYS > 0) check_writable("the camera", "target keys", s.CAMTARGETKEYS, s.CAMTARGET);
  for (int32_t i = 0; i < s.OBJECTS; ++i) {
    const _3DL_OBJECT& o = s.OBJ[i];
    const std::string label = "object " + int_to_str(i) + " (" + o.NAME.str() + ")";
    check_writable(label, "strip indices", o.STRIPLENGTH, o.STRIP);
    check_writable(label, "vertices", o.VERTICES, o.VERTEX);
    check_writable(label, "triangles", o.FACES, o.FACE);
    if (o.COLOR) check_writable(label, "vertex colours", o.VERTICES, o.CVERTEX);
    if (o.TEXTURE) check_writable(label, "texture coordinates", o.VERTICES, o.TEXCOORD);
    if (o.NORMALS) check_writable(label, "vertex normals", o.VERTICES, o.VERTEXNORMAL);
    if (o.POSKEYS > 0) check_writable(label, "position keys", o.POSKEYS, o.POSITION);
    if (o.ROTKEYS > 0) check_writable(label, "rotation keys", o.ROTKEYS, o.ROTATE);
    if (o.SCALEKEYS > 0) check_writable(label, "scale keys", o.SCALEKEYS, o.SCALE);
  }
  for (int i = 0; i < LIGHTS; ++i) {
    const _3DL_LIGHT& l = s.LIGHT[i];
    if (l.POSKEYS > 0) {
      check_writable("light " + int_to_str(i) + " (" + l.NAME.str() + ")", "position keys",
                     l.POSKEYS, l.POSITION);
    }
  }
}

// write_plain writes one element as it is; write_packed compresses count elements, one unless a
// count is given.
void write_plain(uint8_t type, uint8_t id, int32_t index, const void* data) {
  _3DL_WRITE_CHUNK(type, id, CZUNCOMPRESS, 1, index, data);
}
void write_packed(uint8_t type, uint8_t id, int32_t index, const void* data, int32_t count = 1) {
  _3DL_WRITE_CHUNK(type, id, CZCOMPRESS, count, index, data);
}
// Names and matrices are packed; the small fixed fields are stored as they are.
void write_field(uint8_t type, uint8_t id, int32_t index, const void* data) {
  if (type == CTSTRING || type == CTMATRIX) {
    write_packed(type, id, index, data);
  } else {
    write_plain(type, id, index, data);
  }
}

// The chunks of one list for the record r at index i, in the list's order.
#define LOOM_WRITE_VERSION(name, id, type, field, written) write_plain(type, name, i, &written);
// These expand inside functions that name the record r and its index i. EDITING entries expand to
// nothing, which is why SELECTED and PICKED are never written.
#define LOOM_WRITE_COUNT(name, id, type, field, records, word) write_plain(type, name, i, &r.field);
#define LOOM_WRITE_FIELD(name, id, type, field) write_field(type, name, i, &r.field);
#define LOOM_WRITE_ARRAY(name, id, type, field, count, when, bytes, what) \
  if (when) write_packed(type, name, i, r.field, r.count);
#define LOOM_WRITE(LIST) \
  LIST(LOOM_WRITE_VERSION, LOOM_WRITE_COUNT, LOOM_WRITE_FIELD, LOOM_WRITE_ARRAY, LOOM_IGNORE_CHUNK)

// The scene record is written with reference index 0, as is the camera block further down.
void write_scene_fields(const _3DL_SCENE& r) {
  const int32_t i = 0;
  LOOM_WRITE(LOOM_SCENE_CHUNKS)
}

void write_material(const _3DL_MATERIAL& r, int32_t i) { LOOM_WRITE(LOOM_MATERIAL_CHUNKS) }

void write_object(const _3DL_OBJECT& r, int32_t i) { LOOM_WRITE(LOOM_OBJECT_CHUNKS) }

void write_camera(const _3DL_SCENE& r) {
  const int32_t i = 0;
  LOOM_WRITE(LOOM_CAMERA_CHUNKS)
}

void write_light(const _3DL_LIGHT& r, int32_t i) { LOOM_WRITE(LOOM_LIGHT_CHUNKS) }

#undef LOOM_WRITE
#undef LOOM_WRITE_ARRAY
#undef LOOM_WRITE_FIELD
#undef LOOM_WRITE_COUNT
#undef LOOM_WRITE_VERSION

template <class T>
void free_if_held(T*& array) {
  if (array) kivmem::MEM_FREE(array);
}

// Coordinates in the dump: fixed point, four digits after the point.
std::string coord(float v) { return kivutils::float_to_str(v, 4); }

}  // namespace

// ---- Loading ----------------------------------------------------------------

void _3DL_LOAD(_3DL_SCENE& SCENE, std::string_view NAME) {
  // MSGBOX does not return, so a missing file ends the load here.
  if (!kivutils::rt_reset_try(_3DL_FILE, NAME)) {
    kivutils::MSGBOX("File (" + std::string(NAME) + ") not found.");
  }
  // The state is cleared both before and after a load, so no values carry over from one file to
  // the next.
  load_state = LoadState{};
  load_state.file = std::string(NAME);
  load_state.file_size = kivutils::rt_size(_3DL_FILE);

  // Anything between chunks is stepped over four bytes at a time until the
  // next marker; the file ends where the last chunk (or step) ends.
  do {
    uint8_t head[4];
    // A marker is the bytes 56 21 (hex) followed by the data type and the value id. Any other four
    // bytes are skipped, and the loop stops once position reaches the file size.
    read_bytes(head, 4);
    if (head[0] == 0x56 && head[1] == 0x21) _3DL_READ_CHUNK(SCENE, head[2], head[3]);
  } while (load_state.position < load_state.file_size);
  kivutils::rt_close(_3DL_FILE);

  // These run only once every chunk has been stored. The ease arrays are sized from the key counts
  // loaded from the file.
  check_loaded_scene(SCENE, load_state);
  prepare_camera_curves(SCENE);
  finish_scene(SCENE);
  load_state = LoadState{};
}

void _3DL_READ_CHUNK(_3DL_SCENE& SCENE, uint8_t DATATYPE, uint8_t VALUETYPE) {
  // The 16 bytes are the little-endian ARRAYSIZE, CHUNKSIZE, COMPRESSEDSIZE and the reference
  // index that the writer places at offsets 4, 8, 12 and 16 of the header.
  uint8_t fields[16];
  read_bytes(fields, sizeof fields);
  ChunkHeader chunk{DATATYPE,           VALUETYPE,          get_le32(fields),
                    get_le32(fields + 4), get_le32(fields + 8), get_le32(fields + 12)};
  const std::string label = "chunk " + int_to_str(VALUETYPE);
  // This check has to come first, because DATATYPE indexes the 16-entry _3DL_DATALENGTH.
  if (DATATYPE > CT_LAST) {
    scene_corrupt(load_state, label + " has the unknown data type " + int_to_str(DATATYPE) + ".");
  }
  // The product is computed in 64 bits. CTTRIPLEFLOAT with an ARRAYSIZE of 10 must claim exactly
  // 120 bytes. A negative ARRAYSIZE with a matching negative CHUNKSIZE passes this test and is
  // caught by the next one.
  if (static_cast<int64_t>(_3DL_DATALENGTH[DATATYPE]) * chunk.ARRAYSIZE != chunk.CHUNKSIZE) {
    chunk_size_corruption();
  }
  if (chunk.CHUNKSIZE < 0 || chunk.COMPRESSEDSIZE < 0) {
    scene_corrupt(load_state, label + " has a negative size.");
  }
  TempBlock payload;
  read_payload(chunk, payload);
  // store_chunk sees the unpacked bytes only during this call; payload frees them on return.
  store_chunk(SCENE, load_state, chunk, payload.data);
}

// ---- Writing ----------------------------------------------------------------

void _3DL_SAVE(const _3DL_SCENE& SCENE, std::string_view NAME) {
  save_name = std::string(NAME);
  check_scene_writable(SCENE);
  kivutils::rt_rewrite(_3DL_FILE, NAME);
  write_scene_fields(SCENE);
  for (int32_t i = 0; i < SCENE.MATERIALS; ++i) write_material(SCENE.MATERIAL[i], i);
  for (int32_t i = 0; i < SCENE.OBJECTS; ++i) write_object(SCENE.OBJ[i], i);
  write_camera(SCENE);
  for (int32_t i = 0; i < LIGHTS; ++i) write_light(SCENE.LIGHT[i], i);
  kivutils::rt_close(_3DL_FILE);
}

void _3DL_WRITE_CHUNK(uint8_t DATATYPE, uint8_t VALUETYPE, uint8_t COMPRESS, int32_t ARRAYSIZE,
                      int32_t REFERENCEINDEX, const void* DATA) {
  // Masking with 15 keeps the index inside the table. The 64-bit product catches both negative
  // counts and sizes beyond int32: 10 strings give 2560 bytes.
  const int64_t size = static_cast<int64_t>(_3DL_DATALENGTH[DATATYPE & 15]) * ARRAYSIZE;
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
    cannot_save("chunk " + int_to_str(VALUETYPE) + " of " + int_to_str(size) + " bytes.");
  }
  const auto CHUNKSIZE = static_cast<int32_t>(size);
  // An empty array may have no storage at all; zlib still wants an address.
  static const uint8_t nothing = 0;
  const auto* data = static_cast<const uint8_t*>(DATA ? DATA : &nothing);

  // The 4-byte marker comes first, then four little-endian fields. A compressed size of 0 tells
  // read_payload that the payload is raw.
  uint8_t head[CHUNK_HEADER_SIZE] = {0x56, 0x21, DATATYPE, VALUETYPE};
  put_le32(head + 4, ARRAYSIZE);
  put_le32(head + 8, CHUNKSIZE);
  put_le32(head + 16, REFERENCEINDEX);
  if (COMPRESS != CZCOMPRESS) {
    put_le32(head + 12, 0);
    kivutils::rt_write(_3DL_FILE, head, sizeof head);
    kivutils::rt_write(_3DL_FILE, data, static_cast<std::size_t>(CHUNKSIZE));
    return;
  }
  // ZCOMPRESS fills pack.BUFFER, and that buffer is released with MEM_FREE once it has been
  // written.
  kivutils::ZPACK pack{};
  const int32_t result = kivutils::ZCOMPRESS(data, CHUNKSIZE, pack);
  if (result != kivutils::ZOK) {
    kivutils::MSGBOX("Packing error! " + int_to_str(result) + " " + int_to_str(CHUNKSIZE) + " " +
                     int_to_str(VALUETYPE) + " " + int_to_str(REFERENCEINDEX));
  }
  put_le32(head + 12, pack.CSIZE);
  kivutils::rt_write(_3DL_FILE, head, sizeof head);
  kivutils::rt_write(_3DL_FILE, pack.BUFFER, static_cast<std::size_t>(pack.CSIZE));
  kivmem::MEM_FREE(pack.BUFFER);
}

// ---- Release and dump ---------------------------------------------------------

// Arrays a file never brought are empty pointers; they are skipped, since
// releasing nothing is fatal in the memory manager's tracking mode.
void _3DL_FREE(_3DL_SCENE& SCENE) {
#define LOOM_FREE_ARRAY(name, id, type, field, ...) free_if_held(r.field);
#define LOOM_FREE_ARRAYS(LIST) \
  LIST(LOOM_IGNORE_CHUNK, LOOM_IGNORE_CHUNK, LOOM_IGNORE_CHUNK, LOOM_FREE_ARRAY, LOOM_IGNORE_CHUNK)
  // The arrays are reached through OBJ, so they are released before OBJ itself; the null test
  // covers a scene whose object count never arrived.
  for (int32_t i = 0; SCENE.OBJ && i < SCENE.OBJECTS; ++i) {
    _3DL_OBJECT& r = SCENE.OBJ[i];
    LOOM_FREE_ARRAYS(LOOM_OBJECT_CHUNKS)
  }
  {
    _3DL_SCENE& r = SCENE;
    LOOM_FREE_ARRAYS(LOOM_CAMERA_CHUNKS)
  }
  // The ease arrays are not in any list, so they are released by name.
  free_if_held(SCENE.CAMPOSEASE);
  free_if_held(SCENE.CAMTARGETEASE);
  for (_3DL_LIGHT& r : SCENE.LIGHT) {
    LOOM_FREE_ARRAYS(LOOM_LIGHT_CHUNKS)
  }
#undef LOOM_FREE_ARRAYS
#undef LOOM_FREE_ARRAY
  // Materials own no arrays, so their block goes in one call.
  free_if_held(SCENE.MATERIAL);
  free_if_held(SCENE.OBJ);
}

// Writes two text files, OUTPUTNAME plus "v" and OUTPUTNAME plus "f". Each object contributes its
// name, a line holding one space, and then one line per vertex such as "0 1.0000 -2.5000 0.0000".
void _3DL_DUMP(const _3DL_SCENE& SCENE, std::string_view OUTPUTNAME) {
  kivutils::RtFile file;
  kivutils::rt_rewrite(file, std::string(OUTPUTNAME) + "v");
  for (int32_t i = 0; SCENE.OBJ && i < SCENE.OBJECTS; ++i) {
    const _3DL_OBJECT& o = SCENE.OBJ[i];
    kivutils::rt_write_line(file, o.NAME.view());
    kivutils::rt_write_line(file, " ");
    for (int32_t j = 0; o.VERTEX && j < o.VERTICES; ++j) {
      const _3DL_VECTOR& v = o.VERTEX[j];
      kivutils::rt_write_line(file, int_to_str(j) + " " + coord(v.X) + " " + coord(v.Y) + " " +
                                        coord(v.Z));
    }
  }
  kivutils::rt_close(file);

  // Each face line gives the face index and its three vertex indices, for example "0 0 1 2".
  kivutils::rt_rewrite(file, std::string(OUTPUTNAME) + "f");
  for (int32_t i = 0; SCENE.OBJ && i < SCENE.OBJECTS; ++i) {
    const _3DL_OBJECT& o = SCENE.OBJ[i];
    kivutils::rt_write_line(file, o.NAME.view());
    kivutils::rt_write_line(file, " ");
    for (int32_t j = 0; o.FACE && j < o.FACES; ++j) {
      const _3DL_FACE& f = o.FACE[j];
      kivutils::rt_write_line(file, int_to_str(j) + " " + int_to_str(f.A) + " " + int_to_str(f.B) +
                                        " " + int_to_str(f.C));
    }
  }
  kivutils::rt_close(file);
}

}  // namespace loom_io
