// runtime: the subsystem registry, tracked memory, the run-time error report,
// the GL binding and the clock (src/kivutils, src/gl).
#include <cstdio>
#include <exception>
#include <thread>

#include "gl/gl.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "probe.h"

namespace {

void first_start() { probe::say("start first"); }
void second_start() { probe::say("start second"); }
void failing_start() { kivutils::SYSEXIT(3); }
void never_start() { probe::say("start never"); }
void exit_low() { probe::say("exit low"); }
void exit_high() { probe::say("exit high"); }
void exit_mid() { probe::say("exit mid"); }

// Registers a small table of its own instead of the runtime's.
void registry_scenario(const std::string& variant) {
  for (auto& slot : kivutils::INITLIST) slot = kivutils::TEILISTENTRY{};
  for (auto& slot : kivutils::EXITLIST) slot = kivutils::TEILISTENTRY{};
  if (variant == "empty") {
    kivutils::SYSINIT();
    kivutils::SYSEXIT(256);
  }
  kivutils::REGISTERINITPROC("second", 7, second_start);
  kivutils::REGISTERINITPROC("first", 2, first_start);
  kivutils::REGISTEREXITPROC("low", 0, exit_low);
  kivutils::REGISTEREXITPROC("high", 30, exit_high);
  kivutils::REGISTEREXITPROC("mid", 12, exit_mid);
  if (variant == "long") {
    kivutils::REGISTERINITPROC("a name that is forty characters long ....", 3, never_start);
    kivutils::REMOVEINITPROC("a name that is forty characters long ????");
  }
  if (variant == "remove") {
    kivutils::REMOVEEXITPROC("mid");
    kivutils::REMOVEEXITPROC("mid");
    kivutils::REMOVEINITPROC("nothing");
  }
  if (variant == "fail") {
    kivutils::REGISTERINITPROC("failing", 4, failing_start);
    kivutils::REGISTERINITPROC("never", 9, never_start);
  }
  kivutils::SYSINIT();
  kivutils::SYSEXIT(1);
}

void memory_scenario(const std::string& variant) {
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  kivmem::MEM_GET(a, 100, "first block");
  if (variant == "only-twice") {
    void* copy = a;
    kivmem::MEM_FREE(a);
    kivmem::MEM_FREE(copy);
  }
  kivmem::MEM_GET(b, 200, "second block");
  kivmem::MEM_GET(c, 300, "third block");
  if (variant == "middle") {
    kivmem::MEM_FREE(b);
    kivmem::MEM_INFO("memdebug.txt");
    kivutils::SYSEXIT(0);
  }
  if (variant == "twice") {
    void* copy = b;
    kivmem::MEM_FREE(b);
    kivmem::MEM_FREE(copy);
  }
  if (variant == "null") {
    void* none = nullptr;
    kivmem::MEM_FREE(none);
  }
  if (variant == "huge") {
    void* huge = nullptr;
    kivmem::MEM_GET(huge, -1, "impossible block");
  }
  kivutils::SYSEXIT(0);
}

// Both operands are read at run time, so the division really happens.
int divide(int a, int b) {
  volatile int dividend = a;
  volatile int divisor = b;
  return dividend / divisor;
}

}  // namespace

namespace probe {

bool runtime_scenario(const Args& args) {
  const std::string scenario = args[0];
  if (scenario == "registry") registry_scenario(args[1]);
  if (scenario == "memory") memory_scenario(args[1]);
  if (scenario == "start") {
    kivutils::SYSINIT();
    kivutils::SYSEXIT(0);
  }
  if (scenario == "io-error") {
    kivutils::RtFile f;
    kivutils::rt_reset(f, "Data/no such file.dat");
  }
  if (scenario == "segv") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (scenario == "fpe") std::printf("%d\n", divide(1, 0));
  if (scenario == "terminate-on-a-thread") std::thread([] { std::terminate(); }).join();
  if (scenario == "gl-without-gl") {
    // A library that is not GL at all lacks every entry point.
    gl::INITGLFROMLIBRARY("libz.so.1");
    gl::check_used_entry_points();
  }
  if (scenario == "clock") {
    kivutils::SYSTIMERINIT();
    const int32_t first = kivutils::GETTIME();
    std::printf("%d\n", first);
    kivutils::SYSEXIT(0);
  }
  return false;
}

}  // namespace probe
