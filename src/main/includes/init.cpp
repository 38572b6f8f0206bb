#include "main/includes/init.h"

#include "gl/gl.h"
#include "gl/glu.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "main/includes/vars.h"

namespace demo {

void run_startup_hooks() {
  kivmem::startup();
  kivutils::startup();
  gl::startup();
  glu::startup();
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

}  // namespace demo
