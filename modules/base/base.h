// Base module: the one module the program opens by path. It opens every
// other module and library by name, writes the log and keeps the clock.
//
// Provides (all extern "C", results 32-bit unless a pointer):
//   dlOpen(name)            -> library handle, NULL when it cannot be opened
//   dlGetProc(handle, name) -> entry point address, NULL when missing
//   dlClose(handle)         -> 0 ok, non-zero on failure (also for NULL)
//   dbgInit(file, console)  -> opens the log for append (no result)
//   dbgLog(text)            -> one line, flushed at once (no result)
//   GetTime()               -> whole ms since the last ResetTimer, >= 0
//                              (plus the reset time, see SetResetTime)
//   ResetTimer()            -> reading := reset time; counted (no result)
//   SetAdjust(step_us)      -> 0: wall clock; n > 0: stepped, n us a step
//   SetStepRate(n)          -> 0: wall clock; n > 0: stepped, exactly 1/n s
//                              a step (a capture at n frames per second);
//                              negative: ignored
//   SetResetTime(ms)        -> what the next ResetTimer sets the reading to
//                              (default 0; negative: ignored)
//   GetResetCount()         -> ResetTimer calls since the module was loaded
//   PauseTimer()            -> toggles pause (no result)
//   StepTimer()             -> one step of a stepped clock (no result); the
//                              WM module calls it after each presented frame
//   SetLoop(start, end)     -> readings at or past end ms fall back into
//                              start .. end (ms); end <= start: no loop
//   ShiftTimer(us)          -> moves the reading by us microseconds (no result)
//
// Depends on: libdl (dlopen/dlsym/dladdr), the C library, CLOCK_MONOTONIC;
// on Windows LoadLibrary/GetProcAddress and QueryPerformanceCounter.
//
// Name mapping of dlOpen (first match wins):
//   1. NIGHTJAR_LIBS="name=file;name=file": a listed name opens that file;
//      an empty file means "not available" and dlOpen returns NULL. Names
//      are compared exactly (case-sensitive), for every name including the
//      module names and library file names such as "libGLU.so.1".
//   2. "WM", "TL", "Vorbis" -> <directory of Base.so>/<name>.so
//   3. "z" -> "libz.so.1", "OpenAL32" -> "libopenal.so.1"
//   4. anything else is handed to dlopen unchanged.
// On Windows step 2 gives <directory of Base.dll>\<name>.dll, and step 3
// maps "z" and "OpenAL32" to zlib1.dll and OpenAL32.dll in that directory
// too: the package ships them beside the modules.
// Libraries are opened RTLD_NOW | RTLD_LOCAL: a library with unresolved
// symbols fails here, at load time, instead of crashing on first use, and
// no opened library leaks its symbols into the others. On Windows a file
// with a folder is opened with LOAD_WITH_ALTERED_SEARCH_PATH, so the DLLs
// it needs are found beside it; no error dialog is shown for a missing one.
//
// dlGetProc falls back, for names beginning with "gl" but not "glu", to the
// GL library's own glXGetProcAddressARB (looked up on the same handle, then
// globally), because extension entry points need not be exported symbols;
// on Windows to the library's wglGetProcAddress (which answers only while a
// context is current). Note that a GL dispatcher may hand out a stub for
// any "gl" name.
//
// Log: dbgInit opens the file for append (the program has created it
// empty); each dbgLog writes the text and a line end (CR LF on Windows, the
// file is opened in text mode) and flushes, so a crash right
// after loses nothing. Console flag 1 copies every line to stdout (flushed).
// Texts logged before dbgInit are dropped. A file that cannot be opened is
// reported once on stderr; console copies still work then. With
// NIGHTJAR_LOG_PROCS=1 every dlGetProc also logs "[base] dlGetProc: <name>"
// (for tests: the names a build binds, in order).
//
// Clock (see clock.h): wall-clock mode by default, a stepped mode for
// deterministic capture, and a pause toggle.
#pragma once

#include <cstdint>

#include "../module_export.h"
#include "base_api.h"

#define NIGHTJAR_BASE_API NIGHTJAR_EXPORT

#define NIGHTJAR_BASE_EXPORT(result, name, params, VARIABLE, when) NIGHTJAR_BASE_API result name params;
NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_EXPORT)
#undef NIGHTJAR_BASE_EXPORT
