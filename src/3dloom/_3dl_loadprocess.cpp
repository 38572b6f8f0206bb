#include "3dloom/_3dl_loadprocess.h"

#include <cstring>
#include <limits>

#include "3dloom/_3dl_io.h"
#include "kivutils/kivmem.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"

namespace loom_io {

namespace {

using kivutils::int_to_str;

enum class Owner { none, scene, material, object, light };

Owner owner_of(uint8_t valuetype) {
  if (valuetype >= CDMAJORVERSION && valuetype <= CDCAMERATARGETKEYNUM) return Owner::scene;
  if (valuetype >= CDMATERIALNAME && valuetype <= CDMATERIALSPECULAR) return Owner::material;
  if (valuetype >= CDOBJECTNAME && valuetype <= CDOBJECTPARTICLECOLORSPREAD) return Owner::object;
  if (valuetype == CDCAMERAPOSITIONS || valuetype == CDCAMERATARGETPOSITIONS) return Owner::scene;
  if (valuetype >= CDLIGHTNAME && valuetype <= CDLIGHTPOSITIONS) return Owner::light;
  switch (valuetype) {
    case CDOBJECTSELECTED:
    case CDOBJECTPICKED:
    case CDOBJECTLOD: return Owner::object;
    case CDMATERIALDEPTHTESTMODE: return Owner::material;
    case CDSCENEDRAWDISTANCE: return Owner::scene;
    default: return Owner::none;
  }
}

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
  if (chunk.CHUNKSIZE > static_cast<int32_t>(sizeof(Field))) {
    scene_corrupt(state, chunk_label(chunk) + " holds " + int_to_str(chunk.CHUNKSIZE) +
                             " bytes, its field only " + int_to_str(sizeof(Field)) + ".");
  }
  std::memcpy(static_cast<void*>(&field), payload, static_cast<std::size_t>(chunk.CHUNKSIZE));
}

_3DL_MATERIAL& material_of(_3DL_SCENE& scene, const LoadState& state, const ChunkHeader& chunk) {
  if (!state.materials_counted) {
    scene_corrupt(state, chunk_label(chunk) + " comes before the material count.");
  }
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
  if (chunk.REFERENCEINDEX < 0 || chunk.REFERENCEINDEX >= LIGHTS) {
    scene_corrupt(state, chunk_label(chunk) + " lies outside the 8 lights of the scene.");
  }
  return scene.LIGHT[chunk.REFERENCEINDEX];
}

// Material and object counts allocate their records at once. Every record a
// file means to fill has chunks of its own, so a count that the rest of the
// file cannot hold one chunk header each for is a damaged count.
template <class Record>
void store_count(int32_t& count, Record*& records, bool& counted, LoadState& state,
                 const ChunkHeader& chunk, const uint8_t* payload, std::string_view what,
                 std::string_view info) {
  if (counted) scene_corrupt(state, chunk_label(chunk) + " repeats the " + std::string(what) + " count.");
  copy_field(count, state, chunk, payload);
  const int64_t room = (state.file_size - state.position) / CHUNK_HEADER_SIZE;
  const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(Record));
  if (count < 0 || count > room || bytes > std::numeric_limits<int32_t>::max()) {
    scene_corrupt(state, "the " + std::string(what) + " count " + int_to_str(count) +
                             " does not fit in the file.");
  }
  kivmem::MEM_GET(records, static_cast<int32_t>(bytes), info);
  // Fields without a chunk read as zero, and arrays that never came are empty.
  if (bytes > 0) std::memset(static_cast<void*>(records), 0, static_cast<std::size_t>(bytes));
  counted = true;
}

// Array chunks bring their own array of CHUNKSIZE bytes. A second chunk for
// the same array replaces the first.
template <class Element>
void store_array(Element*& array, int64_t& bytes, const ChunkHeader& chunk, const uint8_t* payload,
                 std::string_view info) {
  if (array) kivmem::MEM_FREE(array);
  kivmem::MEM_GET(array, chunk.CHUNKSIZE, info);
  if (chunk.CHUNKSIZE > 0) {
    std::memcpy(static_cast<void*>(array), payload, static_cast<std::size_t>(chunk.CHUNKSIZE));
  }
  bytes = chunk.CHUNKSIZE;
}

