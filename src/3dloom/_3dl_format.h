// _3dl_format — the records of the 3DLoom scene engine and the constants of the
// chunked scene file: data-type codes with their element sizes, compression
// codes and value ids.
//
// The records are plain data shared by every unit of the engine and by the
// demo. Fixed parts are embedded; variable-length parts are arrays from the
// tracked memory manager reached through pointer fields (never stored in a
// file). Field widths follow the file: one-byte booleans are uint8_t (0 false,
// anything else true), strings are the 256-byte length-prefixed image, so a
// chunk payload copies straight into its field.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "kivutils/pstring.h"

namespace loom_format {

// The file is little-endian and payloads are copied into the records as they
// are, so the engine runs on little-endian hosts only (x86 in both builds).
static_assert(std::endian::native == std::endian::little);

using kivutils::PString;

// ---- Small records -------------------------------------------------------

struct _3DL_RGB {
  float R, G, B;
};
struct _3DL_VECTOR {
  float X, Y, Z;
};
struct _3DL_KEYVECTOR {
  int32_t KEY;  // frame number of the key
  float X, Y, Z;
};
struct _3DL_KEYQUAT {
  int32_t KEY;
  float X, Y, Z, W;
};
struct _3DL_FACE {
  int32_t A, B, C;  // vertex indices from 0
};
struct _3DL_TEXTCOORD {
  float U, V;
};
// Row-major: the file holds [0][0], [0][1] ... [3][3].
using _3DL_MATRIX = std::array<std::array<float, 4>, 4>;

// ---- Materials, particles, objects, lights, scene -----------------------

struct _3DL_MATERIAL {
  PString NAME;
  PString TEXTNAME;       // relative to the texture directory; "$framebuffer$.jpg" is special
  float TRANSPARENCY;     // only used to suggest a blend mode and a pass
  int32_t TEXTURE;        // GL texture name, 0 until textures are loaded
  float UTILE, VTILE;
  uint8_t TEXTURETYPE;    // bits per pixel of the colour texture: 24 or 32
  uint8_t TEXTURED;       // boolean
  _3DL_RGB AMBIENT, DIFFUSE, SPECULAR;
  int32_t SHINE;
  PString ENVTEXTNAME;
  uint8_t ENVMAP;         // boolean
  int32_t ENVTEXTURE;
  int32_t MAGTYPE;        // 0 nearest, 1 linear, 2 mipmap nearest, 3 mipmap linear
  uint8_t RECEIVELIGHT;   // boolean
  float ALPHATEST;        // 0: off; otherwise the alpha a fragment must exceed
  uint8_t DEPTHTEST;      // 0 write+test, 1 test, 2 write, 3 neither
  uint8_t BLEND;          // 0 off, 1 one/one, 2 alpha, 3 one minus alpha, 4 colour
  uint8_t TEXTUREWRAP;    // 1 clamp, anything else repeat
  float CONSTANTALPHA;
  float FLARESIZE;        // > 0: objects of this material are flares
  uint8_t SELECTED;       // boolean, editing state, not stored
  uint8_t DEPTHMODE;      // 0 less, 1 less or equal, 2 equal, 3 greater, 4 greater or equal
};

struct _3DL_PARTICLEDATA {
  uint8_t ENABLED;  // boolean
  _3DL_VECTOR DELTAVECTOR;
  _3DL_VECTOR DELTAVECTORSPREAD;
  _3DL_RGB COLOR;
  _3DL_RGB COLORSPREAD;
  uint8_t COLORATTRIB;
  float POWER;
  float DELTAPOWER;
  int32_t NEWPARTICLE;
  PString TEXTURENAME;
  int32_t TEXTURE;
  float SIZE;
};

struct _3DL_PARTICLE {
  uint8_t DELETED;  // boolean
  _3DL_VECTOR POS;
  _3DL_RGB COLOR;
  _3DL_VECTOR DELTAVECTOR;
  uint8_t COLORATTRIB;
  float POWER;
  float DELTAPOWER;
  int32_t SOURCE;
};

struct _3DL_OBJECT {
  uint8_t RENDERMODE;  // 1: triangle strip, otherwise triangle list
  uint8_t NORMALS;     // boolean: VERTEXNORMAL present
  uint8_t TEXTURE;     // boolean: TEXCOORD present
  uint8_t COLOR;       // boolean: CVERTEX present
  uint8_t VISIBLE;     // boolean
  PString NAME;
  int32_t VERTICES;
  int32_t FACES;
  int32_t MATERIAL;  // index into the scene's MATERIAL
  int32_t POSKEYS;
  int32_t ROTKEYS;
  int32_t SCALEKEYS;
  int32_t STRIPLENGTH;
  uint8_t BACKFACECULL;  // boolean
  int32_t PASSNO;
  uint8_t LOD;  // 0 always drawn, 1 within DRAWDISTANCE, otherwise never
  _3DL_MATRIX INITMATRIX;
  _3DL_VECTOR POS;
  _3DL_RGB TEMPCOLOR;  // flare visibility, not stored
  _3DL_PARTICLEDATA PARTICLE;
  uint8_t SELECTED;  // boolean, read from files, never written
  uint8_t PICKED;    // boolean, read from files, never written
  _3DL_VECTOR STATICROTATE;  // degrees, set at run time, not stored
  uint16_t* STRIP;             // STRIPLENGTH indices
  _3DL_FACE* FACE;             // FACES
  _3DL_VECTOR* VERTEX;         // VERTICES
  _3DL_RGB* CVERTEX;           // VERTICES, when COLOR
  _3DL_TEXTCOORD* TEXCOORD;    // VERTICES, when TEXTURE
  _3DL_VECTOR* VERTEXNORMAL;   // VERTICES, when NORMALS
  _3DL_KEYVECTOR* POSITION;    // POSKEYS
  _3DL_KEYQUAT* ROTATE;        // ROTKEYS (carried, never evaluated)
  _3DL_KEYVECTOR* SCALE;       // SCALEKEYS (carried, never evaluated)
};

struct _3DL_LIGHT {
  PString NAME;
  _3DL_VECTOR POS;  // used when the light has no position keys
  int32_t POSKEYS;
  _3DL_RGB AMBIENT, DIFFUSE, SPECULAR;
  uint8_t ENABLED;  // boolean
  _3DL_KEYVECTOR* POSITION;  // POSKEYS
};

inline constexpr int LIGHTS = 8;

struct _3DL_SCENE {
  uint8_t MAJORVERSION;
  uint8_t MINORVERSION;
  PString NAME;  // names every allocation of the scene
  int32_t FRAMES;
  int32_t MATERIALS;
  int32_t OBJECTS;
  int32_t MAXPASS;  // highest PASSNO, computed after loading
  float CAMFOV;     // radians
  float CAMNEAR, CAMFAR;
  int32_t CAMPOSKEYS;
  int32_t CAMTARGETKEYS;
  _3DL_MATERIAL* MATERIAL;        // MATERIALS
  _3DL_OBJECT* OBJ;               // OBJECTS
  _3DL_KEYVECTOR* CAMPOSITION;    // CAMPOSKEYS
  _3DL_KEYVECTOR* CAMTARGET;      // CAMTARGETKEYS
  _3DL_VECTOR* CAMPOSEASE;        // CAMPOSKEYS, computed after loading
  _3DL_VECTOR* CAMTARGETEASE;     // CAMTARGETKEYS, computed after loading
  _3DL_PARTICLE* PARTICLE;        // PARTICLES, the particle pool
  _3DL_LIGHT LIGHT[LIGHTS];
  uint8_t* MAINDATA;  // reserved
  int32_t MAINDATASIZE;
  int32_t PARTICLES;
  float DRAWDISTANCE;  // limit for objects whose LOD is 1
};

// Payload sizes of the fixed fields match the element sizes of their types.
static_assert(sizeof(_3DL_RGB) == 12 && sizeof(_3DL_VECTOR) == 12);
static_assert(sizeof(_3DL_KEYVECTOR) == 16 && sizeof(_3DL_KEYQUAT) == 20);
static_assert(sizeof(_3DL_FACE) == 12 && sizeof(_3DL_TEXTCOORD) == 8);
static_assert(sizeof(_3DL_MATRIX) == 64);
static_assert(sizeof(PString) == 256);

// ---- Data types ----------------------------------------------------------

inline constexpr uint8_t CTDUMMY = 0;
inline constexpr uint8_t CTBYTE = 1;
inline constexpr uint8_t CTWORD = 2;
inline constexpr uint8_t CTINT = 3;
inline constexpr uint8_t CTFLOAT = 4;
inline constexpr uint8_t CTDOUBLEFLOAT = 5;
inline constexpr uint8_t CTTRIPLEFLOAT = 6;
inline constexpr uint8_t CTQUATFLOAT = 7;
inline constexpr uint8_t CTSTRING = 8;
inline constexpr uint8_t CTTRIPLEINT = 9;
inline constexpr uint8_t CTKEYEDTRIPLEFLOAT = 10;
inline constexpr uint8_t CTKEYEDQUATFLOAT = 11;
inline constexpr uint8_t CTMATRIX = 12;
inline constexpr uint8_t CTBOOLEAN = 13;
inline constexpr uint8_t CT_LAST = CTBOOLEAN;  // highest code a file may carry

// Element size in bytes of each data type; entries 14 and 15 are 0.
inline constexpr int32_t _3DL_DATALENGTH[16] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1, 0, 0};

