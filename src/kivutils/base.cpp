#include "kivutils/base.h"

#include <cstdio>
#include <cstdlib>

#include "kivutils/logger.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kivutils {

void* BASELIB = nullptr;

#define NIGHTJAR_BASE_DEFINE(result, name, params, VARIABLE, when) \
  NIGHTJAR_BASE_IN_PROGRAM_##when(result(*VARIABLE) params = nullptr;)
NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_DEFINE)
#undef NIGHTJAR_BASE_DEFINE

namespace {

#ifdef _WIN32
void* open_base_module() { return reinterpret_cast<void*>(LoadLibraryA("Modules\\Base.dll")); }
void* base_symbol(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(BASELIB), name));
}
// Without the Base module nobody has read the window-manager settings yet:
// batch mode is known only from the environment here (CI set, or
// NIGHTJAR_BATCH=1), and then no box waits for a person.
bool batch_from_environment() {
  const char* batch = std::getenv("NIGHTJAR_BATCH");
  return std::getenv("CI") != nullptr || (batch != nullptr && std::atoi(batch) == 1);
}
[[noreturn]] void base_missing() {
  const char* text = "Modules/Base.dll not found ...";
  if (batch_from_environment()) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  } else {
    MessageBoxA(nullptr, text, "error...", 16);
  }
  std::exit(1);
}
#else
// 257: lazy binding, global symbols.
constexpr int BASE_OPEN_FLAGS = RTLD_LAZY | RTLD_GLOBAL;
void* open_base_module() { return dlopen("./Modules/Base.so", BASE_OPEN_FLAGS); }
void* base_symbol(const char* name) { return dlsym(BASELIB, name); }
[[noreturn]] void base_missing() {
  std::fputs("Error during Base lib initialization.\n", stdout);
  std::fflush(stdout);
  std::exit(1);
}
#endif

void* clock_symbol(const char* name) { return DLGETPROC(BASELIB, name); }

enum class BindWhen { LOAD, CLOCK, WM };

// Binds the program's variables of the rows bound at `when`, in list order.
void bind_base(BindWhen when, void* (*lookup)(const char* name)) {
#define NIGHTJAR_BASE_BIND(result, name, params, VARIABLE, row_when)       \
  NIGHTJAR_BASE_IN_PROGRAM_##row_when(if (BindWhen::row_when == when) {   \
    VARIABLE = reinterpret_cast<result(*) params>(lookup(#name));          \
  })
  NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_BIND)
#undef NIGHTJAR_BASE_BIND
}

}  // namespace

void BASEINIT() {
  BASELIB = open_base_module();
  if (!BASELIB) base_missing();
  bind_base(BindWhen::LOAD, base_symbol);
  logger::LOGINIT();
}

void SYSUNLOADBASE() {}

void SYSTIMERINIT() {
  logger::LOG("[timer] loading functions...");
  bind_base(BindWhen::CLOCK, clock_symbol);
  RESETTIMER();
  logger::LOG("[timer] done.");
}

// Straight from the module, not through dlGetProc: the hand-over adds no
// line to the log's look-up trace.
nightjar_base::BASE_TABLE base_table() {
  nightjar_base::BASE_TABLE table;
#define NIGHTJAR_BASE_TABLE_BIND(result, name, params, VARIABLE, when) \
  table.name = reinterpret_cast<result(*) params>(base_symbol(#name));
  NIGHTJAR_BASE_ENTRY_POINTS(NIGHTJAR_BASE_TABLE_BIND)
#undef NIGHTJAR_BASE_TABLE_BIND
  return table;
}

}  // namespace kivutils