void store_scene_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                       const uint8_t* payload) {
  const std::string n = scene.NAME.str();
  switch (chunk.VALUETYPE) {
    case CDMAJORVERSION: copy_field(scene.MAJORVERSION, state, chunk, payload); break;
    case CDMINORVERSION: copy_field(scene.MINORVERSION, state, chunk, payload); break;
    case CDSCENENAME: copy_field(scene.NAME, state, chunk, payload); break;
    case CDFRAMES: copy_field(scene.FRAMES, state, chunk, payload); break;
    case CDMATERIALS:
      store_count(scene.MATERIALS, scene.MATERIAL, state.materials_counted, state, chunk, payload,
                  "material", n + " materials");
      break;
    case CDOBJECTS:
      store_count(scene.OBJECTS, scene.OBJ, state.objects_counted, state, chunk, payload, "object",
                  n + " objects");
      state.objects.assign(static_cast<std::size_t>(scene.OBJECTS), ObjectArrays{});
      break;
    case CDCAMERAFOV: copy_field(scene.CAMFOV, state, chunk, payload); break;
    case CDCAMERANEAR: copy_field(scene.CAMNEAR, state, chunk, payload); break;
    case CDCAMERAFAR: copy_field(scene.CAMFAR, state, chunk, payload); break;
    case CDCAMERAPOSITIONKEYNUM: copy_field(scene.CAMPOSKEYS, state, chunk, payload); break;
    case CDCAMERATARGETKEYNUM: copy_field(scene.CAMTARGETKEYS, state, chunk, payload); break;
    case CDCAMERAPOSITIONS:
      store_array(scene.CAMPOSITION, state.camera_position_bytes, chunk, payload,
                  n + " camera positions");
      break;
    case CDCAMERATARGETPOSITIONS:
      store_array(scene.CAMTARGET, state.camera_target_bytes, chunk, payload,
                  n + " camera target positions");
      break;
    case CDSCENEDRAWDISTANCE: copy_field(scene.DRAWDISTANCE, state, chunk, payload); break;
    default: break;
  }
}

void store_material_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                          const uint8_t* payload) {
  _3DL_MATERIAL& m = material_of(scene, state, chunk);
  switch (chunk.VALUETYPE) {
    case CDMATERIALNAME: copy_field(m.NAME, state, chunk, payload); break;
    case CDMATERIALTEXTURENAME: copy_field(m.TEXTNAME, state, chunk, payload); break;
    case CDMATERIALENVTEXTURENAME: copy_field(m.ENVTEXTNAME, state, chunk, payload); break;
    case CDMATERIALTRANSPARENCY: copy_field(m.TRANSPARENCY, state, chunk, payload); break;
    case CDMATERIALUTILE: copy_field(m.UTILE, state, chunk, payload); break;
    case CDMATERIALVTILE: copy_field(m.VTILE, state, chunk, payload); break;
    case CDMATERIALALPHATEST: copy_field(m.ALPHATEST, state, chunk, payload); break;
    case CDMATERIALCONSTANTALPHA: copy_field(m.CONSTANTALPHA, state, chunk, payload); break;
    case CDMATERIALFLARESIZE: copy_field(m.FLARESIZE, state, chunk, payload); break;
    case CDMATERIALMAGTYPE: copy_field(m.MAGTYPE, state, chunk, payload); break;
    case CDMATERIALSHINE: copy_field(m.SHINE, state, chunk, payload); break;
    case CDMATERIALENVMAP: copy_field(m.ENVMAP, state, chunk, payload); break;
    case CDMATERIALRECEIVELIGHT: copy_field(m.RECEIVELIGHT, state, chunk, payload); break;
    case CDMATERIALTEXTURED: copy_field(m.TEXTURED, state, chunk, payload); break;
    case CDMATERIALDEPTHTEST: copy_field(m.DEPTHTEST, state, chunk, payload); break;
    case CDMATERIALBLEND: copy_field(m.BLEND, state, chunk, payload); break;
    case CDMATERIALTEXTUREWRAP: copy_field(m.TEXTUREWRAP, state, chunk, payload); break;
    case CDMATERIALTEXTURETYPE: copy_field(m.TEXTURETYPE, state, chunk, payload); break;
    case CDMATERIALAMBIENT: copy_field(m.AMBIENT, state, chunk, payload); break;
    case CDMATERIALDIFFUSE: copy_field(m.DIFFUSE, state, chunk, payload); break;
    case CDMATERIALSPECULAR: copy_field(m.SPECULAR, state, chunk, payload); break;
    case CDMATERIALDEPTHTESTMODE: copy_field(m.DEPTHMODE, state, chunk, payload); break;
    default: break;
  }
}