// ---- Compression codes (the COMPRESS argument of the chunk writer) -------

inline constexpr uint8_t CZCOMPRESS = 0;
inline constexpr uint8_t CZUNCOMPRESS = 1;

// ---- The chunks of a scene file -------------------------------------------
//
// Every value a scene file can carry, one list per kind of record, each in the
// order the writer puts them in a file: the scene's fields, then every
// material, every object, the camera tracks (scene fields too), and the eight
// lights. The value ids, the owner of each id, the reader's dispatch, the
// writer and the release of the arrays all come from these lists; adding a
// value is one line here (an array also has its count checked on loading and
// saving, in _3dl_loadprocess.cpp and _3dl_io.cpp, with its own wording).
//
// Each list takes one macro per kind of entry, each given the value id's name
// and number and the stored data type first; `r` is the owning record:
//   VERSION(name, id, type, field, written) a field the writer fills from
//                                      the global `written`, not from r
//   COUNT(name, id, type, field, records, word) the count of an array of
//                                      records that the reader allocates
//   FIELD(name, id, type, field)      a fixed field; strings and matrices
//                                      are stored packed, the rest plain
//   ARRAY(name, id, type, field, count, when, bytes, what) an array of
//                                      r.count elements, stored packed when
//                                      `when` holds; the reader keeps its
//                                      length in `bytes` of the owner's
//                                      array lengths and names its memory
//                                      "<owner> <what>"
//   EDITING(name, id, type, field)    editing state: read, never written

