/*
 * Turns each chunk of a scene file into stores on a _3DL_SCENE. store_chunk looks up which record
 * a value id belongs to and, after checking REFERENCEINDEX, picks the material, object or light.
 * One switch case per chunk-list entry then copies the payload into a field, allocates the records
 * of a count, or replaces an array. Meanwhile LoadState remembers whether the counts have come and
 * how many bytes each array got. After the last chunk, check_loaded_scene compares those lengths
 * with the counts and walks every face and strip index, so any fault ends the load through
 * scene_corrupt.
 */
#include "3dloom/_3dl_loadprocess.h"

#include <array>
#include <cstring>
#include <limits>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace loom_io {

namespace {

using kivutils::int_to_str;

// The record kinds a chunk can address; camera chunks count as the scene's own.
enum class Owner : uint8_t { none, scene, material, object, light };

// The record each value id belongs to, from the chunk lists; an id of no
// list belongs to none and is skipped.
constexpr std::array<Owner, 256> OWNERS = [] {
  std::array<Owner, 256> owners{};
  Owner owner = Owner::scene;
// Each entry of a list marks its value id with the current owner; an id in two lists keeps the
// owner of the later list.
#define LOOM_OWN(name, ...) owners[name] = owner;
  LOOM_EACH_CHUNK(LOOM_SCENE_CHUNKS, LOOM_OWN)
  LOOM_EACH_CHUNK(LOOM_CAMERA_CHUNKS, LOOM_OWN)
  owner = Owner::material;
  LOOM_EACH_CHUNK(LOOM_MATERIAL_CHUNKS, LOOM_OWN)
  owner = Owner::object;
  LOOM_EACH_CHUNK(LOOM_OBJECT_CHUNKS, LOOM_OWN)
  owner = Owner::light;
  LOOM_EACH_CHUNK(LOOM_LIGHT_CHUNKS, LOOM_OWN)
#undef LOOM_OWN
  return owners;
}();

Owner owner_of(uint8_t valuetype) { return OWNERS[valuetype]; }

// Names the chunk in messages, with the record index for chunks that address one, e.g. "chunk 7 of
// object 3".
std::string chunk_label(const ChunkHeader& chunk) {
  const std::string id = "chunk " + int_to_str(chunk.VALUETYPE);
  switch (owner_of(chunk.VALUETYPE)) {
    case Owner::material: return id + " of material " + int_to_str(chunk.REFERENCEINDEX);
    case Owner::object: return id + " of object " + int_to_str(chunk.REFERENCEINDEX);
    case Owner::light: return id + " of light " + int_to_str(chunk.REFERENCEINDEX);
    default: return id;
  }
}

// Copies a fixed-size payload into its field. A shorter payload fills the
// front of the field, as the file format always allowed; a longer one would
// run past it.
template <class Field>
void copy_field(Field& field, const LoadState& state, const ChunkHeader& chunk,
                const uint8_t* payload) {
  // The size is checked before copying, so a payload never writes past the field.
  if (chunk.CHUNKSIZE > static_cast<int32_t>(sizeof(Field))) {
    scene_corrupt(state, chunk_label(chunk) + " holds " + int_to_str(chunk.CHUNKSIZE) +
                             " bytes, its field only " + int_to_str(sizeof(Field)) + ".");
  }
  std::memcpy(static_cast<void*>(&field), payload, static_cast<std::size_t>(chunk.CHUNKSIZE));
}

_3DL_MATERIAL& material_of(_3DL_SCENE& scene, const LoadState& state, const ChunkHeader& chunk) {
  // Without the count the record array has not been allocated yet.
  if (!state.materials_counted) {
    scene_corrupt(state, chunk_label(chunk) + " comes before the material count.");
  }
  // The index is tested against the count just read, so the returned reference always lies inside
  // MATERIAL.
  if (chunk.REFERENCEINDEX < 0 || chunk.REFERENCEINDEX >= scene.MATERIALS) {
    scene_corrupt(state, chunk_label(chunk) + " lies outside the " + int_to_str(scene.MATERIALS) +
                             " materials of the scene.");
  }
  return scene.MATERIAL[chunk.REFERENCEINDEX];
}

_3DL_OBJECT& object_of(_3DL_SCENE& scene, const LoadState& state, const ChunkHeader& chunk) {
  if (!state.objects_counted) {
    scene_corrupt(state, chunk_label(chunk) + " comes before the object count.");
  }
  if (chunk.REFERENCEINDEX < 0 || chunk.REFERENCEINDEX >= scene.OBJECTS) {
    scene_corrupt(state, chunk_label(chunk) + " lies outside the " + int_to_str(scene.OBJECTS) +
                             " objects of the scene.");
  }
  return scene.OBJ[chunk.REFERENCEINDEX];
}

_3DL_LIGHT& light_of(_3DL_SCENE& scene, const LoadState& state, const ChunkHeader& chunk) {
  // Lights are a fixed array of LIGHTS records, so no count has to come first.
  if (chunk.REFERENCEINDEX < 0 || chunk.REFERENCEINDEX >= LIGHTS) {
    scene_corrupt(state, chunk_label(chunk) + " lies outside the 8 lights of the scene.");
  }
  return scene.LIGHT[chunk.REFERENCEINDEX];
}

// Overloads picked by the record pointer type, so store_count can reach the flag of its own kind.
bool& counted(LoadState& state, const _3DL_MATERIAL*) { return state.materials_counted; }
bool& counted(LoadState& state, const _3DL_OBJECT*) { return state.objects_counted; }

// Objects keep the lengths of their arrays beside them while loading.
void track_arrays(LoadState&, const _3DL_MATERIAL*, int32_t) {}
// Gives each object a zeroed entry of array lengths; object_of's bounds check keeps later indexing
// of state.objects inside this vector.
void track_arrays(LoadState& state, const _3DL_OBJECT*, int32_t count) {
  state.objects.assign(static_cast<std::size_t>(count), ObjectArrays{});
}

// Material and object counts allocate their records at once. Every record a
// file means to fill has chunks of its own, so a count that the rest of the
// file cannot hold one chunk header each for is a damaged count.
template <class Record>
void store_count(int32_t& count, Record*& records, LoadState& state, const ChunkHeader& chunk,
                 const uint8_t* payload, std::string_view what, std::string_view info) {
  // A second count would allocate over the records already filled.
  bool& done = counted(state, records);
  if (done) scene_corrupt(state, chunk_label(chunk) + " repeats the " + std::string(what) + " count.");
  copy_field(count, state, chunk, payload);
  // Example: file_size 1000 and position 200 leave room for 800 / 20 = 40 headers, so a count of
  // 41 is rejected.
  const int64_t room = (state.file_size - state.position) / CHUNK_HEADER_SIZE;
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(Record));
  // The byte size must also fit the int32_t that MEM_GET takes.
  if (count < 0 || count > room || bytes > std::numeric_limits<int32_t>::max()) {
    scene_corrupt(state, "the " + std::string(what) + " count " + int_to_str(count) +
                             " does not fit in the file.");
  }
  kivmem::MEM_GET(records, static_cast<int32_t>(bytes), info);
  // Fields without a chunk read as zero, and arrays that never came are empty.
  if (bytes > 0) std::memset(static_cast<void*>(records), 0, static_cast<std::size_t>(bytes));
  // Set only after allocation and zeroing succeed, so material_of and object_of never see a flag
  // without records.
  done = true;
  track_arrays(state, records, count);
}

