// Stand-ins for the kivutils, kivmem and zlib-binding entry points that the
// loaders call. File operations mirror kivutils/misc.cpp; fatal roads throw.
#include "fuzz_runtime.h"

#include <zlib.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "kivutils/kivmem.h"
#include "kivutils/logger.h"
#include "kivutils/misc.h"
#include "kivutils/wm.h"
#include "kivutils/z.h"

namespace {

// Handles opened through remember and not yet passed to rt_close; close_open_files empties it.
std::set<std::FILE*> open_files;

// Records only successful opens, so a failed fopen leaves nothing to close later.
std::FILE* remember(std::FILE* f) {
  if (f) open_files.insert(f);
  return f;
}

}  // namespace

namespace fuzz {

// Closes in set order and then clears the set, so a second call does nothing.
void close_open_files() {
  for (std::FILE* f : open_files) std::fclose(f);
  open_files.clear();
}

std::string write_input(const std::string& name, const uint8_t* data, std::size_t size) {
  static const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/nightjar-fuzz-" + std::to_string(getpid()) + "-" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace fuzz

namespace logger {
bool DVERB = false;
void LOG(std::string_view) {}
}  // namespace logger

namespace kivmem {

bool MEM_DEBUG = false;
TMEMLIST* MEMORY = nullptr;

// A negative size yields null instead of reaching malloc; ZUNCOMPRESS reports that null as
// ZNOTENOUGHMEM.
void MEM_GET(void*& P, int32_t SIZE, std::string_view) {
  P = SIZE < 0 ? nullptr : std::malloc(static_cast<std::size_t>(SIZE));
}

void MEM_FREE(void*& P) {
  std::free(P);
  P = nullptr;
}

}  // namespace kivmem

namespace kivutils {

const char* const LINE_END = "\n";
int32_t FILEMODE = 0;

// Every fatal message unwinds to the harness as a FatalExit carrying its text, instead of ending
// the process.
void MSGBOX(std::string_view STR) { throw fuzz::FatalExit{std::string(STR)}; }

void run_error(int32_t code) { throw fuzz::FatalExit{"runtime error " + std::to_string(code)}; }

bool rt_reset_try(RtFile& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = remember(std::fopen(f.name.c_str(), "rb"));
  return f.handle != nullptr;
}

// The _try forms report a failed open as false; these forms turn that failure into a fatal road
// with a run-time error code.
void rt_reset(RtFile& f, std::string_view name) {
  if (!rt_reset_try(f, name)) run_error(RTE_FILE_NOT_FOUND);
}

bool rt_rewrite_try(RtFile& f, std::string_view name) {
  f.name = std::string(name);
  f.handle = remember(std::fopen(f.name.c_str(), "wb"));
  return f.handle != nullptr;
}

void rt_rewrite(RtFile& f, std::string_view name) {
  if (!rt_rewrite_try(f, name)) run_error(RTE_ACCESS_DENIED);
}

// A short read, such as reading past the end of a truncated input, is a fatal disk read error; a
// zero count never touches the file.
void rt_read(RtFile& f, void* buffer, std::size_t count) {
  if (!f.handle) run_error(RTE_FILE_NOT_OPEN);
  if (count && std::fread(buffer, 1, count, f.handle) != count) run_error(RTE_DISK_READ_ERROR);
}

void rt_write(RtFile& f, const void* buffer, std::size_t count) {
  if (!f.handle) run_error(RTE_FILE_NOT_OPEN);
  if (count && std::fwrite(buffer, 1, count, f.handle) != count) run_error(RTE_DISK_WRITE_ERROR);
}

void rt_write_text(RtFile& f, std::string_view text) { rt_write(f, text.data(), text.size()); }

void rt_write_line(RtFile& f, std::string_view text) {
  rt_write_text(f, text);
  rt_write_text(f, LINE_END);
}

// Returns false only when end of file comes before any character, so a last line without a newline
// is still returned; a trailing \r is dropped, so CR LF and LF files read alike.
bool rt_read_line(RtFile& f, std::string& line) {
  if (!f.handle) run_error(RTE_FILE_NOT_OPEN);
  line.clear();
  int c = std::fgetc(f.handle);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(f.handle);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Measures by seeking to the end and back, leaving the read position where it was; the result is
// the file's length in bytes.
int64_t rt_size(RtFile& f) {
  if (!f.handle) run_error(RTE_FILE_NOT_OPEN);
  const long here = std::ftell(f.handle);
  std::fseek(f.handle, 0, SEEK_END);
  const long end = std::ftell(f.handle);
  std::fseek(f.handle, here, SEEK_SET);
  return end;
}

// Erases the handle from the set before fclose, so close_open_files cannot close it a second time;
// closing an unopened file does nothing.
void rt_close(RtFile& f) {
  if (!f.handle) return;
  open_files.erase(f.handle);
  std::fclose(f.handle);
  f.handle = nullptr;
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

// The buffer is the source size plus a tenth of a percent plus 12 bytes, e.g. 1000 bytes gives
// lround(1001) + 12 = 1013; CSIZE ends as the compressed length.
int32_t ZCOMPRESS(const uint8_t* SRC, int32_t SL, ZPACK& P) {
  P.BSIZE = static_cast<int32_t>(std::lround(SL * 1.001)) + 12;
  P.CSIZE = P.BSIZE;
  kivmem::MEM_GET(P.BUFFER, P.BSIZE, "Z lib");
  uLongf length = static_cast<uLongf>(P.CSIZE);
  const int result = compress2(P.BUFFER, &length, SRC, static_cast<uLong>(SL), Z_BEST_COMPRESSION);
  P.CSIZE = static_cast<int32_t>(length);
  return result;
}

// DL is the expected size on entry and the length uncompress produced on return; negative sizes
// reach zlib as zero.
int32_t ZUNCOMPRESS(uint8_t*& DEST, int32_t& DL, const uint8_t* SRC, int32_t SL) {
  kivmem::MEM_GET(DEST, DL, "Z lib");
  if (!DEST) return ZNOTENOUGHMEM;
  uLongf length = static_cast<uLongf>(DL < 0 ? 0 : DL);
  const int result = uncompress(DEST, &length, SRC, static_cast<uLong>(SL < 0 ? 0 : SL));
  DL = static_cast<int32_t>(length);
  return result;
}

}  // namespace kivutils