void store_object_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                        const uint8_t* payload) {
  _3DL_OBJECT& o = object_of(scene, state, chunk);
  ObjectArrays& arrays = state.objects[static_cast<std::size_t>(chunk.REFERENCEINDEX)];
  const std::string prefix = scene.NAME.str() + " " + o.NAME.str();
  _3DL_PARTICLEDATA& p = o.PARTICLE;
  switch (chunk.VALUETYPE) {
    case CDOBJECTNAME: copy_field(o.NAME, state, chunk, payload); break;
    case CDOBJECTVERTICES: copy_field(o.VERTICES, state, chunk, payload); break;
    case CDOBJECTFACES: copy_field(o.FACES, state, chunk, payload); break;
    case CDOBJECTMATERIAL: copy_field(o.MATERIAL, state, chunk, payload); break;
    case CDOBJECTPOSKEYNUM: copy_field(o.POSKEYS, state, chunk, payload); break;
    case CDOBJECTROTKEYNUM: copy_field(o.ROTKEYS, state, chunk, payload); break;
    case CDOBJECTSCALEKEYNUM: copy_field(o.SCALEKEYS, state, chunk, payload); break;
    case CDOBJECTSTRIPLENGTH: copy_field(o.STRIPLENGTH, state, chunk, payload); break;
    case CDOBJECTPASSNO: copy_field(o.PASSNO, state, chunk, payload); break;
    case CDOBJECTTEXTURED: copy_field(o.TEXTURE, state, chunk, payload); break;
    case CDOBJECTCOLORED: copy_field(o.COLOR, state, chunk, payload); break;
    case CDOBJECTNORMALS: copy_field(o.NORMALS, state, chunk, payload); break;
    case CDOBJECTVISIBLE: copy_field(o.VISIBLE, state, chunk, payload); break;
    case CDOBJECTBACKFACECULL: copy_field(o.BACKFACECULL, state, chunk, payload); break;
    case CDOBJECTRENDERMODE: copy_field(o.RENDERMODE, state, chunk, payload); break;
    case CDOBJECTINITMATRIX: copy_field(o.INITMATRIX, state, chunk, payload); break;
    case CDOBJECTPOSITION: copy_field(o.POS, state, chunk, payload); break;
    case CDOBJECTSTRIP:
      store_array(o.STRIP, arrays.strip, chunk, payload, prefix + " triangle strip");
      break;
    case CDOBJECTVERTEX:
      store_array(o.VERTEX, arrays.vertex, chunk, payload, prefix + " vertex vectors");
      break;
    case CDOBJECTFACE: store_array(o.FACE, arrays.face, chunk, payload, prefix + " face list"); break;
    case CDOBJECTVERTEXCOLOR:
      store_array(o.CVERTEX, arrays.cvertex, chunk, payload, prefix + " vertex color list");
      break;
    case CDOBJECTTEXCOORDS:
      store_array(o.TEXCOORD, arrays.texcoord, chunk, payload, prefix + " UV coordinates");
      break;
    case CDOBJECTVERTEXNORMALS:
      store_array(o.VERTEXNORMAL, arrays.normals, chunk, payload, prefix + " vertex normals");
      break;
    case CDOBJECTPOSITIONS:
      store_array(o.POSITION, arrays.position, chunk, payload, prefix + " position vectors");
      break;
    case CDOBJECTROTATIONS:
      store_array(o.ROTATE, arrays.rotate, chunk, payload, prefix + " rotation quats");
      break;
    case CDOBJECTSCALES:
      store_array(o.SCALE, arrays.scale, chunk, payload, prefix + " scale vectors");
      break;
    case CDOBJECTPARTICLETEXTNAME: copy_field(p.TEXTURENAME, state, chunk, payload); break;
    case CDOBJECTPARTICLENEW: copy_field(p.NEWPARTICLE, state, chunk, payload); break;
    case CDOBJECTPARTICLEPOWER: copy_field(p.POWER, state, chunk, payload); break;
    case CDOBJECTPARTICLEDELTAPOWER: copy_field(p.DELTAPOWER, state, chunk, payload); break;
    case CDOBJECTPARTICLESIZE: copy_field(p.SIZE, state, chunk, payload); break;
    case CDOBJECTPARTICLEENABLED: copy_field(p.ENABLED, state, chunk, payload); break;
    case CDOBJECTPARTICLECOLORATTRIB: copy_field(p.COLORATTRIB, state, chunk, payload); break;
    case CDOBJECTPARTICLEDELTAVECTOR: copy_field(p.DELTAVECTOR, state, chunk, payload); break;
    case CDOBJECTPARTICLEDELTAVECTORSPREAD:
      copy_field(p.DELTAVECTORSPREAD, state, chunk, payload);
      break;
    case CDOBJECTPARTICLECOLOR: copy_field(p.COLOR, state, chunk, payload); break;
    case CDOBJECTPARTICLECOLORSPREAD: copy_field(p.COLORSPREAD, state, chunk, payload); break;
    case CDOBJECTSELECTED: copy_field(o.SELECTED, state, chunk, payload); break;
    case CDOBJECTPICKED: copy_field(o.PICKED, state, chunk, payload); break;
    case CDOBJECTLOD: copy_field(o.LOD, state, chunk, payload); break;
    default: break;
  }
}