// Array chunks bring their own array of CHUNKSIZE bytes. A second chunk for
// the same array replaces the first.
template <class Element>
void store_array(Element*& array, int64_t& bytes, const ChunkHeader& chunk, const uint8_t* payload,
                 std::string_view info) {
  // Freeing the old array first keeps a repeated chunk from leaking it.
  if (array) kivmem::MEM_FREE(array);
  kivmem::MEM_GET(array, chunk.CHUNKSIZE, info);
  if (chunk.CHUNKSIZE > 0) {
    std::memcpy(static_cast<void*>(array), payload, static_cast<std::size_t>(chunk.CHUNKSIZE));
  }
  // The real length is kept for check_loaded_scene, which compares it with the record's count.
  bytes = chunk.CHUNKSIZE;
}

// The cases of one list in the dispatch: the record is r, the lengths of its
// arrays are `arrays`, and its memory is named after `owner`.
#define LOOM_READ_FIELD(name, id, type, field) \
  case name: copy_field(r.field, state, chunk, payload); break;
// The version entry's last column is dropped; its payload is stored like any field.
#define LOOM_READ_VERSION(name, id, type, field, written) LOOM_READ_FIELD(name, id, type, field)
// The memory name is the owner text followed by the plural word, e.g. the scene name and "
// materials".
#define LOOM_READ_COUNT(name, id, type, field, records, word)                              \
  case name:                                                                                \
    store_count(r.field, r.records, state, chunk, payload, word, owner + " " word "s");    \
    break;
