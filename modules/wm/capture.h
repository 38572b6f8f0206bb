// Deterministic capture of the WM module: with the setting capture_dir set,
// the run renders on a stepped clock and every presented frame of the
// timeline is written as a PNG, so screenshots and videos come out the same
// on any machine, however slowly it renders.
//
// Set-up (start, from wmPreInit): creates the folder, then through the Base
// module's entry points (as the program handed them over, wmSetBase) makes
// the clock advance exactly 1/capture_fps s per StepTimer and sets the time
// ResetTimer starts from. The program resets the clock twice after that: in
// its timer start-up and right before the music starts, so the frames
// presented after the second reset (Base's GetResetCount, counted from the
// set-up) are the timeline.
//
// Catch-up (capture_catchup = 1, the default, with capture_start > 0): the
// clock starts at 0 as in a capture from the start, and the timeline frames
// before capture_start are drawn but neither read back nor written. What the
// program carries from one frame to the next (particles alive, its random
// sequence) is then exactly what a capture from 0 has at those times, so a
// capture from T writes the very frames a capture from 0 writes from T on:
// frame i shows frame k0 + i of the grid from 0 (k0 = the first frame at or
// past T, demo time floor(k * 1000 / capture_fps) ms for frame k). Those
// frames are drawn with an empty scissor box, which skips the filling of
// pixels, the bulk of a software renderer's work; the scissor state is
// restored before the first frame that is written. With capture_catchup = 0
// the clock starts at capture_start and frame i shows capture_start +
// i * 1000 / capture_fps ms: quick, but particles born before the start are
// missing.
//
// Files in the folder (existing files of the same names are overwritten):
//   frame_NNNNNN.png    timeline frame NNNNNN (from 0); with capture_every n
//                       only the indices divisible by n
//   loading_NNNNNN.png  with capture_loading = 1: every frame presented
//                       before the timeline, numbered from 0
//   capture.txt         "key = value" lines: fps, every, start, end (ms or
//                       "none"), width, height, frames (timeline frames
//                       written), loading (loading frames written), catchup
//                       (0 or 1), first (demo time of frame_000000 in ms,
//                       with three decimals when it is not whole), and
//                       "error" when a frame could not be written. Rewritten
//                       when the window opens and after each timeline frame.
// PNGs are 8-bit RGB, top row first, read right before the swap from the
// buffer the program drew into (the back buffer; the front one of a
// single-buffered offscreen surface).
//
// capture_end: the first timeline frame whose clock reading is at or past
// it is not written, writing stops and the exit request is raised, so the
// program ends the way a closed window ends it. A frame that cannot be
// written stops the capture the same way, with the reason on stderr and in
// capture.txt.
//
// A capture that would write no frame (capture_start at or past the end of
// the timeline, capture_end not after it, or no frame of the fps grid
// between them) is refused before anything is loaded: no_frame_reason says
// why, and the program ends with the status of an unusable setting. A frame
// that cannot be written ends the run with the run-time error report, after
// the reason on stderr (failed()).
//
// Progress (capture_progress = n seconds, 0 = none; by default 10 when
// stderr is a terminal, else none): a line on stderr every n seconds of
// wall time (progress.h).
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

// Why a capture with these settings would write no frame; empty when it
// writes at least one or is not asked for.
std::string no_frame_reason(const wm_settings::Settings& settings);

// True once a frame could not be written.
bool failed();

// The window's drawable size, which every frame has; writes capture.txt.
void set_frame_size(int32_t width, int32_t height);

// True while the frame about to be presented is a catch-up frame: one that
// is never written, so showing it in its area is wasted work.
bool drawing_catch_up();

// Writes the frame in the buffer the program drew into when it is one to
// keep; call with the window's context current.
void before_present();

// After the clock stepped past a presented frame: sets up cheap drawing
// when the next frame is a catch-up frame (and ends it otherwise), and
// reports progress.
void after_step();

// Ends capture mode and gives the Base clock back its wall-clock mode and
// reset time 0.
void stop();

}  // namespace wm_capture
