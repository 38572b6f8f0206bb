// backtrace — the run-time error report.
//
// Every run-time error (a failed file operation, an invalid memory access, a
// division by zero, an illegal instruction, abort(), an uncaught exception)
// ends in MYERRORPROC: with logging on it writes the error number, the address
// and a back-trace to the log, then shows the fixed message and ends through
// the registry's orderly shutdown with EXIT_CODE_RUNTIME_ERROR.
//
// A processor fault arrives in a platform handler (a signal handler on POSIX,
// an unhandled-exception filter on Windows) where almost nothing is safe: the
// fault may have hit inside malloc with its lock held, or on a stack that is
// used up. The report is therefore split, and each platform file uses the same
// pieces in the same order:
//   1. begin_fault_report: guards against a second fault and arms the
//      watchdog (started idle at install time: the handler creates nothing);
//      a second fault or a stuck shutdown ends the program at once.
//   2. capture_frames and write_fault_log: the lines go to the log with plain
//      writes into fixed buffers, no allocation and no lock of ours; then
//      end_off_the_main_thread.
//   3. Leave the handler and call finish_fault_report in ordinary context (on
//      POSIX on a stack of its own): the message box and the shutdown.
// MYERRORPROC takes the same steps in ordinary context; so does abort() on
// Windows, whose C run-time calls the SIGABRT handler on the aborting thread.
// end_fault_at_once is the road when step 3 cannot be taken or hangs: the
// message on stderr, a line in the log, status EXIT_CODE_RUNTIME_ERROR.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivutils {

// The fixed 181-character message.
extern const std::string_view RUNTIME_ERROR_MESSAGE;

inline constexpr int BACKTRACE_MAX_FRAMES = 65;

// How long the shutdown after a fault may take (a person reading the message
// box does not count) before the program ends without the rest of it.
inline constexpr unsigned FAULT_WATCHDOG_SECONDS = 10;

[[noreturn]] void MYERRORPROC(int32_t ERRNO, void* ADDRESS, void* FRAME);

// Routes processor faults, abort() and std::terminate to the report.
// Installed first by the kivutils start-up hook.
void install_error_handler();

// ---- pieces shared by the platform fault handlers ----------------------------
// All of them but finish_fault_report are async-signal-safe.

// True for the first fault of the run (and starts the watchdog); false when a
// report is already under way.
bool begin_fault_report();
// Return addresses of the current call stack, innermost first; FRAME is the
// frame pointer to start from where the platform has no unwinder.
int capture_frames(void** frames, int max_frames, void* FRAME);
// The separator, "runtime error N at ADDRESS", one line per frame and the
// separator again, when logging is on.
void write_fault_log(int32_t ERRNO, void* ADDRESS, void* const* frames, int count);
// The window, the GL context and the exit procedures belong to the main
// thread: a report on any other one (std::terminate on a library's thread, a
// fault in a driver's or the sound mixer's) ends at once after its log lines.
void end_off_the_main_thread();
// The message box and the orderly shutdown. Ordinary context only.
[[noreturn]] void finish_fault_report();
// Ends at once: the message on stderr unless the message box already had it.
[[noreturn]] void end_fault_at_once();
// Called around the message box: the time a person takes to read it does not
// count against the watchdog. Nothing happens outside a fault report.
void pause_fault_watchdog();
void resume_fault_watchdog();
// True from the start of a report to the end of the program.
bool fault_report_under_way();

// ---- provided by the platform file (backtrace_posix.cpp, backtrace_win32.cpp)
void install_fault_handlers();
void arm_fault_watchdog(unsigned seconds);  // 0 stops it; async-signal-safe
bool on_main_thread();
// Whether the two words at FRAME (the caller's frame and the return address)
// may be read by the frame-pointer walk: a fault in code built without frame
// pointers leaves the register holding anything.
bool frame_in_stack(const void* FRAME);

}  // namespace kivutils
