// fatal — the seam in the fatal road.
//
// Every fatal end goes through one of two places: end_with_message (MSGBOX,
// a bad switch, the benchmark's results) and run_error (a failed file
// operation and the other run-time errors raised in ordinary code). Both offer
// the end to a handler first. Without one, the program goes on as always: the
// message box, the log line and the exit status.
//
// A test or fuzz harness installs a handler that takes control back to itself
// (it throws or longjmps out of the handler and never returns into the engine).
// The handler lives in the program that links kivutils, never in a module: no
// exception crosses a module's entry points, since no fatal road is taken
// inside one.
//
// What a handler that takes control back leaves behind, and what to reset:
//   - Files a loader had open stay open: close_files_left_open() closes every
//     file opened through the run-time operations (misc.h) and not closed; a
//     global RtFile (loom_io::_3DL_FILE) still holds its stale handle, which
//     the harness clears.
//   - Memory the interrupted load allocated stays allocated. Records the
//     loaders fill are released by their own free routines (_3DL_FREE,
//     MOCAP_FREE, MSFREESYNCDATA), which accept a record cut short; with
//     tracked memory on (kivmem::MEM_DEBUG), what the load had not yet handed
//     to the record stays in the tracked list. Tests of tracked memory
//     therefore keep a child process.
//   - Nothing of the message box road has happened: the window is still open,
//     no log line is written, the exit procedures have not run.
//   - Signals (an invalid memory access, a division by zero, abort) and
//     std::terminate never reach the handler: they still end the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivutils {

struct FatalEnd {
  std::string_view text;  // the message the box would show
  int32_t exit_code;      // the status the program would end with
  int32_t runtime_error;  // the run-time error number, 0 for a message
};

using FatalHandler = void (*)(const FatalEnd& end);

// Installs HANDLER (nullptr: the message box road again); returns the one it
// replaces.
FatalHandler set_fatal_handler(FatalHandler handler);

// Calls the installed handler, if any; returns when there is none or it
// returned, and the caller goes on along the message box road.
void offer_fatal_end(const FatalEnd& end);

// Closes every file the run-time operations opened and nobody closed.
void close_files_left_open();

}  // namespace kivutils
