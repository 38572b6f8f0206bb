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
#include "kivutils/logger.h"
#include "main/includes/data.h"
#include "main/includes/misc.h"
#include "main/includes/textures.h"
#include "main/includes/vars.h"
#include "main/includes/warmup.h"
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

// The timeline indexes objects and materials of some scenes by fixed numbers;
// a scene that holds fewer would be read past its end.
void check_scene_size(const loom_format::_3DL_SCENE& scene, const char* file, int32_t objects,
                      int32_t materials) {
  if (scene.OBJECTS >= objects && scene.MATERIALS >= materials) return;
  std::string needs = kivutils::int_to_str(objects) + " objects";
  if (materials > 0) needs += " and " + kivutils::int_to_str(materials) + " materials";
  kivutils::MSGBOX(std::string(file) + ": the scene has " + kivutils::int_to_str(scene.OBJECTS) +
                   " objects and " + kivutils::int_to_str(scene.MATERIALS) +
                   " materials; the demo needs at least " + needs + ".");
}

// With sound off nothing is decoded, but the sync data still needs the
// soundtrack's length: a file without one is blamed here, not later.
void load_soundtrack(const char* file) {
  kivsoundsystem::SSLOAD(file);
  if (kivsoundsystem::SSMUSICLENGTH(file) <= 0) kivutils::MSGBOX("Music not found. ");
}

void load_scene_textures(loom_format::_3DL_SCENE& scene) {
  loom_io::_3DL_LOADTEXTURES(scene, TEXTURE_DIR);
}

// One step of the loading sequence: its progress label (none for the steps
// the bar does not count) and its work, which gets the label.
struct LoadStep {
  const char* label;
  void (*work)(const char* label);
};

const LoadStep LOAD_STEPS[] = {
    {"Data/demo21.ogg", [](const char* file) { load_soundtrack(file); }},
    {"Interfaces/korok.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE, file, TEXTURE_DIR); }},
    {"Interfaces/halottneni.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE1, file, TEXTURE_DIR); }},
    {"Interfaces/cim.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE2, file, TEXTURE_DIR); }},
    {"Interfaces/test2.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE3, file, TEXTURE_DIR); }},
    {"Interfaces/fadein.ife", [](const char* file) { ife_main::IFE_LOAD(FADEIN, file, TEXTURE_DIR); }},
    {"Interfaces/credits3.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE4, file, TEXTURE_DIR); }},
    {"Interfaces/ongyi.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE5, file, TEXTURE_DIR); }},
    {"Interfaces/greets.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE6, file, TEXTURE_DIR); }},
    {"Interfaces/vovege.ife", [](const char* file) { ife_main::IFE_LOAD(_2DSCENE7, file, TEXTURE_DIR); }},
    {"Interfaces/fadeout.ife", [](const char* file) { ife_main::IFE_LOAD(FADEOUT, file, TEXTURE_DIR); }},
    {"3DData/part1.3dl", [](const char* file) { loom_io::_3DL_LOAD(SCENE, file); }},
    {"3DData/part2.3dl",
     [](const char* file) {
       loom_io::_3DL_LOAD(SCENE1, file);
       check_scene_size(SCENE1, file, PART2_TURNING_OBJECTS, 0);
     }},
    {"3DData/part3.3dl", [](const char* file) { loom_io::_3DL_LOAD(SCENE2, file); }},
    {"3DData/ongyi1.3dl", [](const char* file) { loom_io::_3DL_LOAD(SCENE5, file); }},
    {"3DData/studio_test4.3dl",
     [](const char* file) {
       loom_io::_3DL_LOAD(SCENE4, file);
       check_scene_size(SCENE4, file, keyboard_objects_needed(), WHITE_KEY_DOWN + 1);
     }},
    {nullptr,
     [](const char*) {
       for (loom_format::_3DL_SCENE* scene : {&SCENE1, &SCENE2, &SCENE5, &SCENE4}) {
         loom::_3DL_GENPARTICLES(*scene, PARTICLES_PER_SCENE);
       }
     }},
    {"3DData/part1.3dl - Textures", [](const char*) { load_scene_textures(SCENE); }},
    {"3DData/part2.3dl - Textures", [](const char*) { load_scene_textures(SCENE1); }},
    {"3DData/part3.3dl - Textures", [](const char*) { load_scene_textures(SCENE2); }},
    {"3DData/ongyi1.3dl - Textures", [](const char*) { load_scene_textures(SCENE5); }},
    {"3DData/studio_test4.3dl - Textures", [](const char*) { load_scene_textures(SCENE4); }},
    {nullptr, [](const char*) { fill_mocapsize(); }},
    {"Data/built.mcd",
     [](const char* file) {
       mocap_io::MOCAP_LOAD(MOCAP, file);
       check_motion_capture(file);
     }},
    {"Textures/flare_rgb.tga", [](const char* file) { FLARE = txman::TXMAN_LOAD(file, 1); }},
    {"Data/zsizsa.dat", [](const char*) { LOADZSIZSA(); }},
    {"Data/demo21.msd", [](const char* file) { kivmusicsync::MSLOADSYNCDATA(file); }},
};

// Escape, a closed window, SIGINT or SIGTERM. The window's events are read
// when the progress bar is presented, once a step.
bool exit_requested() {
  return kivutils::exit_requested() || kivutils::WMKEYTABLE[kivutils::WMESCAPE] != 0;
}

}  // namespace

bool LOADDATA() {
  fill_gomb();
  loom::_3DL_INITFRAMEBUFFER();
  for (const LoadStep& step : LOAD_STEPS) {
    if (step.label != nullptr) PROG(step.label);
    step.work(step.label);
    if (exit_requested()) {
      logger::LOG("[main] loading stopped: the user asked to end.");
      return false;
    }
  }
  WARMUP();
  return true;
}

}  // namespace demo
