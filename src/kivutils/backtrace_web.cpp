// backtrace_web — the run-time error report's platform side in a browser.
//
// A page has no processor signals: a fault in WebAssembly is a trap that
// ends the module, and the page (not the program) is told of it. Nothing
// can be handled here, and there is no second thread or watchdog.
#include "kivutils/backtrace.h"

namespace kivutils {

void install_fault_handlers() {}

void arm_fault_watchdog(unsigned) {}

bool on_main_thread() { return true; }

bool frame_in_stack(const void*) { return true; }

}  // namespace kivutils
