#include "main/includes/textures.h"

#include "gl/gl.h"
#include "kivutils/kivmem.h"
#include "kivutils/misc.h"

namespace demo {

uint32_t ZSIZSA[ZSIZSA_FRAMES] = {};
uint32_t NOISE[NOISE_TEXTURES] = {};

namespace {

uint8_t* P = nullptr;  // staging buffer while loading

// A small linear congruential generator, never seeded from the clock, so the
// grain is the same on every run.
uint32_t noise_state = 1;

void upload_rgb(uint32_t& name, int side, const uint8_t* pixels) {
  gl::GLGENTEXTURES(1, &name);
  gl::GLENABLE(GL_TEXTURE_2D);
  gl::GLBINDTEXTURE(GL_TEXTURE_2D, name);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::GLTEXPARAMETERI(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::GLTEXIMAGE2D(GL_TEXTURE_2D, 0, 3, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void load_frames() {
  kivutils::RtFile file;
  kivutils::rt_reset(file, "Data/zsizsa.dat");
  kivmem::MEM_GET(P, ZSIZSA_FRAME_BYTES, "Zsizsa temp data");
  for (uint32_t& frame : ZSIZSA) {
    kivutils::rt_read(file, P, ZSIZSA_FRAME_BYTES);
    upload_rgb(frame, ZSIZSA_SIDE, P);
  }
  kivmem::MEM_FREE(P);
  kivutils::rt_close(file);
}

void generate_noise() {
  constexpr int bytes = NOISE_SIDE * NOISE_SIDE * 3;
  kivmem::MEM_GET(P, bytes, "Noise temp data");
  for (uint32_t& noise : NOISE) {
    for (int pixel = 0; pixel < NOISE_SIDE * NOISE_SIDE; ++pixel) {
      const auto level = static_cast<uint8_t>(next_noise_level());
      P[pixel * 3] = P[pixel * 3 + 1] = P[pixel * 3 + 2] = level;
    }
    upload_rgb(noise, NOISE_SIDE, P);
  }
  kivmem::MEM_FREE(P);
}

}  // namespace

void reset_noise_generator() { noise_state = 1; }

int32_t next_noise_level() {
  noise_state = noise_state * 1103515245u + 12345u;
  return static_cast<int32_t>((noise_state >> 16) % (NOISE_MAX_LEVEL + 1));
}

void LOADZSIZSA() {
  load_frames();
  generate_noise();
}

void UNLOADZSIZSA() {
  for (uint32_t& frame : ZSIZSA) gl::GLDELETETEXTURES(1, &frame);
  for (uint32_t& noise : NOISE) gl::GLDELETETEXTURES(1, &noise);
  gl::GLENABLE(GL_TEXTURE_2D);
}

}  // namespace demo
