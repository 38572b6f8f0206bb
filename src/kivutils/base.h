// base — binding of the Base module: the loader every other module and library
// is opened through, the log writer and the clock.
#pragma once

#include <cstdint>

namespace kivutils {

using DLOPEN_PROC = void* (*)(const char* name);
using DLGETPROC_PROC = void* (*)(void* handle, const char* name);
using DLCLOSE_PROC = int32_t (*)(void* handle);
using DBGINIT_PROC = void (*)(const char* file, int32_t console);
using DBGLOG_PROC = void (*)(const char* text);

extern void* BASELIB;  // the platform handle of the Base module
extern DLOPEN_PROC DLOPEN;
extern DLGETPROC_PROC DLGETPROC;
extern DLCLOSE_PROC DLCLOSE;
extern DBGINIT_PROC DBGINIT;
extern DBGLOG_PROC DBGLOG;

// Opens "./Modules/Base.so", binds its entry points and starts the log.
// Without the module it prints "Error during Base lib initialization." and
// ends the process with status 1 (no exit procedure runs).
void BASEINIT();
// Exit slot 0: the Base module stays loaded until the process ends.
void SYSUNLOADBASE();

// The clock, bound from the Base module in start slot 10.
using GETTIME_PROC = int32_t (*)();
using SETADJUST_PROC = void (*)(int32_t step_us);
using RESETTIMER_PROC = void (*)();
using PAUSETIMER_PROC = void (*)();

extern GETTIME_PROC GETTIME;          // ms since the last RESETTIMER
extern SETADJUST_PROC SETADJUST;      // 0: wall clock; n>0: stepped clock, n us a step
extern RESETTIMER_PROC RESETTIMER;    // restart the clock at 0
extern PAUSETIMER_PROC PAUSETIMER;    // toggles pause
// Moves the reading by n microseconds; bound when the Base module has it.
using SHIFTTIMER_PROC = void (*)(int32_t us);
extern SHIFTTIMER_PROC SHIFTTIMER;

void SYSTIMERINIT();

}  // namespace kivutils
