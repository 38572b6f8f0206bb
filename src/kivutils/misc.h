// misc — command-line access and the run-time file operations.
//
// File operations report failures the way the rest of the program expects a
// failed read or write of a data file to be reported: as a run-time error that
// ends in MYERRORPROC (back-trace in the log, the fixed message, orderly exit).
// Callers that want to test a failure themselves use the *_try variants.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kivutils {

// The program's command line; set once by the program entry before any
// start-up hook runs.
void set_args(int argc, char** argv);
int param_count();               // arguments after the program path
std::string param_str(int index);  // 0 is the program path; "" when out of range

// Run-time error numbers.
inline constexpr int32_t RTE_FILE_NOT_FOUND = 2;
inline constexpr int32_t RTE_PATH_NOT_FOUND = 3;
inline constexpr int32_t RTE_ACCESS_DENIED = 5;
inline constexpr int32_t RTE_DISK_READ_ERROR = 100;
inline constexpr int32_t RTE_DISK_WRITE_ERROR = 101;
inline constexpr int32_t RTE_FILE_NOT_OPEN = 103;
inline constexpr int32_t RTE_INVALID_NUMERIC_FORMAT = 106;
inline constexpr int32_t RTE_DIVISION_BY_ZERO = 200;
inline constexpr int32_t RTE_RANGE_CHECK = 201;
inline constexpr int32_t RTE_ARITHMETIC_OVERFLOW = 215;
inline constexpr int32_t RTE_ACCESS_VIOLATION = 216;
inline constexpr int32_t RTE_UNHANDLED_EXCEPTION = 217;  // an exception nobody caught
inline constexpr int32_t RTE_PRIVILEGED_INSTRUCTION = 218;
inline constexpr int32_t RTE_ASSERTION_FAILED = 227;  // abort(): an assertion, or a library gave up

// Raises run-time error CODE at the caller's address. Never returns.
[[noreturn]] void run_error(int32_t code);

// 0: data files are opened read-only (the program's setting, so it runs from a
// read-only medium); 2: read/write.
extern int32_t FILEMODE;

// A file opened through the run-time operations.
struct RtFile {
  std::FILE* handle = nullptr;
  std::string name;
};

// Open an existing file for reading (honours FILEMODE). Run-time error 2 when
// it does not exist, 5 when it cannot be opened.
void rt_reset(RtFile& f, std::string_view name);
bool rt_reset_try(RtFile& f, std::string_view name);
// Create (or empty) a file for writing. Run-time error 5 (or 3) on failure.
void rt_rewrite(RtFile& f, std::string_view name);
bool rt_rewrite_try(RtFile& f, std::string_view name);
// Read exactly COUNT bytes; a short read is run-time error 100.
void rt_read(RtFile& f, void* buffer, std::size_t count);
// Read up to COUNT bytes; returns the number read (0 at the end).
std::size_t rt_read_some(RtFile& f, void* buffer, std::size_t count);
// Write COUNT bytes; failure is run-time error 101.
void rt_write(RtFile& f, const void* buffer, std::size_t count);
void rt_write_text(RtFile& f, std::string_view text);
// Writes TEXT and the platform's line end.
void rt_write_line(RtFile& f, std::string_view text);
// Reads one text line without its line end (LF or CR LF); false at the end.
bool rt_read_line(RtFile& f, std::string& line);
// A little-endian 32-bit integer, the byte order of every data file.
inline int32_t rt_read_int32(RtFile& f) {
  uint8_t b[4];
  rt_read(f, b, sizeof b);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
inline void rt_write_int32(RtFile& f, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  rt_write(f, b, sizeof b);
}
int64_t rt_size(RtFile& f);
int64_t rt_pos(RtFile& f);
void rt_seek(RtFile& f, int64_t pos);
bool rt_eof(RtFile& f);
void rt_close(RtFile& f);

bool file_exists(std::string_view name);

// The platform's text line end ("\n" on Linux, "\r\n" on Windows).
extern const char* const LINE_END;

// Decimal and fixed-point formatting as the log and title texts use them.
std::string int_to_str(int64_t value);
std::string float_to_str(double value, int decimals);  // no leading blanks

}  // namespace kivutils
