// The browser calls one frame per animation frame (requestAnimationFrame):
// returning to it is what lets the page show the frame and take input.
#include <emscripten.h>

#include "main/loop_driver.h"

namespace demo {
namespace {

FrameStep g_step = nullptr;
RunEnd g_end = nullptr;

void browser_frame() {
  if (g_step()) return;
  emscripten_cancel_main_loop();
  g_end();
}

}  // namespace

void drive_frames(FrameStep step, RunEnd end) {
  g_step = step;
  g_end = end;
  // fps 0: the browser's own pace; simulate_infinite_loop 1: main() does not
  // go on (nor return) once the loop is set.
  emscripten_set_main_loop(browser_frame, 0, 1);
}

}  // namespace demo