#define LOOM_READ_ARRAY(name, id, type, field, count, when, bytes, what) \
  case name: store_array(r.field, arrays.bytes, chunk, payload, owner + " " what); break;
// Every list is expanded with the same five macros; its last kind of entry is read like a plain
// field.
#define LOOM_READ_CASES(LIST) \
  LIST(LOOM_READ_VERSION, LOOM_READ_COUNT, LOOM_READ_FIELD, LOOM_READ_ARRAY, LOOM_READ_FIELD)

void store_scene_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                       const uint8_t* payload) {
  // The names r, arrays and owner are what the case macros expand against; camera chunks share the
  // scene record.
  _3DL_SCENE& r = scene;
  CameraArrays& arrays = state.camera;
  const std::string owner = scene.NAME.str();
  switch (chunk.VALUETYPE) {
    LOOM_READ_CASES(LOOM_SCENE_CHUNKS)
    LOOM_READ_CASES(LOOM_CAMERA_CHUNKS)
    default: break;
  }
}

void store_material_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                          const uint8_t* payload) {
  _3DL_MATERIAL& r = material_of(scene, state, chunk);
  switch (chunk.VALUETYPE) {
    LOOM_READ_CASES(LOOM_MATERIAL_CHUNKS)
    default: break;
  }
}

void store_object_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                        const uint8_t* payload) {
  _3DL_OBJECT& r = object_of(scene, state, chunk);
  // The bounds check inside object_of has already run, so this index is inside state.objects.
  ObjectArrays& arrays = state.objects[static_cast<std::size_t>(chunk.REFERENCEINDEX)];
  // The object's name is whatever its chunks have stored so far.
  const std::string owner = scene.NAME.str() + " " + r.NAME.str();
  switch (chunk.VALUETYPE) {
    LOOM_READ_CASES(LOOM_OBJECT_CHUNKS)
    default: break;
  }
}

void store_light_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                       const uint8_t* payload) {
  _3DL_LIGHT& r = light_of(scene, state, chunk);
  // light_of has checked the index, which also keeps state.lights in bounds.
  LightArrays& arrays = state.lights[chunk.REFERENCEINDEX];
  const std::string owner = scene.NAME.str() + " " + r.NAME.str();
  switch (chunk.VALUETYPE) {
    LOOM_READ_CASES(LOOM_LIGHT_CHUNKS)
    default: break;
  }
}

#undef LOOM_READ_CASES
#undef LOOM_READ_ARRAY
#undef LOOM_READ_COUNT
#undef LOOM_READ_VERSION
#undef LOOM_READ_FIELD

// ---- The check after loading ----------------------------------------------

std::string object_label(const _3DL_SCENE& scene, int32_t index) {
  return "object " + int_to_str(index) + " (" + scene.OBJ[index].NAME.str() + ")";
}

// A count must be 0 or more and its array must hold that many elements.
void check_array(const LoadState& state, const std::string& owner, std::string_view what,
                 int32_t count, int64_t bytes, std::size_t element_size) {
  if (count < 0) {
    scene_corrupt(state, owner + " has " + int_to_str(count) + " " + std::string(what) + ".");
  }
  // Example: 10 vertices of 12 bytes need 120 bytes; a list of 96 bytes is reported as holding 8.
  if (static_cast<int64_t>(count) * static_cast<int64_t>(element_size) > bytes) {
    scene_corrupt(state, owner + " has " + int_to_str(count) + " " + std::string(what) +
                             " but its list holds " +
                             int_to_str(bytes / static_cast<int64_t>(element_size)) + ".");
  }
}