#define LOOM_SCENE_CHUNKS(VERSION, COUNT, FIELD, ARRAY, EDITING)                                 \
  VERSION(CDMAJORVERSION, 1, CTBYTE, MAJORVERSION, VERSIONA)                                     \
  VERSION(CDMINORVERSION, 2, CTBYTE, MINORVERSION, VERSIONB)                                     \
  FIELD(CDSCENENAME, 3, CTSTRING, NAME)                                                          \
  FIELD(CDFRAMES, 4, CTINT, FRAMES)                                                              \
  COUNT(CDMATERIALS, 5, CTINT, MATERIALS, MATERIAL, "material")                                  \
  COUNT(CDOBJECTS, 6, CTINT, OBJECTS, OBJ, "object")                                             \
  FIELD(CDCAMERAFOV, 7, CTFLOAT, CAMFOV)                                                         \
  FIELD(CDCAMERANEAR, 8, CTFLOAT, CAMNEAR)                                                       \
  FIELD(CDCAMERAFAR, 9, CTFLOAT, CAMFAR)                                                         \
  FIELD(CDCAMERAPOSITIONKEYNUM, 10, CTINT, CAMPOSKEYS)                                           \
  FIELD(CDCAMERATARGETKEYNUM, 11, CTINT, CAMTARGETKEYS)                                          \
  FIELD(CDSCENEDRAWDISTANCE, 84, CTFLOAT, DRAWDISTANCE)

