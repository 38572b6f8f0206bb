/*
 * Runs frames in a plain loop until one declines, then ends.
 */
#include "main/loop_driver.h"

namespace demo {

void drive_frames(FrameStep step, RunEnd end) {
  while (step()) {
  }
  end();
}

}  // namespace demo
