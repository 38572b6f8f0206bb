// base — binding of the Base module: the loader every other module and library
// is opened through, the log writer and the clock.
#pragma once

#include <cstdint>

#include "modules/base/base_api.h"

namespace kivutils {

// The program's variables of the LOAD and CLOCK rows of the Base list; the
// WM rows only pass through to the window-manager module (base_table).
#define NIGHTJAR_BASE_IN_PROGRAM_LOAD(...) __VA_ARGS__
#define NIGHTJAR_BASE_IN_PROGRAM_CLOCK(...) __VA_ARGS__
#define NIGHTJAR_BASE_IN_PROGRAM_WM(...)
#define NIGHTJAR_BASE_DECLARE(result, name, params, VARIABLE, when) \
  NIGHTJAR_BASE_IN_PROGRAM_##when(extern result(*VARIABLE) params;)
NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_DECLARE)
#undef NIGHTJAR_BASE_DECLARE

extern void* BASELIB;  // the platform handle of the Base module

// Opens "./Modules/Base.so", binds its entry points and starts the log.
// Without the module it prints "Error during Base lib initialization." and
// ends the process with status 1 (no exit procedure runs).
void BASEINIT();
// Exit slot 0: the Base module stays loaded until the process ends.
void SYSUNLOADBASE();

// The clock (GETTIME, SETADJUST, RESETTIMER, PAUSETIMER, SHIFTTIMER), bound
// from the Base module in start slot 10; SHIFTTIMER may stay null.
void SYSTIMERINIT();

// Binds `proc` to the entry point NAME of the library LIB through the Base
// module's loader; null when LIB lacks it.
template <class Proc>
void bind_entry_point(void* lib, Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(DLGETPROC(lib, name));
}

// Every Base entry point, looked up now, for the window-manager module.
nightjar_base::BASE_TABLE base_table();

}  // namespace kivutils