#define LOOM_MATERIAL_CHUNKS(VERSION, COUNT, FIELD, ARRAY, EDITING)                              \
  FIELD(CDMATERIALNAME, 12, CTSTRING, NAME)                                                      \
  FIELD(CDMATERIALTEXTURENAME, 13, CTSTRING, TEXTNAME)                                           \
  FIELD(CDMATERIALENVTEXTURENAME, 14, CTSTRING, ENVTEXTNAME)                                     \
  FIELD(CDMATERIALTRANSPARENCY, 15, CTFLOAT, TRANSPARENCY)                                       \
  FIELD(CDMATERIALUTILE, 16, CTFLOAT, UTILE)                                                     \
  FIELD(CDMATERIALVTILE, 17, CTFLOAT, VTILE)                                                     \
  FIELD(CDMATERIALALPHATEST, 18, CTFLOAT, ALPHATEST)                                             \
  FIELD(CDMATERIALCONSTANTALPHA, 19, CTFLOAT, CONSTANTALPHA)                                     \
  FIELD(CDMATERIALFLARESIZE, 20, CTFLOAT, FLARESIZE)                                             \
  FIELD(CDMATERIALMAGTYPE, 21, CTINT, MAGTYPE)                                                   \
  FIELD(CDMATERIALSHINE, 22, CTINT, SHINE)                                                       \
  FIELD(CDMATERIALENVMAP, 23, CTBOOLEAN, ENVMAP)                                                 \
  FIELD(CDMATERIALRECEIVELIGHT, 24, CTBOOLEAN, RECEIVELIGHT)                                     \
  FIELD(CDMATERIALTEXTURED, 25, CTBOOLEAN, TEXTURED)                                             \
  FIELD(CDMATERIALDEPTHTEST, 26, CTBYTE, DEPTHTEST)                                              \
  FIELD(CDMATERIALDEPTHTESTMODE, 82, CTBYTE, DEPTHMODE)                                          \
  FIELD(CDMATERIALBLEND, 27, CTBYTE, BLEND)                                                      \
  FIELD(CDMATERIALTEXTUREWRAP, 28, CTBYTE, TEXTUREWRAP)                                          \
  FIELD(CDMATERIALTEXTURETYPE, 29, CTBYTE, TEXTURETYPE)                                          \
  FIELD(CDMATERIALAMBIENT, 30, CTTRIPLEFLOAT, AMBIENT)                                           \
  FIELD(CDMATERIALDIFFUSE, 31, CTTRIPLEFLOAT, DIFFUSE)                                           \
  FIELD(CDMATERIALSPECULAR, 32, CTTRIPLEFLOAT, SPECULAR)

