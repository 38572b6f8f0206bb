// The Base module's entry points, the one list both sides of the boundary
// are made from: X(result, name, (parameters), VARIABLE, when).
// `name` is what the module exports, VARIABLE the program's function
// variable for it, `when` where the program binds it:
//   LOAD   with the module itself, before the log starts;
//   CLOCK  in start slot 10 ("[timer] ..."), through dlGetProc;
//   WM     never by the program: only handed to the window-manager module in
//          the BASE_TABLE (wm_api.h), which steps and sets the clock itself.
// Rows of one `when` are bound in list order.
#pragma once

#include <cstdint>

#define NIGHTJAR_BASE_ENTRY_POINTS(X)                                      \
  X(void*, dlOpen, (const char* name), DLOPEN, LOAD)                       \
  X(void*, dlGetProc, (void* handle, const char* name), DLGETPROC, LOAD)   \
  X(int32_t, dlClose, (void* handle), DLCLOSE, LOAD)                       \
  X(void, dbgInit, (const char* file, int32_t console), DBGINIT, LOAD)     \
  X(void, dbgLog, (const char* text), DBGLOG, LOAD)                        \
  X(int32_t, GetTime, (void), GETTIME, CLOCK)                              \
  X(void, SetAdjust, (int32_t step_us), SETADJUST, CLOCK)                  \
  X(void, ResetTimer, (void), RESETTIMER, CLOCK)                           \
  X(void, PauseTimer, (void), PAUSETIMER, CLOCK)                           \
  X(void, ShiftTimer, (int32_t us), SHIFTTIMER, CLOCK)                     \
  X(void, StepTimer, (void), STEPTIMER, WM)                                \
  X(void, SetStepRate, (int32_t steps_per_second), SETSTEPRATE, WM)        \
  X(void, SetResetTime, (int32_t ms), SETRESETTIME, WM)                    \
  X(int32_t, GetResetCount, (void), GETRESETCOUNT, WM)                     \
  X(void, SetLoop, (int32_t start_ms, int32_t end_ms), SETLOOP, WM)

namespace nightjar_base {

// Every Base entry point by its exported name, as the program hands them to
// the window-manager module (wmSetBase): a member the Base module lacks is
// NULL. Native-width pointers in list order, so both sides agree on it as
// long as they are built from this list.
struct BASE_TABLE {
#define NIGHTJAR_BASE_TABLE_MEMBER(result, name, params, VARIABLE, when) result(*name) params = nullptr;
  NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_TABLE_MEMBER)
#undef NIGHTJAR_BASE_TABLE_MEMBER
};

}  // namespace nightjar_base
