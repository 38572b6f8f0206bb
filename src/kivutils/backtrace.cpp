#include "kivutils/backtrace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

#if defined(__GLIBC__)
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#define NIGHTJAR_HAVE_EXECINFO 1
#endif
#ifndef _WIN32
#include <signal.h>
#include <ucontext.h>
#else
#include <windows.h>
#endif

namespace kivutils {

const std::string_view RUNTIME_ERROR_MESSAGE =
    "Runtime error found, please run this application with \"-v\" parameter, and send the "
    "\"debug.log\" file for the authors.\n\n"
    "Please read the *.nfo file(s) for the instructions.\n\n"
    "Thank you.";

namespace {

std::string hex_address(const void* address) {
  // Eight digits on a 32-bit build, sixteen on a 64-bit one.
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(address));
  return text;
}

// One line per code address: the address, and the routine and module where known.
std::string describe_address(void* address) {
  std::string line = "  $" + hex_address(address);
#ifdef NIGHTJAR_HAVE_EXECINFO
  Dl_info info;
  if (dladdr(address, &info) != 0) {
    if (info.dli_sname) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      line += "  ";
      line += status == 0 && demangled ? demangled : info.dli_sname;
      std::free(demangled);
      const auto offset = reinterpret_cast<uintptr_t>(address) -
                          reinterpret_cast<uintptr_t>(info.dli_saddr);
      char text[32];
      std::snprintf(text, sizeof text, "+0x%" PRIxPTR, offset);
      line += text;
    }
    if (info.dli_fname) line += std::string("  of ") + info.dli_fname;
  }
#endif
  return line;
}

void log_frames(void* frame) {
#ifdef NIGHTJAR_HAVE_EXECINFO
  // The C++ compiler does not keep a frame-pointer chain everywhere; the
  // platform's unwinder walks the stack instead.
  (void)frame;
  void* addresses[BACKTRACE_MAX_FRAMES];
  const int count = ::backtrace(addresses, BACKTRACE_MAX_FRAMES);
  for (int i = 0; i < count; ++i) {
    if (addresses[i]) logger::LOG(describe_address(addresses[i]));
  }
#else
  // Frames lie at strictly rising addresses; each holds the caller's frame
  // and the return address.
  auto** bp = static_cast<void**>(frame);
  void** prev = bp - 1;
  for (int i = 0; bp > prev && i < BACKTRACE_MAX_FRAMES; ++i) {
    void* caller = bp[1];
    if (caller) logger::LOG(describe_address(caller));
    prev = bp;
    bp = static_cast<void**>(bp[0]);
  }
#endif
}

#ifndef _WIN32
int32_t signal_error_code(int signal_number, int code) {
  switch (signal_number) {
    case SIGFPE:
      if (code == FPE_INTOVF) return RTE_ARITHMETIC_OVERFLOW;
      return RTE_DIVISION_BY_ZERO;
    case SIGILL: return RTE_PRIVILEGED_INSTRUCTION;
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

void on_fault(int signal_number, siginfo_t* info, void* context) {
  MYERRORPROC(signal_error_code(signal_number, info->si_code), signal_pc(context),
              __builtin_frame_address(0));
}

// A stack overflow still reaches the handler on its own stack.
alignas(16) char alternate_stack[64 * 1024];
#endif

}  // namespace

void MYERRORPROC(int32_t ERRNO, void* ADDRESS, void* FRAME) {
  if (logger::DVERB) {
    logger::LOG("--- [backtrace] ---");
    logger::LOG("runtime error " + int_to_str(ERRNO) + " at " + hex_address(ADDRESS));
    log_frames(FRAME);
    logger::LOG("--- [backtrace] ---");
  }
  end_with_message(RUNTIME_ERROR_MESSAGE, EXIT_CODE_RUNTIME_ERROR);
}

void install_error_handler() {
#ifndef _WIN32
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action{};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    sigaction(signal_number, &action, nullptr);
  }
#endif
}

}  // namespace kivutils