#define LOOM_OBJECT_CHUNKS(VERSION, COUNT, FIELD, ARRAY, EDITING)                                \
  FIELD(CDOBJECTNAME, 33, CTSTRING, NAME)                                                        \
  FIELD(CDOBJECTVERTICES, 34, CTINT, VERTICES)                                                   \
  FIELD(CDOBJECTFACES, 35, CTINT, FACES)                                                         \
  FIELD(CDOBJECTMATERIAL, 36, CTINT, MATERIAL)                                                   \
  FIELD(CDOBJECTPOSKEYNUM, 37, CTINT, POSKEYS)                                                   \
  FIELD(CDOBJECTROTKEYNUM, 38, CTINT, ROTKEYS)                                                   \
  FIELD(CDOBJECTSCALEKEYNUM, 39, CTINT, SCALEKEYS)                                               \
  FIELD(CDOBJECTSTRIPLENGTH, 40, CTINT, STRIPLENGTH)                                             \
  FIELD(CDOBJECTPASSNO, 41, CTINT, PASSNO)                                                       \
  FIELD(CDOBJECTTEXTURED, 42, CTBOOLEAN, TEXTURE)                                                \
  FIELD(CDOBJECTCOLORED, 43, CTBOOLEAN, COLOR)                                                   \
  FIELD(CDOBJECTNORMALS, 44, CTBOOLEAN, NORMALS)                                                 \
  FIELD(CDOBJECTVISIBLE, 45, CTBOOLEAN, VISIBLE)                                                 \
  FIELD(CDOBJECTBACKFACECULL, 46, CTBOOLEAN, BACKFACECULL)                                       \
  FIELD(CDOBJECTLOD, 83, CTBYTE, LOD)                                                            \
  FIELD(CDOBJECTRENDERMODE, 47, CTBYTE, RENDERMODE)                                              \
  FIELD(CDOBJECTINITMATRIX, 48, CTMATRIX, INITMATRIX)                                            \
  FIELD(CDOBJECTPOSITION, 49, CTTRIPLEFLOAT, POS)                                                \
  FIELD(CDOBJECTPARTICLETEXTNAME, 59, CTSTRING, PARTICLE.TEXTURENAME)                            \
  FIELD(CDOBJECTPARTICLENEW, 60, CTINT, PARTICLE.NEWPARTICLE)                                    \
  FIELD(CDOBJECTPARTICLEPOWER, 61, CTFLOAT, PARTICLE.POWER)                                      \
  FIELD(CDOBJECTPARTICLEDELTAPOWER, 62, CTFLOAT, PARTICLE.DELTAPOWER)                            \
  FIELD(CDOBJECTPARTICLESIZE, 63, CTFLOAT, PARTICLE.SIZE)                                        \
  FIELD(CDOBJECTPARTICLEENABLED, 64, CTBOOLEAN, PARTICLE.ENABLED)                                \
  FIELD(CDOBJECTPARTICLECOLORATTRIB, 65, CTBYTE, PARTICLE.COLORATTRIB)                           \
  FIELD(CDOBJECTPARTICLEDELTAVECTOR, 66, CTTRIPLEFLOAT, PARTICLE.DELTAVECTOR)                    \
  FIELD(CDOBJECTPARTICLEDELTAVECTORSPREAD, 67, CTTRIPLEFLOAT, PARTICLE.DELTAVECTORSPREAD)        \
  FIELD(CDOBJECTPARTICLECOLOR, 68, CTTRIPLEFLOAT, PARTICLE.COLOR)                                \
  FIELD(CDOBJECTPARTICLECOLORSPREAD, 69, CTTRIPLEFLOAT, PARTICLE.COLORSPREAD)                    \
  ARRAY(CDOBJECTSTRIP, 50, CTWORD, STRIP, STRIPLENGTH, true, strip, "triangle strip")            \
  ARRAY(CDOBJECTVERTEX, 51, CTTRIPLEFLOAT, VERTEX, VERTICES, true, vertex, "vertex vectors")     \
  ARRAY(CDOBJECTFACE, 52, CTTRIPLEINT, FACE, FACES, true, face, "face list")                     \
  ARRAY(CDOBJECTVERTEXCOLOR, 53, CTTRIPLEFLOAT, CVERTEX, VERTICES, r.COLOR, cvertex,              \
        "vertex color list")                                                                     \
  ARRAY(CDOBJECTTEXCOORDS, 54, CTDOUBLEFLOAT, TEXCOORD, VERTICES, r.TEXTURE, texcoord,           \
        "UV coordinates")                                                                        \
  ARRAY(CDOBJECTVERTEXNORMALS, 55, CTTRIPLEFLOAT, VERTEXNORMAL, VERTICES, r.NORMALS, normals,    \
        "vertex normals")                                                                        \
  ARRAY(CDOBJECTPOSITIONS, 56, CTKEYEDTRIPLEFLOAT, POSITION, POSKEYS, r.POSKEYS > 0, position,   \
        "position vectors")                                                                      \
  ARRAY(CDOBJECTROTATIONS, 57, CTKEYEDQUATFLOAT, ROTATE, ROTKEYS, r.ROTKEYS > 0, rotate,         \
        "rotation quats")                                                                        \
  ARRAY(CDOBJECTSCALES, 58, CTKEYEDTRIPLEFLOAT, SCALE, SCALEKEYS, r.SCALEKEYS > 0, scale,        \
        "scale vectors")                                                                         \
  EDITING(CDOBJECTSELECTED, 80, CTBOOLEAN, SELECTED)                                             \
  EDITING(CDOBJECTPICKED, 81, CTBOOLEAN, PICKED)

