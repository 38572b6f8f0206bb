#include "kivutils/backtrace.h"

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <exception>

#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/sys.h"
#include "kivutils/wm.h"

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#define NIGHTJAR_HAVE_EXECINFO 1
#endif
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kivutils {

const std::string_view RUNTIME_ERROR_MESSAGE =
    "Runtime error found, please run this application with \"-v\" parameter, and send the "
    "\"debug.log\" file for the authors.\n\n"
    "Please read the *.nfo file(s) for the instructions.\n\n"
    "Thank you.";

namespace {

// Lock-free, so a signal handler may test and set them.
std::atomic<bool> report_under_way{false};
std::atomic<bool> message_delivered{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef O_BINARY
constexpr int LOG_OPEN_FLAGS = O_WRONLY | O_APPEND | O_BINARY;  // the line end is ours
#else
constexpr int LOG_OPEN_FLAGS = O_WRONLY | O_APPEND;
#endif
constexpr int STDOUT_FD = 1;
constexpr int STDERR_FD = 2;

// One log line built in place, without allocation; cut like LOG cuts.
struct LogLine {
  static constexpr std::size_t MAX = 254;
  char text[MAX];
  std::size_t length = 0;

  LogLine& add(std::string_view part) {
    const std::size_t n = part.size() < MAX - length ? part.size() : MAX - length;
    std::memcpy(text + length, part.data(), n);
    length += n;
    return *this;
  }
  LogLine& add_hex(uintptr_t value, int digits) {
    char hex[2 * sizeof(uintptr_t)];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) hex[i] = "0123456789ABCDEF"[value & 15];
    return add({hex, static_cast<std::size_t>(digits)});
  }
  // Eight digits on a 32-bit build, sixteen on a 64-bit one.
  LogLine& add_address(const void* address) {
    return add_hex(reinterpret_cast<uintptr_t>(address), static_cast<int>(2 * sizeof(void*)));
  }
  LogLine& add_decimal(int64_t value) {
    char digits[24];
    std::size_t at = sizeof digits;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = '-';
    return add({digits + at, sizeof digits - at});
  }
};

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const auto written = ::write(fd, text, static_cast<unsigned>(length));
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

// The log file and its console copy, written with plain writes: the Base
// module's writer may hold a lock or allocate, which a fault handler must not.
struct RawLog {
  int fd = -1;
  bool console = false;

  RawLog() {
    const char* file = logger::active_log_file();
    if (file == nullptr) return;
    fd = ::open(file, LOG_OPEN_FLAGS);
    console = logger::DCONSOLE;
  }
  ~RawLog() {
    if (fd >= 0) ::close(fd);
  }
  bool open() const { return fd >= 0; }
  // The file is opened binary and gets the platform's line end; standard
  // output is in text mode on Windows and turns "\n" into CR LF itself.
  void line(const LogLine& line) const {
    if (fd >= 0) {
      write_all(fd, line.text, line.length);
      write_all(fd, LINE_END, std::strlen(LINE_END));
    }
    if (console) {
      write_all(STDOUT_FD, line.text, line.length);
      write_all(STDOUT_FD, "\n", 1);
    }
  }
};

// "  $<address>  <routine>+0x<offset>  of <module>", as far as it is known.
// dladdr takes no lock of ours and does not allocate; glibc's own
// async-signal-safe backtrace_symbols_fd is built on it.
LogLine describe_address(void* address) {
  LogLine line;
  line.add("  $").add_address(address);
#ifdef NIGHTJAR_HAVE_EXECINFO
  Dl_info info;
  if (dladdr(address, &info) != 0) {
    if (info.dli_sname != nullptr) {
      line.add("  ").add(info.dli_sname).add("+0x");
      const uintptr_t offset =
          reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_saddr);
      int digits = 1;
      while (digits < static_cast<int>(2 * sizeof offset) && (offset >> (4 * digits)) != 0) ++digits;
      line.add_hex(offset, digits);
    }
    if (info.dli_fname != nullptr) line.add("  of ").add(info.dli_fname);
  }
#endif
  return line;
}

[[noreturn]] void on_terminate() {
  MYERRORPROC(RTE_UNHANDLED_EXCEPTION, __builtin_return_address(0), __builtin_frame_address(0));
}

}  // namespace

bool begin_fault_report() {
  if (report_under_way.exchange(true)) return false;
  arm_fault_watchdog(FAULT_WATCHDOG_SECONDS);
  return true;
}

int capture_frames(void** frames, int max_frames, void* FRAME) {
#ifdef NIGHTJAR_HAVE_EXECINFO
  // The C++ compiler does not keep a frame-pointer chain everywhere; the
  // platform's unwinder walks the stack instead.
  (void)FRAME;
  return ::backtrace(frames, max_frames);
#else
  // Frames lie at strictly rising addresses inside the thread's stack; each
  // holds the caller's frame and the return address.
  auto** bp = static_cast<void**>(FRAME);
  void** prev = bp - 1;
  int count = 0;
  for (; bp != nullptr && bp > prev && frame_in_stack(bp) && count < max_frames; ++count) {
    frames[count] = bp[1];
    prev = bp;
    bp = static_cast<void**>(bp[0]);
  }
  return count;
#endif
}

void write_fault_log(int32_t ERRNO, void* ADDRESS, void* const* frames, int count) {
  const RawLog log;
  if (!log.open()) return;
  log.line(LogLine().add("--- [backtrace] ---"));
  log.line(LogLine().add("runtime error ").add_decimal(ERRNO).add(" at ").add_address(ADDRESS));
  for (int i = 0; i < count; ++i) {
    if (frames[i] != nullptr) log.line(describe_address(frames[i]));
  }
  log.line(LogLine().add("--- [backtrace] ---"));
}

void end_off_the_main_thread() {
  if (!on_main_thread()) end_fault_at_once();
}

void finish_fault_report() { end_with_message(RUNTIME_ERROR_MESSAGE, EXIT_CODE_RUNTIME_ERROR); }

void end_fault_at_once() {
  if (!message_delivered.exchange(true)) {
    write_all(STDERR_FD, RUNTIME_ERROR_MESSAGE.data(), RUNTIME_ERROR_MESSAGE.size());
    write_all(STDERR_FD, "\n", 1);
  }
  const RawLog log;
  if (log.open()) log.line(LogLine().add("[exit] ended at once after a run-time error"));
  ::_exit(EXIT_CODE_RUNTIME_ERROR);
}

void pause_fault_watchdog() {
  if (!report_under_way) return;
  message_delivered = true;
  arm_fault_watchdog(0);
}

void resume_fault_watchdog() {
  if (report_under_way) arm_fault_watchdog(FAULT_WATCHDOG_SECONDS);
}

bool fault_report_under_way() { return report_under_way; }

void MYERRORPROC(int32_t ERRNO, void* ADDRESS, void* FRAME) {
  if (!begin_fault_report()) end_fault_at_once();
  void* frames[BACKTRACE_MAX_FRAMES];
  const int count = capture_frames(frames, BACKTRACE_MAX_FRAMES, FRAME);
  write_fault_log(ERRNO, ADDRESS, frames, count);
  end_off_the_main_thread();
  finish_fault_report();
}

void install_error_handler() {
#ifdef NIGHTJAR_HAVE_EXECINFO
  // The first call loads the unwinder, which allocates: done here, never
  // inside a fault handler.
  void* warm_up[1];
  ::backtrace(warm_up, 1);
#endif
  install_fault_handlers();
  std::set_terminate(on_terminate);
}

}  // namespace kivutils
