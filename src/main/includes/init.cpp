#include "main/includes/init.h"

#include "3dloom/_3dl_io.h"
#include "3dloom/_3dl_io_textures.h"
#include "3dloom/_3dloom.h"
#include "3dloom/txman.h"
#include "al/al.h"
#include "gl/gl.h"
#include "gl/glu.h"
#include "ife/ife_main.h"
#include "kivmusicsync/kivmusicsync.h"
#include "kivsoundsystem/kivsoundsystem.h"
#include "kivsoundsystem/vorbis.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "main/includes/data.h"
#include "main/includes/misc.h"
#include "main/includes/textures.h"
#include "main/includes/vars.h"
#include "mocap/mocap_io.h"

namespace demo {

void run_startup_hooks() {
  kivmem::startup();
  kivutils::startup();
  gl::startup();
  glu::startup();
  al::startup();
  vorbis::startup();
  kivsoundsystem::startup();
}

namespace {

void reset_state() {
  PART1FPS = PART2FPS = PART3FPS = PART4FPS = PART5FPS = PART6FPS = PART7FPS = PART8FPS = 0;
  PROGRESS = 0;
  RENDEREDFRAMES = 0;
  FRAME = 0;
  // Data files are opened read-only, so the demo runs from a read-only medium.
  kivutils::FILEMODE = 0;
}

void set_base_gl_state() {
  gl::GLCLEAR(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  kivutils::WMUPDATE();
  gl::GLCLEARCOLOR(0, 0, 0, 0);
  gl::GLCLEARDEPTH(1.0);
  gl::GLDEPTHFUNC(GL_LESS);
  gl::GLENABLE(GL_DEPTH_TEST);
  gl::GLENABLE(GL_NORMALIZE);
  gl::GLENABLE(GL_LIGHTING);
}

}  // namespace

void STARTUP() {
  reset_state();
  kivutils::SYSINIT();
  if (kivutils::WMINIT(WINDOW_TITLE) == 1) kivutils::SYSEXIT(1);
  kivutils::TXSETQUALITY(kivutils::WMGETQUALITY());
  kivutils::TXSETBYTEORDER(1);
  set_base_gl_state();
}

namespace {

constexpr const char* TEXTURE_DIR = "Textures";
constexpr int32_t PARTICLES_PER_SCENE = 5000;

void load_interface(ife_main::IFE_INTERFACE& overlay, const char* file) {
  PROG(file);
  ife_main::IFE_LOAD(overlay, file, TEXTURE_DIR);
}

void load_scene(loom_format::_3DL_SCENE& scene, const char* file) {
  PROG(file);
  loom_io::_3DL_LOAD(scene, file);
}

void load_scene_textures(loom_format::_3DL_SCENE& scene, const char* file) {
  PROG(std::string(file) + " - Textures");
  loom_io::_3DL_LOADTEXTURES(scene, TEXTURE_DIR);
}

// Part 7 draws 80 markers and reads up to frame 1003: a take that cannot hold
// them would be read past its end.
void check_motion_capture(const char* file) {
  if (MOCAP.NUMOFCONTROLS >= MOCAP_CONTROLS && MOCAP.NUMOFKEYS >= MOCAP_FRAMES_NEEDED) return;
  kivutils::MSGBOX(std::string(file) + ": the motion-capture take has " +
                   kivutils::int_to_str(MOCAP.NUMOFCONTROLS) + " controls and " +
                   kivutils::int_to_str(MOCAP.NUMOFKEYS) + " frames; the demo needs at least " +
                   kivutils::int_to_str(MOCAP_CONTROLS) + " controls and " +
                   kivutils::int_to_str(MOCAP_FRAMES_NEEDED) + " frames.");
}

}  // namespace

void LOADDATA() {
  fill_gomb();
  loom::_3DL_INITFRAMEBUFFER();
  PROG("Data/demo21.ogg");
  kivsoundsystem::SSLOAD("Data/demo21.ogg");
  load_interface(_2DSCENE, "Interfaces/korok.ife");
  load_interface(_2DSCENE1, "Interfaces/halottneni.ife");
  load_interface(_2DSCENE2, "Interfaces/cim.ife");
  load_interface(_2DSCENE3, "Interfaces/test2.ife");
  load_interface(FADEIN, "Interfaces/fadein.ife");
  load_interface(_2DSCENE4, "Interfaces/credits3.ife");
  load_interface(_2DSCENE5, "Interfaces/ongyi.ife");
  load_interface(_2DSCENE6, "Interfaces/greets.ife");
  load_interface(_2DSCENE7, "Interfaces/vovege.ife");
  load_interface(FADEOUT, "Interfaces/fadeout.ife");
  load_scene(SCENE, "3DData/part1.3dl");
  load_scene(SCENE1, "3DData/part2.3dl");
  load_scene(SCENE2, "3DData/part3.3dl");
  load_scene(SCENE5, "3DData/ongyi1.3dl");
  load_scene(SCENE4, "3DData/studio_test4.3dl");
  for (loom_format::_3DL_SCENE* scene : {&SCENE1, &SCENE2, &SCENE5, &SCENE4}) {
    loom::_3DL_GENPARTICLES(*scene, PARTICLES_PER_SCENE);
  }
  load_scene_textures(SCENE, "3DData/part1.3dl");
  load_scene_textures(SCENE1, "3DData/part2.3dl");
  load_scene_textures(SCENE2, "3DData/part3.3dl");
  load_scene_textures(SCENE5, "3DData/ongyi1.3dl");
  load_scene_textures(SCENE4, "3DData/studio_test4.3dl");
  fill_mocapsize();
  PROG("Data/built.mcd");
  mocap_io::MOCAP_LOAD(MOCAP, "Data/built.mcd");
  check_motion_capture("Data/built.mcd");
  PROG("Textures/flare_rgb.tga");
  FLARE = txman::TXMAN_LOAD("Textures/flare_rgb.tga", 1);
  PROG("Data/zsizsa.dat");
  LOADZSIZSA();
  PROG("Data/demo21.msd");
  kivmusicsync::MSLOADSYNCDATA("Data/demo21.msd");
}

}  // namespace demo
