#include "kivutils/base.h"

#include <cstdio>
#include <cstdlib>

#include "kivutils/logger.h"
#include "kivutils/gui_start.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kivutils {

void* BASELIB = nullptr;
DLOPEN_PROC DLOPEN = nullptr;
DLGETPROC_PROC DLGETPROC = nullptr;
DLCLOSE_PROC DLCLOSE = nullptr;
DBGINIT_PROC DBGINIT = nullptr;
DBGLOG_PROC DBGLOG = nullptr;

GETTIME_PROC GETTIME = nullptr;
SETADJUST_PROC SETADJUST = nullptr;
RESETTIMER_PROC RESETTIMER = nullptr;
PAUSETIMER_PROC PAUSETIMER = nullptr;
SHIFTTIMER_PROC SHIFTTIMER = nullptr;

namespace {

#ifdef _WIN32
void* open_base_module() { return reinterpret_cast<void*>(LoadLibraryA("Modules\\Base.dll")); }
void* base_symbol(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(BASELIB), name));
}
[[noreturn]] void base_missing() {
  start_failure_box("Modules/Base.dll not found ...", "error...");
  std::exit(1);
}
#else
// 257: lazy binding, global symbols (the other modules may look into Base).
constexpr int BASE_OPEN_FLAGS = RTLD_LAZY | RTLD_GLOBAL;
void* open_base_module() { return dlopen("./Modules/Base.so", BASE_OPEN_FLAGS); }
void* base_symbol(const char* name) { return dlsym(BASELIB, name); }
[[noreturn]] void base_missing() {
  std::fputs("Error during Base lib initialization.\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}
#endif

template <class Proc>
void bind_base(Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(base_symbol(name));
}

}  // namespace

void BASEINIT() {
  BASELIB = open_base_module();
  if (!BASELIB) base_missing();
  bind_base(DLOPEN, "dlOpen");
  bind_base(DLGETPROC, "dlGetProc");
  bind_base(DLCLOSE, "dlClose");
  bind_base(DBGINIT, "dbgInit");
  bind_base(DBGLOG, "dbgLog");
  logger::LOGINIT();
}

void SYSUNLOADBASE() {}

void SYSTIMERINIT() {
  logger::LOG("[timer] loading functions...");
  GETTIME = reinterpret_cast<GETTIME_PROC>(DLGETPROC(BASELIB, "GetTime"));
  SETADJUST = reinterpret_cast<SETADJUST_PROC>(DLGETPROC(BASELIB, "SetAdjust"));
  RESETTIMER = reinterpret_cast<RESETTIMER_PROC>(DLGETPROC(BASELIB, "ResetTimer"));
  PAUSETIMER = reinterpret_cast<PAUSETIMER_PROC>(DLGETPROC(BASELIB, "PauseTimer"));
  SHIFTTIMER = reinterpret_cast<SHIFTTIMER_PROC>(DLGETPROC(BASELIB, "ShiftTimer"));
  RESETTIMER();
  logger::LOG("[timer] done.");
}

}  // namespace kivutils
