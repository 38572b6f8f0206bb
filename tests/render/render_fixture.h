// GL test fixture of the renderer and interface tests: the runtime and a
// window started in this process like the program does, small scenes built in
// memory, texture files written through the image loader, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "3dloom/_3dl_format.h"
#include "gl/gl.h"

namespace render_test {

using namespace loom_format;

// Starts the runtime, the window (640 x 480) and GL once per process. Skips
// the calling test when there is no display.
bool start_gl();
// The GL state the program sets after opening its window, plus everything an
// earlier test may have changed put back to GL's defaults.
void reset_gl_state();
int window_width();
int window_height();

struct Rgb {
  float r, g, b;
};
// Colour of one pixel of the back buffer (window coordinates, origin bottom left).
Rgb pixel(int x, int y);
// Pixel at a point of the world seen by the standard test camera.
Rgb pixel_at_world(float x, float y, float z);
// Window position of a world point seen by the standard test camera.
void world_to_window(float x, float y, float z, int& wx, int& wy);
::testing::AssertionResult near_rgb(const Rgb& got, const Rgb& want, float tolerance = 0.03f);

// A folder of this test process for texture and interface files.
std::string work_dir();
// Writes a PNG through the image loader: PIXELS holds rows bottom row first,
// BPP / 8 bytes per pixel (the order the texture upload takes them).
std::string write_image(const std::string& name, int width, int height, int bpp,
                        const std::vector<uint8_t>& pixels);
// A WIDTH x HEIGHT image of one colour.
std::string solid_image(const std::string& name, uint8_t r, uint8_t g, uint8_t b, int width = 4,
                        int height = 4);

// Scenes in memory, arrays from MEM_GET so _3DL_FREE and _3DL_SAVE take them.
// The standard camera stands at (0, -10, 0) looking at the origin, field of
// view 90 degrees, near 1, far 100: the plane y = 0 shows x in [-13.3, 13.3]
// and z in [-10, 10]. Materials start unlit, untextured, colour white.
_3DL_SCENE new_scene(const char* name, int32_t materials, int32_t objects);
// Object INDEX becomes a quad in the plane Y facing the camera, centred on
// (X, Y, Z) with half sizes HX (along x) and HZ (along z), as a triangle list
// with texture coordinates 0..1 and normals towards the camera.
void make_quad(_3DL_SCENE& scene, int32_t index, float x, float y, float z, float hx, float hz,
               int32_t material, int32_t pass = 0);
// Recomputes MAXPASS after the objects are set.
void finish(_3DL_SCENE& scene);
// Releases a scene made here (arrays and particle pool).
void release(_3DL_SCENE& scene);
// Sets a colour on a material (ambient = unlit colour).
void set_colour(_3DL_MATERIAL& m, float r, float g, float b);

// One run of the probe's render scenarios in a staged copy of the program folder, with FILES
// (path relative to the folder -> contents) written into it first.
struct ProbeResult {
  int status = -1;
  std::string out, err, log;
};
ProbeResult run_probe(const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& files = {});

// Base class of GL tests: skips without a display, resets GL state.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace render_test
