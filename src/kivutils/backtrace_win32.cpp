// backtrace_win32 — the Windows road into the run-time error report.
//
// Processor faults reach the report through the unhandled-exception filter,
// which takes the same steps as the POSIX signal handler (begin_fault_report,
// capture_frames, write_fault_log, then finish_fault_report outside the
// filter, or end_fault_at_once). Until that filter is in place a fault ends
// the process the system's way, and the watchdog is not started.
#include "kivutils/backtrace.h"

namespace kivutils {

void install_fault_handlers() {}

void arm_fault_watchdog(unsigned) {}

}  // namespace kivutils
