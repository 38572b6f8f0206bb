// loop_driver — who calls the frames: the program's own loop on a desktop,
// the browser's animation callback on the web, where a loop that never
// returns would freeze the page. The frame itself is the same code for both.
#pragma once

namespace demo {

using FrameStep = bool (*)();     // draws one frame; false: the run ends
using RunEnd = void (*)();        // after the last frame; does not return

// Calls STEP for every frame until it returns false, then END.
void drive_frames(FrameStep step, RunEnd end);

}  // namespace demo
