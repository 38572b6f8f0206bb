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

// ---- Value ids -----------------------------------------------------------

inline constexpr uint8_t CDDUMMY = 0;
// Scene fields
inline constexpr uint8_t CDMAJORVERSION = 1;
inline constexpr uint8_t CDMINORVERSION = 2;
inline constexpr uint8_t CDSCENENAME = 3;
inline constexpr uint8_t CDFRAMES = 4;
inline constexpr uint8_t CDMATERIALS = 5;
inline constexpr uint8_t CDOBJECTS = 6;
inline constexpr uint8_t CDCAMERAFOV = 7;
inline constexpr uint8_t CDCAMERANEAR = 8;
inline constexpr uint8_t CDCAMERAFAR = 9;
inline constexpr uint8_t CDCAMERAPOSITIONKEYNUM = 10;
inline constexpr uint8_t CDCAMERATARGETKEYNUM = 11;
// Material fields
inline constexpr uint8_t CDMATERIALNAME = 12;
inline constexpr uint8_t CDMATERIALTEXTURENAME = 13;
inline constexpr uint8_t CDMATERIALENVTEXTURENAME = 14;
inline constexpr uint8_t CDMATERIALTRANSPARENCY = 15;
inline constexpr uint8_t CDMATERIALUTILE = 16;
inline constexpr uint8_t CDMATERIALVTILE = 17;
inline constexpr uint8_t CDMATERIALALPHATEST = 18;
inline constexpr uint8_t CDMATERIALCONSTANTALPHA = 19;
inline constexpr uint8_t CDMATERIALFLARESIZE = 20;
inline constexpr uint8_t CDMATERIALMAGTYPE = 21;
inline constexpr uint8_t CDMATERIALSHINE = 22;
inline constexpr uint8_t CDMATERIALENVMAP = 23;
inline constexpr uint8_t CDMATERIALRECEIVELIGHT = 24;
inline constexpr uint8_t CDMATERIALTEXTURED = 25;
inline constexpr uint8_t CDMATERIALDEPTHTEST = 26;
inline constexpr uint8_t CDMATERIALBLEND = 27;
inline constexpr uint8_t CDMATERIALTEXTUREWRAP = 28;
inline constexpr uint8_t CDMATERIALTEXTURETYPE = 29;
inline constexpr uint8_t CDMATERIALAMBIENT = 30;
inline constexpr uint8_t CDMATERIALDIFFUSE = 31;
inline constexpr uint8_t CDMATERIALSPECULAR = 32;
// Object fields
inline constexpr uint8_t CDOBJECTNAME = 33;
inline constexpr uint8_t CDOBJECTVERTICES = 34;
inline constexpr uint8_t CDOBJECTFACES = 35;
inline constexpr uint8_t CDOBJECTMATERIAL = 36;
inline constexpr uint8_t CDOBJECTPOSKEYNUM = 37;
inline constexpr uint8_t CDOBJECTROTKEYNUM = 38;
inline constexpr uint8_t CDOBJECTSCALEKEYNUM = 39;
inline constexpr uint8_t CDOBJECTSTRIPLENGTH = 40;
inline constexpr uint8_t CDOBJECTPASSNO = 41;
inline constexpr uint8_t CDOBJECTTEXTURED = 42;
inline constexpr uint8_t CDOBJECTCOLORED = 43;
inline constexpr uint8_t CDOBJECTNORMALS = 44;
inline constexpr uint8_t CDOBJECTVISIBLE = 45;
inline constexpr uint8_t CDOBJECTBACKFACECULL = 46;
inline constexpr uint8_t CDOBJECTRENDERMODE = 47;
inline constexpr uint8_t CDOBJECTINITMATRIX = 48;
inline constexpr uint8_t CDOBJECTPOSITION = 49;
inline constexpr uint8_t CDOBJECTSTRIP = 50;
inline constexpr uint8_t CDOBJECTVERTEX = 51;
inline constexpr uint8_t CDOBJECTFACE = 52;
inline constexpr uint8_t CDOBJECTVERTEXCOLOR = 53;
inline constexpr uint8_t CDOBJECTTEXCOORDS = 54;
inline constexpr uint8_t CDOBJECTVERTEXNORMALS = 55;
inline constexpr uint8_t CDOBJECTPOSITIONS = 56;
inline constexpr uint8_t CDOBJECTROTATIONS = 57;
inline constexpr uint8_t CDOBJECTSCALES = 58;
inline constexpr uint8_t CDOBJECTPARTICLETEXTNAME = 59;
inline constexpr uint8_t CDOBJECTPARTICLENEW = 60;
inline constexpr uint8_t CDOBJECTPARTICLEPOWER = 61;
inline constexpr uint8_t CDOBJECTPARTICLEDELTAPOWER = 62;
inline constexpr uint8_t CDOBJECTPARTICLESIZE = 63;
inline constexpr uint8_t CDOBJECTPARTICLEENABLED = 64;
inline constexpr uint8_t CDOBJECTPARTICLECOLORATTRIB = 65;
inline constexpr uint8_t CDOBJECTPARTICLEDELTAVECTOR = 66;
inline constexpr uint8_t CDOBJECTPARTICLEDELTAVECTORSPREAD = 67;
inline constexpr uint8_t CDOBJECTPARTICLECOLOR = 68;
inline constexpr uint8_t CDOBJECTPARTICLECOLORSPREAD = 69;
// Camera tracks
inline constexpr uint8_t CDCAMERAPOSITIONS = 70;
inline constexpr uint8_t CDCAMERATARGETPOSITIONS = 71;
// Light fields
inline constexpr uint8_t CDLIGHTNAME = 72;
inline constexpr uint8_t CDLIGHTPOSKEYS = 73;
inline constexpr uint8_t CDLIGHTENABLED = 74;
inline constexpr uint8_t CDLIGHTPOS = 75;
inline constexpr uint8_t CDLIGHTAMBIENT = 76;
inline constexpr uint8_t CDLIGHTDIFFUSE = 77;
inline constexpr uint8_t CDLIGHTSPECULAR = 78;
inline constexpr uint8_t CDLIGHTPOSITIONS = 79;
// Editing state, read but never written
inline constexpr uint8_t CDOBJECTSELECTED = 80;
inline constexpr uint8_t CDOBJECTPICKED = 81;
// Later additions
inline constexpr uint8_t CDMATERIALDEPTHTESTMODE = 82;
inline constexpr uint8_t CDOBJECTLOD = 83;
inline constexpr uint8_t CDSCENEDRAWDISTANCE = 84;

}  // namespace loom_format
