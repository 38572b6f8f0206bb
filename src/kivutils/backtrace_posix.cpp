// backtrace_posix — the POSIX road into the run-time error report.
//
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT reach one handler on an
// alternate stack (a stack overflow still gets there). The handler only does
// what is safe inside a signal handler: the re-entry guard and the watchdog,
// the back-trace written with plain writes. Then it leaves signal context by
// switching to a context prepared at start-up, on a stack of its own, where
// the message box and the orderly shutdown run like ordinary code.
//
// The watchdog is alarm() with a SIGALRM handler that ends the program at
// once: a shutdown stuck on a lock that the fault left held (inside malloc,
// say) ends with the message on stderr and the run-time error status.
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "kivutils/backtrace.h"
#include "kivutils/misc.h"

namespace kivutils {
namespace {

int32_t signal_error_code(int signal_number, int code) {
  switch (signal_number) {
    case SIGFPE:
      if (code == FPE_INTOVF) return RTE_ARITHMETIC_OVERFLOW;
      return RTE_DIVISION_BY_ZERO;
    case SIGILL: return RTE_PRIVILEGED_INSTRUCTION;
    case SIGABRT: return RTE_ASSERTION_FAILED;
    default: return RTE_ACCESS_VIOLATION;
  }
}

void* signal_pc(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
#else
  (void)uc;
  return nullptr;
#endif
}

alignas(16) char alternate_stack[64 * 1024];
// The report runs here: the faulting stack may be used up, and the shutdown
// (GL and OpenAL teardown, closing libraries) needs more than the handler's.
alignas(16) char report_stack[1024 * 1024];
ucontext_t report_context;

void run_report() { finish_fault_report(); }

void on_fault(int signal_number, siginfo_t* info, void* context) {
  if (!begin_fault_report()) end_fault_at_once();
  void* frames[BACKTRACE_MAX_FRAMES];
  const int count = capture_frames(frames, BACKTRACE_MAX_FRAMES, __builtin_frame_address(0));
  write_fault_log(signal_error_code(signal_number, info->si_code), signal_pc(context), frames, count);
  end_off_the_main_thread();
  // Leaves the handler for good; the signal mask becomes the one of start-up.
  setcontext(&report_context);
  end_fault_at_once();
}

void on_watchdog(int) { end_fault_at_once(); }

void prepare_report_context() {
  getcontext(&report_context);
  report_context.uc_stack.ss_sp = report_stack;
  report_context.uc_stack.ss_size = sizeof report_stack;
  report_context.uc_link = nullptr;
  makecontext(&report_context, run_report, 0);
}

}  // namespace

void install_fault_handlers() {
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  prepare_report_context();
  struct sigaction action{};
  action.sa_sigaction = on_fault;
  // SA_NODEFER: a fault inside the handler comes back to it and ends at once,
  // where a blocked signal would kill the process without a word.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(signal_number, &action, nullptr);
  }
  struct sigaction watchdog{};
  watchdog.sa_handler = on_watchdog;
  watchdog.sa_flags = SA_ONSTACK;
  sigemptyset(&watchdog.sa_mask);
  sigaction(SIGALRM, &watchdog, nullptr);
}

void arm_fault_watchdog(unsigned seconds) { alarm(seconds); }

// A plain system call: safe inside a signal handler.
bool on_main_thread() {
#ifdef SYS_gettid
  return syscall(SYS_gettid) == getpid();
#else
  return true;
#endif
}

// glibc's unwinder takes the back-trace; the frame-pointer walk (other C
// libraries) stops only at a null or falling frame, as it always has.
bool frame_in_stack(const void*) { return true; }

}  // namespace kivutils
