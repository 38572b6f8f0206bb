// WM: the window-manager module. Owns the window, the GL context, the key
// table, the exit request and message boxes.
//
// Depends on: SDL2 (video, events, message box), libGL.so.1 (opened with
// dlopen and handed out as the GL handle), libdl. Calls the Base module's
// StepTimer after each presented frame when the Base module is loaded
// globally (found with dlsym(RTLD_DEFAULT, "StepTimer")).
//
// Settings (see settings.h): "nightjar.cfg" in the directory above this
// module's own Modules/ folder (the program's directory), lines
// "key = value", "#" starts a comment, unknown keys and bad values are
// ignored. Environment variables override the file.
//   key         env                   default  range
//   width       NIGHTJAR_WIDTH        800      1..16384
//   height      NIGHTJAR_HEIGHT       600      1..16384
//   fullscreen  NIGHTJAR_FULLSCREEN   0        0..1 (switches display mode)
//   vsync       NIGHTJAR_VSYNC        1        0..1
//   quality     NIGHTJAR_QUALITY      0        0..2 (texture quality)
//   nosound     NIGHTJAR_NOSOUND      0        0..1
//   batch       NIGHTJAR_BATCH        0        0..1 (no message box)
//
// Entry points (32-bit results; 1 = failure where a status is returned):
//   wmPreInit()      reads the settings, installs the SIGINT/SIGTERM
//                    handlers, opens libGL.so.1; 1 when GL cannot be opened
//   wmInit(title)    window + GL 2.1 compatibility context (24-bit depth,
//                    16 as a fall-back; double buffered), vsync; 1 on failure
//                    with the reason on stderr. With a window already open it
//                    only sets the title. Calls wmPreInit when that has not
//                    run. The viewport is left as the context gives it.
//   wmDone()         closes window and context; 0 (also when none is open)
//   wmUnLoad()       wmDone, SDL_Quit, closes GL, restores signal handlers; 0
//   wmGetWidth/Height  settings, or the drawable size after wmInit
//   wmGetDepth       colour bits of the context, 32 or 24 (24 before wmInit)
//   wmGetFrequency   display refresh rate, 60 when unknown
//   wmGetMemorySize  MB of RAM
//   wmDirectRendering 1;  wmGetNoSound, wmGetFullscreen, wmGetQuality: settings
//   wmGetKeyTable    256 bytes indexed by Windows virtual-key codes, non-zero
//                    while pressed; valid for the whole run (see keys.h)
//   wmExitRequest    1 once the window was closed or SIGINT/SIGTERM came
//   wmSetTitle(text) 0, or 1 when no window is open
//   wmUpdate()       presents, handles events, then steps the Base clock
//                    (StepTimer) once per presented frame; 0, or 1 when no
//                    window is open (events are handled anyway, no step)
//   wmGetGLHandler   the dlopen handle of libGL.so.1, NULL before wmPreInit
//   MsgBox(text)     text + "\n" on stderr; with a display, CI unset and
//                    batch off also an SDL message box (error icon, title
//                    "nightjar") that returns when dismissed; 0
// A second SIGINT/SIGTERM after the first ends the process the default way,
// so a program stuck before it polls wmExitRequest can still be stopped.
#pragma once

#include <cstdint>

#define NIGHTJAR_WM_API extern "C" __attribute__((visibility("default")))

NIGHTJAR_WM_API int32_t wmPreInit(void);
NIGHTJAR_WM_API int32_t wmInit(const char* title);
NIGHTJAR_WM_API int32_t wmDone(void);
NIGHTJAR_WM_API int32_t wmUnLoad(void);
NIGHTJAR_WM_API int32_t wmGetWidth(void);
NIGHTJAR_WM_API int32_t wmGetHeight(void);
NIGHTJAR_WM_API int32_t wmGetDepth(void);
NIGHTJAR_WM_API int32_t wmGetFrequency(void);
NIGHTJAR_WM_API uint8_t* wmGetKeyTable(void);
NIGHTJAR_WM_API int32_t wmExitRequest(void);
NIGHTJAR_WM_API int32_t wmGetMemorySize(void);
NIGHTJAR_WM_API int32_t wmDirectRendering(void);
NIGHTJAR_WM_API int32_t wmSetTitle(const char* title);
NIGHTJAR_WM_API int32_t wmUpdate(void);
NIGHTJAR_WM_API void* wmGetGLHandler(void);
NIGHTJAR_WM_API int32_t wmGetNoSound(void);
NIGHTJAR_WM_API int32_t wmGetFullscreen(void);
NIGHTJAR_WM_API int32_t wmGetQuality(void);
NIGHTJAR_WM_API int32_t MsgBox(const char* text);
