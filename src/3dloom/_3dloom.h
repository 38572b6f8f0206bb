// _3dloom — the scene engine's renderer: objects, whole scenes for a frame
// (camera on its spline tracks, eight lights, render passes with per-material
// blend, depth and alpha-test state), picking, the mirrored render, particles,
// flares and the frame-buffer texture, with the engine variables they share.
//
// Every operation runs on the thread that owns the GL context and leaves GL
// state behind exactly as documented per operation: later drawing (particles,
// overlays) relies on it. The scene render leaves the frame's camera in
// CAMPOSITION / CAMTARGET; the distance test, particles and flares read it.
#pragma once

#include <cstdint>
#include <string_view>

#include "3dloom/_3dl_format.h"

namespace loom {

using namespace loom_format;

// ---- Engine variables ----------------------------------------------------

extern _3DL_VECTOR CAMPOSITION;  // camera of the latest scene, pick or flare-map render
extern _3DL_VECTOR CAMTARGET;
extern float _3DL_GSCALE;        // uniform eye-space scale of the projection; 1.0
extern int32_t MOUSEX, MOUSEY;   // pick position in window pixels, MOUSEY from the top
extern float _3DL_AMBIENT_R, _3DL_AMBIENT_G, _3DL_AMBIENT_B;  // stored, never applied
extern float _3DL_MOVE_X, _3DL_MOVE_Y, _3DL_MOVE_Z;           // stored, never applied
extern int32_t _3DL_RENDERED_FACE;      // running count of triangles submitted
extern int32_t _3DL_RENDERED_OBJ;       // running count of objects submitted
extern int32_t _3DL_RENDERED_PARTICLE;  // running count of particle sprites drawn
extern int32_t _3DL_FLARE_INTERNAL;     // flare probe point size in pixels; 5
extern int32_t _3DL_FBSIZE;             // frame-buffer texture edge; 256 once created
extern int32_t _3DL_FRAME_BUFFER_TEXTURE;  // its GL name; 0 before

// State of the particle generator. It starts at 0 and is never seeded from
// the clock, so every run spawns the same particles.
extern uint32_t RANDSEED;

// ---- Objects ---------------------------------------------------------------

// Draws object INDEX at FRAME with its material (texture, wrap, tiling,
// colours, lighting, culling), plus the additive sphere-map pass when the
// material has one. Expects projection and camera set; leaves the model-view
// matrix selected.
void _3DL_RENDEROBJECT(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME);
// Draws the triangle edges of object INDEX as grey lines, unrotated.
void _3DL_RENDEROBJECTWIREFRAME(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME, float GREY);
void _3DL_IAMBIENT(float R, float G, float B);

// ---- Scenes, camera, control ------------------------------------------------

// Draws the scene at FRAME. A scene without both camera tracks is fatal.
void _3DL_RENDERSCENEANIM(_3DL_SCENE& SCENE, float FRAME);
// Number (index + 1) of the nearest object under (MOUSEX, MOUSEY); 0 if none.
int32_t _3DL_RENDERSCENEANIMPICK(_3DL_SCENE& SCENE, float FRAME);
// Draws the scene reflected by (SX, SY, SZ), the mirror object additively, then
// the scene itself.
void _3DL_RENDERSCENEANIM_MIRROR(_3DL_SCENE& SCENE, float FRAME, float SX, float SY, float SZ,
                                 float LEVEL, int32_t MIRROR);
// Put the whole camera transform into the projection matrix (left selected).
void _3DL_SCENESETCAMANIM(_3DL_SCENE& SCENE, float FRAME);
void _3DL_SCENESETCAM(_3DL_SCENE& SCENE, _3DL_VECTOR POSITION, _3DL_VECTOR TARGET);
void _3DL_ENABLE(_3DL_SCENE& SCENE, std::string_view NAME);
void _3DL_DISABLE(_3DL_SCENE& SCENE, std::string_view NAME);
// Index of the last object named NAME; 65535 when none is.
int32_t _3DL_INDEXBYNAME(const _3DL_SCENE& SCENE, std::string_view NAME);
void _3DL_AMBIENT(float R, float G, float B);
void _3DL_MOVE(float X, float Y, float Z);
// Clears colour (to black, alpha 0) and depth.
void _3DL_CLEAR();

// ---- Particles and flares ---------------------------------------------------

// A pool of COUNT free particles ("<scene> Particle info").
void _3DL_GENPARTICLES(_3DL_SCENE& SCENE, int32_t COUNT);
void _3DL_FREEPARTICLES(_3DL_SCENE& SCENE);
// Spawns, draws (additive camera-facing sprites) and advances one step.
void _3DL_RENDERPARTICLES(_3DL_SCENE& SCENE, float FRAME);
// Sets the camera, draws the flare probe points and black occluders and
// measures each flare's TEMPCOLOR. Hides flare objects for good.
void _3DL_FLAREMAP(_3DL_SCENE& SCENE, float FRAME);
void _3DL_RENDEROBJECTFLAREMAP(_3DL_SCENE& SCENE, int32_t INDEX, float FRAME);
// Draws every flare sprite over everything, tinted by its TEMPCOLOR.
void _3DL_RENDERFLARES(_3DL_SCENE& SCENE, float FRAME);

// ---- Sprite strips ----------------------------------------------------------

// Camera-facing sprites go to GL as one triangle strip from one client
// array rather than an immediate-mode strip each; for additive sprites the
// order does not change the picture. Sprites are joined by two repeated
// vertices, so each keeps its own two triangles in their order and the joins
// have no area.
struct SpriteVertex {
  float x, y, z, s, t, r, g, b;
};
inline constexpr int32_t SPRITE_VERTICES = 6;  // four corners, two to join the next

// Appends the sprite at P reaching SIZE along R and U to the COUNT vertices
// of STRIP; returns the new count.
int32_t append_sprite(SpriteVertex* strip, int32_t count, _3DL_VECTOR p, _3DL_VECTOR r, _3DL_VECTOR u, float size,
                      _3DL_RGB colour);
// Vertex, texture-coordinate and colour arrays on, pointing at STRIP; and off.
void sprite_arrays_on(const SpriteVertex* strip);
void sprite_arrays_off();

// ---- Frame-buffer texture ---------------------------------------------------

// Creates the 256 x 256 RGBA texture with linear filters.
void _3DL_INITFRAMEBUFFER();
// Copies the lower-left 256 x 256 pixels of the read buffer into it.
void _3DL_GETFRAMEBUFFER();

}  // namespace loom