void store_light_chunk(_3DL_SCENE& scene, LoadState& state, const ChunkHeader& chunk,
                       const uint8_t* payload) {
  _3DL_LIGHT& l = light_of(scene, state, chunk);
  switch (chunk.VALUETYPE) {
    case CDLIGHTNAME: copy_field(l.NAME, state, chunk, payload); break;
    case CDLIGHTPOSKEYS: copy_field(l.POSKEYS, state, chunk, payload); break;
    case CDLIGHTENABLED: copy_field(l.ENABLED, state, chunk, payload); break;
    case CDLIGHTPOS: copy_field(l.POS, state, chunk, payload); break;
    case CDLIGHTAMBIENT: copy_field(l.AMBIENT, state, chunk, payload); break;
    case CDLIGHTDIFFUSE: copy_field(l.DIFFUSE, state, chunk, payload); break;
    case CDLIGHTSPECULAR: copy_field(l.SPECULAR, state, chunk, payload); break;
    case CDLIGHTPOSITIONS:
      store_array(l.POSITION,
                  state.light_position_bytes[chunk.REFERENCEINDEX], chunk, payload,
                  scene.NAME.str() + " " + l.NAME.str() + " light positions");
      break;
    default: break;
  }
}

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
    if (o.STRIP[s] >= o.VERTICES) {
      scene_corrupt(state, label + ": strip index " + int_to_str(s) + " uses vertex " +
                               int_to_str(o.STRIP[s]) + " of " + int_to_str(o.VERTICES) + ".");
    }
  }
  if (o.MATERIAL < 0 || o.MATERIAL >= scene.MATERIALS) {
    scene_corrupt(state, label + " uses material " + int_to_str(o.MATERIAL) + " of " +
                             int_to_str(scene.MATERIALS) + ".");
  }
  if (o.PASSNO > MAX_PASSNO) {
    scene_corrupt(state, label + " uses render pass " + int_to_str(o.PASSNO) + " (at most " +
                             int_to_str(MAX_PASSNO) + ").");
  }
}

}  // namespace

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
    case Owner::none: break;  // unknown ids are skipped
  }
}

void check_loaded_scene(const _3DL_SCENE& scene, const LoadState& state) {
  if (state.objects_counted) {
    for (int32_t i = 0; i < scene.OBJECTS; ++i) check_object(scene, state, i);
  }
  check_array(state, "the camera", "position keys", scene.CAMPOSKEYS, state.camera_position_bytes,
              sizeof(_3DL_KEYVECTOR));
  check_array(state, "the camera", "target keys", scene.CAMTARGETKEYS, state.camera_target_bytes,
              sizeof(_3DL_KEYVECTOR));
  for (int i = 0; i < LIGHTS; ++i) {
    check_array(state, "light " + int_to_str(i) + " (" + scene.LIGHT[i].NAME.str() + ")",
                "position keys", scene.LIGHT[i].POSKEYS, state.light_position_bytes[i],
                sizeof(_3DL_KEYVECTOR));
  }
}

}  // namespace loom_io