// The camera tracks belong to the scene record but follow the objects.
#define LOOM_CAMERA_CHUNKS(VERSION, COUNT, FIELD, ARRAY, EDITING)                                \
  ARRAY(CDCAMERAPOSITIONS, 70, CTKEYEDTRIPLEFLOAT, CAMPOSITION, CAMPOSKEYS, r.CAMPOSKEYS > 0,    \
        position, "camera positions")                                                            \
  ARRAY(CDCAMERATARGETPOSITIONS, 71, CTKEYEDTRIPLEFLOAT, CAMTARGET, CAMTARGETKEYS,               \
        r.CAMTARGETKEYS > 0, target, "camera target positions")

#define LOOM_LIGHT_CHUNKS(VERSION, COUNT, FIELD, ARRAY, EDITING)                                 \
  FIELD(CDLIGHTNAME, 72, CTSTRING, NAME)                                                         \
  FIELD(CDLIGHTPOSKEYS, 73, CTINT, POSKEYS)                                                      \
  FIELD(CDLIGHTENABLED, 74, CTBOOLEAN, ENABLED)                                                  \
  FIELD(CDLIGHTPOS, 75, CTTRIPLEFLOAT, POS)                                                      \
  FIELD(CDLIGHTAMBIENT, 76, CTTRIPLEFLOAT, AMBIENT)                                              \
  FIELD(CDLIGHTDIFFUSE, 77, CTTRIPLEFLOAT, DIFFUSE)                                              \
  FIELD(CDLIGHTSPECULAR, 78, CTTRIPLEFLOAT, SPECULAR)                                            \
  ARRAY(CDLIGHTPOSITIONS, 79, CTKEYEDTRIPLEFLOAT, POSITION, POSKEYS, r.POSKEYS > 0, position,    \
        "light positions")

// For the kinds of entry a use of a list passes over.
#define LOOM_IGNORE_CHUNK(...)

// One macro X for every entry of one list, or of all lists.
#define LOOM_EACH_CHUNK(LIST, X) LIST(X, X, X, X, X)
#define LOOM_ALL_CHUNKS(X)                 \
  LOOM_EACH_CHUNK(LOOM_SCENE_CHUNKS, X)    \
  LOOM_EACH_CHUNK(LOOM_MATERIAL_CHUNKS, X) \
  LOOM_EACH_CHUNK(LOOM_OBJECT_CHUNKS, X)   \
  LOOM_EACH_CHUNK(LOOM_CAMERA_CHUNKS, X)   \
  LOOM_EACH_CHUNK(LOOM_LIGHT_CHUNKS, X)

// ---- Value ids -----------------------------------------------------------

inline constexpr uint8_t CDDUMMY = 0;
#define LOOM_VALUE_ID(name, id, ...) inline constexpr uint8_t name = id;
LOOM_ALL_CHUNKS(LOOM_VALUE_ID)
#undef LOOM_VALUE_ID

// A value id names one value only.
constexpr bool value_ids_unique() {
  bool seen[256] = {};
#define LOOM_SEEN(name, ...) \
  if (seen[name]) return false; \
  seen[name] = true;
  LOOM_ALL_CHUNKS(LOOM_SEEN)
#undef LOOM_SEEN
  return !seen[CDDUMMY];
}
static_assert(value_ids_unique());

}  // namespace loom_format
