// The window-manager module's entry points, the one list both sides of the
// boundary are made from: X(result, name, (parameters), VARIABLE).
// `name` is what the module exports, VARIABLE the program's function
// variable for it. The program binds them in list order; a missing one
// stays null (the program checks the ones it cannot do without).
#pragma once

#include <cstdint>

#include "../base/base_api.h"

#define NIGHTJAR_WM_ENTRY_POINTS(X)                                              \
  X(int32_t, wmPreInit, (void), WMPREINIT)                                       \
  X(int32_t, wmInit, (const char* title), WMINIT)                                \
  X(int32_t, wmDone, (void), WMDONE)                                             \
  X(int32_t, wmUnLoad, (void), WMUNLOAD)                                         \
  X(int32_t, wmGetWidth, (void), WMGETWIDTH)                                     \
  X(int32_t, wmGetHeight, (void), WMGETHEIGHT)                                   \
  X(int32_t, wmGetDepth, (void), WMGETDEPTH)                                     \
  X(int32_t, wmGetFrequency, (void), WMGETFREQUENCY)                             \
  X(uint8_t*, wmGetKeyTable, (void), WMGETKEYTABLE)                              \
  X(int32_t, wmExitRequest, (void), WMEXITREQUEST)                               \
  X(int32_t, wmGetMemorySize, (void), WMGETMEMORYSIZE)                           \
  X(int32_t, wmDirectRendering, (void), WMDIRECTRENDERING)                       \
  X(int32_t, wmSetTitle, (const char* title), WMSETTITLE_)                       \
  X(int32_t, wmUpdate, (void), WMUPDATE)                                         \
  X(void*, wmGetGLHandler, (void), WMGETGLHANDLER)                               \
  X(int32_t, wmGetNoSound, (void), WMGETNOSOUND)                                 \
  X(int32_t, wmGetFullscreen, (void), WMGETFULLSCREEN)                           \
  X(int32_t, wmGetQuality, (void), WMGETQUALITY)                                 \
  X(int32_t, MsgBox, (const char* text), MSGBOX_)                                \
  X(int32_t, wmGetStart, (void), WMGETSTART)                                     \
  X(int32_t, wmGetLoopStart, (void), WMGETLOOPSTART)                             \
  X(int32_t, wmGetLoopEnd, (void), WMGETLOOPEND)                                 \
  X(int32_t, wmGetAVOffset, (void), WMGETAVOFFSET)                               \
  X(int32_t, wmGetAVSync, (void), WMGETAVSYNC)                                   \
  X(const char*, wmGetSettingsError, (void), WMGETSETTINGSERROR)                 \
  X(int32_t, wmCaptureFailed, (void), WMCAPTUREFAILED)                           \
  X(int32_t, wmSetBase, (const nightjar_base::BASE_TABLE* base), WMSETBASE)
