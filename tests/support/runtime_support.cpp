// The runtime in the test's own process: start-up and the fatal road turned
// back to the test.
#include "kivutils/backtrace.h"
#include "kivutils/fatal.h"
#include "kivutils/kivmem.h"
#include "kivutils/kivutils.h"
#include "test_support.h"

namespace nj::test {

// Runs at most once per process because of the static guard, so only the first caller's arguments
// count; with argc 0 the program name becomes "test". Sets the arguments, then starts kivmem,
// kivutils and zlib in that order.
void init_runtime(int argc, char** argv) {
  static bool started = false;
  if (started) return;
  started = true;
  static char program[] = "test";
  static char* default_argv[] = {program, nullptr};
  if (argc == 0) {
    argc = 1;
    argv = default_argv;
  }
  kivutils::set_args(argc, argv);
  kivmem::startup();
  kivutils::startup();
  kivutils::SYSZLINIT();
}

// One trailing newline is dropped first; an empty message gives the normal exit code, the exact
// runtime-error text gives its code, and any other text gives the fatal-message code.
int status_for_message(std::string message) {
  if (!message.empty() && message.back() == '\n') message.pop_back();
  if (message.empty()) return kivutils::EXIT_CODE_NORMAL;
  if (message == kivutils::RUNTIME_ERROR_MESSAGE) return kivutils::EXIT_CODE_RUNTIME_ERROR;
  return kivutils::EXIT_CODE_FATAL_MESSAGE;
}

namespace {

[[noreturn]] void throw_back(const kivutils::FatalEnd& end) {
  // Turns the fatal end into a FatalCaught exception that carries its text, exit code and
  // runtime-error flag back to catch_fatal.
  throw FatalCaught{std::string(end.text), end.exit_code, end.runtime_error};
}

}  // namespace

// Runs BODY with throw_back as the fatal handler. On a caught fatal end it closes the files left
// open and returns what was caught; if BODY returns normally the result is empty. The previous
// handler is put back in both cases.
std::optional<FatalCaught> catch_fatal(const std::function<void()>& body) {
  const kivutils::FatalHandler previous = kivutils::set_fatal_handler(throw_back);
  std::optional<FatalCaught> caught;
  try {
    body();
  } catch (const FatalCaught& end) {
    kivutils::close_files_left_open();
    caught = end;
  }
  kivutils::set_fatal_handler(previous);
  return caught;
}

}  // namespace nj::test
