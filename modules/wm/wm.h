// WM: the window-manager module. Owns the window, the GL context, the key
// table, the exit request and message boxes.
//
// (Start, loop_start and loop_end also set the Base module's SetResetTime
// and SetLoop when not capturing.)
//
// Depends on: SDL2 (video, events, message box; its offscreen driver needs
// libEGL for offscreen captures), libGL.so.1 (opened with
// dlopen and handed out as the GL handle), libdl, stb_image_write (compiled
// in). Calls the Base module's StepTimer after each presented frame when the
// program has handed over Base's entry points (wmSetBase); capture mode also
// needs Base's SetStepRate, SetResetTime, GetResetCount and GetTime from
// there, and the window's layout goes to the program's log through Base's
// dbgLog ("[wm] Window ...").
//
// Settings (see settings.h): "nightjar.cfg" in the directory above this
// module's own Modules/ folder (the program's directory), lines
// "key = value", "#" starts a comment, unknown keys and bad values are
// ignored. Environment variables override the file.
//   key         env                   default  range
//   width       NIGHTJAR_WIDTH        800      1..16384
//   height      NIGHTJAR_HEIGHT       600      1..16384
//   fullscreen  NIGHTJAR_FULLSCREEN   0        0..1: cover the desktop at its
//                                              own resolution (no mode
//                                              switch), cursor hidden
//   aspect      NIGHTJAR_ASPECT       keep     keep: the picture in the
//                                              largest centred 4:3 area,
//                                              black bars; stretch: the
//                                              whole window (screen.h)
//   render_scale NIGHTJAR_RENDER_SCALE 1       0.1..1: draw the picture at
//                                              this fraction of its shown
//                                              size, scaled up to show it
//   vsync       NIGHTJAR_VSYNC        1        0..1
//   quality     NIGHTJAR_QUALITY      0        0..2 (texture quality)
//   nosound     NIGHTJAR_NOSOUND      0        0..1
//   batch       NIGHTJAR_BATCH        0        0..1 (no message box)
//   capture_dir      NIGHTJAR_CAPTURE_DIR      ""    any text: a folder;
//                    not empty = capture mode (see capture.h); relative to
//                    the program's directory; made when missing
//   capture_fps      NIGHTJAR_CAPTURE_FPS      30    1..1000 frames a second
//   capture_start    NIGHTJAR_CAPTURE_START    0     0..2^31-1 ms: the reading
//                    at each ResetTimer, so the timeline starts there
//   capture_end      NIGHTJAR_CAPTURE_END      none  0..2^31-1 ms: the first
//                    frame at or past it ends the run (exit request)
//   capture_every    NIGHTJAR_CAPTURE_EVERY    1     1..1000000: write every
//                    n-th timeline frame
//   capture_loading  NIGHTJAR_CAPTURE_LOADING  0     0..1: also write the
//                    frames before the music start
//   capture_catchup  NIGHTJAR_CAPTURE_CATCHUP  1     0..1: run the timeline
//                    from 0, drawing cheaply and writing nothing, up to
//                    capture_start (capture.h)
//   capture_progress NIGHTJAR_CAPTURE_PROGRESS -1    0..86400 s between
//                    progress lines on stderr; -1: 10 on a terminal, else 0
//   start            NIGHTJAR_START            -1    0..2^31-1 ms: the clock's
//                    reset time, so the timeline and the music start there;
//                    -1: 0, or loop_start with a loop (playback.h)
//   loop_start       NIGHTJAR_LOOP_START       -1    0..2^31-1 ms  both set,
//   loop_end         NIGHTJAR_LOOP_END         -1    0..2^31-1 ms  start < end:
//                    the clock loops over the stretch (Base SetLoop)
//   av_offset        NIGHTJAR_AV_OFFSET        0     -10000..10000 ms the
//                    picture is shown later than the sound
//   av_sync          NIGHTJAR_AV_SYNC          1     0..1: the music player
//                    keeps the clock on what is heard
//   offscreen        NIGHTJAR_OFFSCREEN        -1    0..1; -1 (automatic):
//                    a capture renders offscreen when neither DISPLAY nor
//                    WAYLAND_DISPLAY is set; 1: a capture always renders
//                    offscreen; 0: never (SDL's "offscreen" driver, an EGL
//                    pbuffer, no display server needed)
// Text values are taken as they stand after trimming blanks ("#" still
// starts a comment in the file); an empty environment value clears the
// file's. In capture mode the Base clock advances exactly 1/capture_fps s
// per presented frame, sound is off and vsync is off. Offscreen, fullscreen
// is ignored and no message box is shown.
//
// Entry points (32-bit results; 1 = failure where a status is returned):
//   wmPreInit()      reads the settings, installs the SIGINT/SIGTERM
//                    handlers, opens libGL.so.1, sets up capture mode when
//                    asked; 1 when GL cannot be opened, or the capture
//                    folder cannot be made or the Base clock is not found
//                    (the reason on stderr)
//   wmInit(title)    window + GL 2.1 compatibility context (24-bit depth,
//                    16 as a fall-back; double buffered), vsync; 1 on failure
//                    with the reason on stderr; outside capture mode also 1
//                    without a display or with offscreen = 1 (a real-time
//                    run needs a window). With a window already open it
//                    only sets the title. Calls wmPreInit when that has not
//                    run. Sizes are the drawable's pixels (HiDPI); the
//                    viewport is set to the drawing size.
//   wmDone()         closes window and context; 0 (also when none is open)
//   wmUnLoad()       wmDone, ends capture mode (Base clock back to the wall
//                    clock, reset time 0), SDL_Quit, closes GL, restores
//                    signal handlers; 0
//   wmGetWidth/Height  the size the program draws at (screen.h): the
//                    picture area of the drawable times render_scale; before
//                    wmInit the same from the settings' window size
//   wmGetDepth       colour bits of the context, 32 or 24 (24 before wmInit)
//   wmGetFrequency   display refresh rate, 60 when unknown
//   wmGetMemorySize  MB of RAM
//   wmDirectRendering 1;  wmGetFullscreen, wmGetQuality: settings
//   wmGetNoSound     1 with nosound = 1 or in capture mode, else 0
//   wmGetKeyTable    256 bytes indexed by Windows virtual-key codes, non-zero
//                    while pressed; valid for the whole run (see keys.h)
//   wmExitRequest    1 once the window was closed, SIGINT/SIGTERM came or
//                    a capture reached its end time (or failed to write)
//   wmSetTitle(text) 0, or 1 when no window is open
//   wmUpdate()       shows the picture in its area when it was drawn at
//                    another size (screen.h; not for a capture's catch-up
//                    frames, which are never written); in capture mode then
//                    writes the whole frame, bars included, as a
//                    PNG (capture.h); presents, handles events (a resized window
//                    gets a new layout for the next frame), then steps
//                    the Base clock (StepTimer) once per presented frame (in
//                    capture mode then sets up the next frame's catch-up
//                    drawing and reports progress); 0,
//                    or 1 when no window is open (events are handled anyway,
//                    no step, no capture)
//   wmGetGLHandler   the dlopen handle of libGL.so.1, NULL before wmPreInit
//   wmGetStart       ms the timeline starts at (0 by default and in capture
//                    mode)
//   wmGetLoopStart, wmGetLoopEnd  the loop in ms, -1 without one
//   wmGetAVOffset, wmGetAVSync    the settings
//   wmGetSettingsError  "" or, for a capture that would write no frame,
//                    the reason (capture.h); capture mode is then not
//                    started and the program ends before it loads
//   wmCaptureFailed  1 once a capture frame could not be written (the
//                    reason is on stderr), else 0
//   wmSetBase(base) keeps a copy of the Base module's entry points (the
//                    BASE_TABLE of base_api.h; NULL forgets them); the
//                    program calls it before wmPreInit; 0
//   MsgBox(text)     text + "\n" on stderr; with a display, CI unset and
//                    batch off also an SDL message box (error icon, title
//                    "nightjar") that returns when dismissed; 0
// A second SIGINT/SIGTERM after the first ends the process the default way,
// so a program stuck before it polls wmExitRequest can still be stopped.
#pragma once

#include <cstdint>

#include "../module_export.h"
#include "wm_api.h"

#define NIGHTJAR_WM_API NIGHTJAR_EXPORT

#define NIGHTJAR_WM_EXPORT(result, name, params, VARIABLE) NIGHTJAR_WM_API result name params;
NIGHTJAR_WM_ENTRY_POINTS(NIGHTJAR_WM_EXPORT)
#undef NIGHTJAR_WM_EXPORT