void check_object(const _3DL_SCENE& scene, const LoadState& state, int32_t index) {
  const _3DL_OBJECT& o = scene.OBJ[index];
  const ObjectArrays& a = state.objects[static_cast<std::size_t>(index)];
  const std::string label = object_label(scene, index);
  check_array(state, label, "vertices", o.VERTICES, a.vertex, sizeof(_3DL_VECTOR));
  check_array(state, label, "triangles", o.FACES, a.face, sizeof(_3DL_FACE));
  check_array(state, label, "strip indices", o.STRIPLENGTH, a.strip, sizeof(uint16_t));
  if (o.COLOR) check_array(state, label, "vertex colours", o.VERTICES, a.cvertex, sizeof(_3DL_RGB));
  if (o.TEXTURE) {
    check_array(state, label, "texture coordinates", o.VERTICES, a.texcoord, sizeof(_3DL_TEXTCOORD));
  }
  if (o.NORMALS) check_array(state, label, "vertex normals", o.VERTICES, a.normals, sizeof(_3DL_VECTOR));
  check_array(state, label, "position keys", o.POSKEYS, a.position, sizeof(_3DL_KEYVECTOR));
  check_array(state, label, "rotation keys", o.ROTKEYS, a.rotate, sizeof(_3DL_KEYQUAT));
  check_array(state, label, "scale keys", o.SCALEKEYS, a.scale, sizeof(_3DL_KEYVECTOR));

  // The array checks above ran first, so FACE holds every face this loop reads.
  for (int32_t f = 0; f < o.FACES; ++f) {
    const _3DL_FACE& face = o.FACE[f];
    for (int32_t v : {face.A, face.B, face.C}) {
      if (v < 0 || v >= o.VERTICES) {
        scene_corrupt(state, label + ": triangle " + int_to_str(f) + " uses vertex " +
                                 int_to_str(v) + " of " + int_to_str(o.VERTICES) + ".");
      }
    }
  }
  for (int32_t s = 0; s < o.STRIPLENGTH; ++s) {
    // Strip entries are 16-bit unsigned, as their size check counts them, so only the upper bound
    // needs testing.
    if (o.STRIP[s] >= o.VERTICES) {
      scene_corrupt(state, label + ": strip index " + int_to_str(s) + " uses vertex " +
                               int_to_str(o.STRIP[s]) + " of " + int_to_str(o.VERTICES) + ".");
    }
  }
  // With no material count MATERIALS stays 0 and every object fails here.
  if (o.MATERIAL < 0 || o.MATERIAL >= scene.MATERIALS) {
    scene_corrupt(state, label + " uses material " + int_to_str(o.MATERIAL) + " of " +
                             int_to_str(scene.MATERIALS) + ".");
  }
  // Only the upper bound is tested; the renderer walks passes from 0, so a negative pass is simply
  // never drawn.
  if (o.PASSNO > MAX_PASSNO) {
    scene_corrupt(state, label + " uses render pass " + int_to_str(o.PASSNO) + " (at most " +
                             int_to_str(MAX_PASSNO) + ").");
  }
}

}  // namespace

// MSGBOX ends the program, which is what the [[noreturn]] declaration relies on.
void scene_corrupt(const LoadState& state, std::string_view what) {
  kivutils::MSGBOX("Scene file (" + state.file + ") is corrupt: " + std::string(what));
}

void store_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                 const uint8_t* payload) {
  switch (owner_of(chunk.VALUETYPE)) {
    case Owner::scene: store_scene_chunk(scene, state, chunk, payload); break;
    case Owner::material: store_material_chunk(scene, state, chunk, payload); break;
    case Owner::object: store_object_chunk(scene, state, chunk, payload); break;
    case Owner::light: store_light_chunk(scene, state, chunk, payload); break;
    // Ids of no list are skipped, so their payloads are read but never stored.
    case Owner::none: break;  // unknown ids are skipped
  }
}

void check_loaded_scene(const _3DL_SCENE& scene, const LoadState& state) {
  // Without an object count there are no records and no array lengths to compare.
  if (state.objects_counted) {
    for (int32_t i = 0; i < scene.OBJECTS; ++i) check_object(scene, state, i);
  }
  // Camera and light tracks that never came have a zero count and zero bytes, which passes.
  check_array(state, "the camera", "position keys", scene.CAMPOSKEYS, state.camera.position,
              sizeof(_3DL_KEYVECTOR));
  check_array(state, "the camera", "target keys", scene.CAMTARGETKEYS, state.camera.target,
              sizeof(_3DL_KEYVECTOR));
  for (int i = 0; i < LIGHTS; ++i) {
    check_array(state, "light " + int_to_str(i) + " (" + scene.LIGHT[i].NAME.str() + ")",
                "position keys", scene.LIGHT[i].POSKEYS, state.lights[i].position,
                sizeof(_3DL_KEYVECTOR));
  }
}

}  // namespace loom_io
