#include "kivutils/misc.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "kivutils/backtrace.h"
#include "kivutils/fatal.h"
#include "kivutils/sys.h"

namespace kivutils {

#ifdef _WIN32
const char* const LINE_END = "\r\n";
#else
const char* const LINE_END = "\n";
#endif

int32_t FILEMODE = 2;

namespace {

std::vector<std::string> program_args;

// Every file open through these operations, so that a harness that took
// control back from a fatal road can close what the interrupted code left
// open (fatal.h). The program only ever opens them on its main thread.
std::vector<std::FILE*> open_files;

std::FILE* remember(std::FILE* f) {
  if (f) open_files.push_back(f);
  return f;
}

void forget(std::FILE* f) { std::erase(open_files, f); }

int32_t open_error_code(int err) {
  switch (err) {
    case ENOENT: return RTE_FILE_NOT_FOUND;
    case ENOTDIR: return RTE_PATH_NOT_FOUND;
    default: return RTE_ACCESS_DENIED;
  }
}

[[noreturn]] __attribute__((noinline)) void raise_at(int32_t code, void* address, void* frame) {
  offer_fatal_end({RUNTIME_ERROR_MESSAGE, EXIT_CODE_RUNTIME_ERROR, code});
  MYERRORPROC(code, address, frame);
}

void require_open(RtFile& f) {
  if (!f.handle) run_error(RTE_FILE_NOT_OPEN);
}

}  // namespace

void set_args(int argc, char** argv) {
  program_args.assign(argv, argv + argc);
}

int param_count() {
  return program_args.empty() ? 0 : static_cast<int>(program_args.size()) - 1;
}

std::string param_str(int index) {
  if (index < 0 || index >= static_cast<int>(program_args.size())) return {};
  return program_args[static_cast<std::size_t>(index)];
}

__attribute__((noinline)) void run_error(int32_t code) {
  raise_at(code, __builtin_return_address(0), __builtin_frame_address(0));
}

bool rt_reset_try(RtFile& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = std::fopen(f.name.c_str(), FILEMODE == 0 ? "rb" : "r+b");
  // A read/write open of a read-only file still serves reading.
  if (!f.handle && FILEMODE != 0) f.handle = std::fopen(f.name.c_str(), "rb");
  remember(f.handle);
  return f.handle != nullptr;
}

void rt_reset(RtFile& f, std::string_view name) {
  if (!rt_reset_try(f, name)) run_error(open_error_code(errno));
}

bool rt_rewrite_try(RtFile& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = remember(std::fopen(f.name.c_str(), "wb"));
  return f.handle != nullptr;
}

void rt_rewrite(RtFile& f, std::string_view name) {
  if (!rt_rewrite_try(f, name)) run_error(open_error_code(errno));
}

void rt_read(RtFile& f, void* buffer, std::size_t count) {
  require_open(f);
  if (count == 0) return;
  if (std::fread(buffer, 1, count, f.handle) != count) run_error(RTE_DISK_READ_ERROR);
}

std::size_t rt_read_some(RtFile& f, void* buffer, std::size_t count) {
  require_open(f);
  return count == 0 ? 0 : std::fread(buffer, 1, count, f.handle);
}

void rt_write(RtFile& f, const void* buffer, std::size_t count) {
  require_open(f);
  if (count == 0) return;
  if (std::fwrite(buffer, 1, count, f.handle) != count) run_error(RTE_DISK_WRITE_ERROR);
}

void rt_write_text(RtFile& f, std::string_view text) { rt_write(f, text.data(), text.size()); }

void rt_write_line(RtFile& f, std::string_view text) {
  rt_write_text(f, text);
  rt_write_text(f, LINE_END);
}

bool rt_read_line(RtFile& f, std::string& line) {
  require_open(f);
  line.clear();
  int c = std::fgetc(f.handle);
  if (c == EOF) {
    if (std::ferror(f.handle)) run_error(RTE_DISK_READ_ERROR);
    return false;
  }
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(f.handle);
  }
  if (std::ferror(f.handle)) run_error(RTE_DISK_READ_ERROR);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int64_t rt_size(RtFile& f) {
  require_open(f);
  const long here = std::ftell(f.handle);
  if (std::fseek(f.handle, 0, SEEK_END) != 0) run_error(RTE_DISK_READ_ERROR);
  const long end = std::ftell(f.handle);
  std::fseek(f.handle, here, SEEK_SET);
  return end;
}

int64_t rt_pos(RtFile& f) {
  require_open(f);
  return std::ftell(f.handle);
}

void rt_seek(RtFile& f, int64_t pos) {
  require_open(f);
  if (pos < 0 || std::fseek(f.handle, static_cast<long>(pos), SEEK_SET) != 0) {
    run_error(RTE_DISK_READ_ERROR);
  }
}

bool rt_eof(RtFile& f) {
  require_open(f);
  const int c = std::fgetc(f.handle);
  if (c == EOF) return true;
  std::ungetc(c, f.handle);
  return false;
}

void rt_close(RtFile& f) {
  if (!f.handle) return;
  forget(f.handle);
  const bool failed = std::fclose(f.handle) != 0;
  f.handle = nullptr;
  if (failed) run_error(RTE_DISK_WRITE_ERROR);
}

void close_files_left_open() {
  for (std::FILE* f : open_files) std::fclose(f);
  open_files.clear();
}

bool file_exists(std::string_view name) {
  std::FILE* f = std::fopen(std::string(name).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string int_to_str(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

std::string float_to_str(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace kivutils
