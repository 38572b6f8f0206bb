// backtrace_win32 — the Windows road into the run-time error report.
//
// Processor faults arrive as structured exceptions; the ones no handler took
// reach the unhandled-exception filter, which takes the same steps as the
// POSIX signal handler: begin_fault_report, capture_frames from the frame
// pointer at the fault (a walk kept inside the thread's stack),
// write_fault_log, end_off_the_main_thread. It then leaves exception dispatch
// for good by resuming the faulting thread in run_report on a stack of its
// own (the faulting one may be used up), where the message box and the
// orderly shutdown run like ordinary code.
//
// abort() in the C run-time raises SIGABRT and, when the handler returns,
// ends with status 3; the handler runs in ordinary context on the aborting
// thread and takes MYERRORPROC like an uncaught exception.
//
// The watchdog is a thread that waits on an event and ends the program at
// once when the wait times out. Event and thread are made at install time:
// creating them inside the filter allocates and takes the loader lock, which
// a fault inside HeapAlloc or a DllMain may hold; arming only stores the time
// and sets the event.
#include <windows.h>

#include <csignal>
#include <cstdint>

#include "kivutils/backtrace.h"
#include "kivutils/misc.h"

namespace kivutils {
namespace {

struct ExceptionError {
  DWORD code;
  int32_t error;
};

// Exceptions the run-time support maps to run-time errors; any other code
// is reported as an access violation.
constexpr ExceptionError kExceptionErrors[] = {
    {EXCEPTION_INT_DIVIDE_BY_ZERO, RTE_DIVISION_BY_ZERO},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, RTE_DIVISION_BY_ZERO},
    {EXCEPTION_INT_OVERFLOW, RTE_ARITHMETIC_OVERFLOW},
    {EXCEPTION_FLT_OVERFLOW, RTE_ARITHMETIC_OVERFLOW},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, RTE_RANGE_CHECK},
    {EXCEPTION_PRIV_INSTRUCTION, RTE_PRIVILEGED_INSTRUCTION},
    {EXCEPTION_ILLEGAL_INSTRUCTION, RTE_PRIVILEGED_INSTRUCTION},
    {EXCEPTION_ACCESS_VIOLATION, RTE_ACCESS_VIOLATION},
};

int32_t exception_error(DWORD code) {
  for (const ExceptionError& entry : kExceptionErrors) {
    if (entry.code == code) return entry.error;
  }
  return RTE_ACCESS_VIOLATION;
}

DWORD main_thread_id = 0;
alignas(16) char report_stack[1024 * 1024];

[[noreturn]] void run_report() { finish_fault_report(); }

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
  if (!begin_fault_report()) end_fault_at_once();
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  CONTEXT& context = *pointers->ContextRecord;
#if defined(__i386__) || defined(_M_IX86)
  void* frame = reinterpret_cast<void*>(context.Ebp);
#else
  void* frame = reinterpret_cast<void*>(context.Rbp);
#endif
  void* frames[BACKTRACE_MAX_FRAMES];
  const int count = capture_frames(frames, BACKTRACE_MAX_FRAMES, frame);
  write_fault_log(exception_error(record.ExceptionCode), record.ExceptionAddress, frames, count);
  end_off_the_main_thread();
  // Resume in run_report on the report stack, as if called there.
  auto top = reinterpret_cast<uintptr_t>(report_stack + sizeof report_stack) & ~uintptr_t{15};
  top -= sizeof(void*);  // room for the return address run_report never uses
#if defined(__i386__) || defined(_M_IX86)
  context.Esp = static_cast<DWORD>(top);
  context.Ebp = 0;
  context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&run_report));
#else
  context.Rsp = top;
  context.Rbp = 0;
  context.Rip = reinterpret_cast<uintptr_t>(&run_report);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

HANDLE watchdog_event = nullptr;
volatile LONG watchdog_seconds = 0;

// Idle (an endless wait) until armed; every SetEvent starts the wait again
// with the time stored just before it.
DWORD WINAPI watchdog_thread(LPVOID) {
  for (;;) {
    const LONG seconds = watchdog_seconds;
    const DWORD wait = seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : INFINITE;
    if (WaitForSingleObject(watchdog_event, wait) == WAIT_TIMEOUT) end_fault_at_once();
  }
}

void start_watchdog() {
  if (watchdog_event != nullptr) return;
  watchdog_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (watchdog_event == nullptr) return;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, watchdog_thread, nullptr, 0, nullptr);
  if (thread != nullptr) {
    CloseHandle(thread);
  } else {
    CloseHandle(watchdog_event);
    watchdog_event = nullptr;
  }
}

// The thread information block of the running thread. On x86 read through
// its Self field by hand: GCC 12 takes the segment read in NtCurrentTeb for
// a read of an empty array at address 0 and warns.
const NT_TIB* current_tib() {
#if defined(__i386__)
  const NT_TIB* tib;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
#else
  return reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
#endif
}

void on_abort(int) {
  // The C run-time put the default action back before calling us; an abort
  // during the report then comes here again and ends at once.
  std::signal(SIGABRT, on_abort);
  MYERRORPROC(RTE_ASSERTION_FAILED, __builtin_return_address(0), __builtin_frame_address(0));
}

}  // namespace

void install_fault_handlers() {
  main_thread_id = GetCurrentThreadId();
  start_watchdog();
  SetUnhandledExceptionFilter(on_unhandled_exception);
  std::signal(SIGABRT, on_abort);
}

void arm_fault_watchdog(unsigned seconds) {
  InterlockedExchange(&watchdog_seconds, static_cast<LONG>(seconds));
  // Wakes the watchdog to start waiting again with the new time.
  if (watchdog_event != nullptr) SetEvent(watchdog_event);
}

bool on_main_thread() { return GetCurrentThreadId() == main_thread_id; }

// Inside the current thread's stack as its thread information block gives it
// (the filter and the report roads walk their own thread's stack), aligned,
// with both words below the stack's top.
bool frame_in_stack(const void* FRAME) {
  const NT_TIB* tib = current_tib();
  const auto low = reinterpret_cast<uintptr_t>(tib->StackLimit);
  const auto high = reinterpret_cast<uintptr_t>(tib->StackBase);
  const auto at = reinterpret_cast<uintptr_t>(FRAME);
  return at % alignof(void*) == 0 && at >= low && at < high && high - at >= 2 * sizeof(void*);
}

}  // namespace kivutils
