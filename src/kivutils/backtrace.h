// backtrace — the run-time error report.
//
// Every run-time error (a failed file operation, an invalid memory access, a
// division by zero, an illegal instruction) ends in MYERRORPROC: with logging
// on it writes the error number, the address and a back-trace to the log, then
// shows the fixed message and ends through the registry's orderly shutdown.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivutils {

// The fixed 181-character message.
extern const std::string_view RUNTIME_ERROR_MESSAGE;

inline constexpr int BACKTRACE_MAX_FRAMES = 65;

[[noreturn]] void MYERRORPROC(int32_t ERRNO, void* ADDRESS, void* FRAME);

// Routes SIGSEGV, SIGBUS, SIGFPE and SIGILL (or the platform's equivalent) to
// MYERRORPROC. Installed first by the kivutils start-up hook.
void install_error_handler();

}  // namespace kivutils
