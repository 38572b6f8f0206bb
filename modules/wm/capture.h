// Deterministic capture of the WM module: with the setting capture_dir set,
// the run renders on a stepped clock and every presented frame of the
// timeline is written as a PNG, so screenshots and videos come out the same
// on any machine, however slowly it renders.
//
// Set-up (start, from wmPreInit): creates the folder, then through the Base
// module's entry points (found globally, as the program loads Base) makes
// the clock advance exactly 1/capture_fps s per StepTimer and makes
// ResetTimer start at capture_start ms. The program resets the clock twice
// after that: in its timer start-up and right before the music starts, so
// the frames presented after the second reset (Base's GetResetCount, counted
// from the set-up) are the timeline: frame i is shown at
// capture_start + i * 1000 / capture_fps ms.
//
// Files in the folder (existing files of the same names are overwritten):
//   frame_NNNNNN.png    timeline frame NNNNNN (from 0); with capture_every n
//                       only the indices divisible by n
//   loading_NNNNNN.png  with capture_loading = 1: every frame presented
//                       before the timeline, numbered from 0
//   capture.txt         "key = value" lines: fps, every, start, end (ms or
//                       "none"), width, height, frames (timeline frames
//                       written), loading (loading frames written), and
//                       "error" when a frame could not be written. Rewritten
//                       when the window opens and after each timeline frame.
// PNGs are 8-bit RGB, top row first, read from the back buffer right before
// the swap.
//
// capture_end: the first timeline frame whose clock reading is at or past
// it is not written, writing stops and the exit request is raised, so the
// program ends the way a closed window ends it. A frame that cannot be
// written stops the capture the same way, with the reason on stderr and in
// capture.txt.
#pragma once

#include <cstdint>
#include <string>

#include "settings.h"

namespace wm_capture {

// Starts capture mode when settings.capture_dir is not empty (a relative
// folder is taken from `program_dir`). False, with `error` set, when the
// folder cannot be made or the Base clock cannot be found; capture is off
// then. Ends any earlier capture first.
bool start(const wm_settings::Settings& settings, const std::string& program_dir, std::string& error);

bool active();

// The window's drawable size, which every frame has; writes capture.txt.
void set_frame_size(int32_t width, int32_t height);

// Writes the frame in the back buffer when it is one to keep. `gl_library`
// is the dlopen handle of the GL library whose context is current.
void before_present(void* gl_library);

// Ends capture mode and gives the Base clock back its wall-clock mode and
// reset time 0.
void stop();

}  // namespace wm_capture
