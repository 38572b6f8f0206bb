// sys — the subsystem registry.
//
// Every platform-facing subsystem is started and stopped through two tables of
// 32 slots; the slot number is the priority. Start procedures run from slot 0
// upwards (SYSINIT), exit procedures from slot 31 downwards (SYSEXIT), which
// then ends the process. Slot 1 is shared by CPU detection (start table) and
// memory tracking (exit table).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivutils {

using TEIPROC = void (*)();

// A registry name keeps at most this many characters.
inline constexpr std::size_t TEINAME_MAX = 32;

struct TEILISTENTRY {
  bool DEL = true;   // the slot is free
  std::string NAME;  // logged when the procedure is called
  TEIPROC PROC = nullptr;
};

inline constexpr int32_t SYS_BASE = 0;
inline constexpr int32_t SYS_CPU = 1;
inline constexpr int32_t SYS_MEM = 1;
inline constexpr int32_t SYS_WM = 2;
inline constexpr int32_t SYS_GL = 3;
inline constexpr int32_t SYS_GLU = 4;
inline constexpr int32_t SYS_TL = 5;
inline constexpr int32_t SYS_AL = 6;
inline constexpr int32_t SYS_VORBIS = 7;
inline constexpr int32_t SYS_SOUND = 8;
inline constexpr int32_t SYS_Z = 9;
inline constexpr int32_t SYS_TIMER = 10;

inline constexpr int SYS_SLOTS = 32;

// Exit statuses of the program, so that a person or a script can tell a good
// run from a failed one; each failure road has its own code.
// A normal end: the timeline ran out, Escape, the window closed, SIGINT or
// SIGTERM (also during loading), the benchmark's results shown.
inline constexpr int32_t EXIT_CODE_NORMAL = 0;
// The Base or window-manager module, or the window, could not be started.
inline constexpr int32_t EXIT_CODE_START_FAILED = 1;
// A switch without a usable value ("-synth").
inline constexpr int32_t EXIT_CODE_BAD_SWITCH = 2;
// A fatal error reported in a message (missing or damaged data, memory misuse).
inline constexpr int32_t EXIT_CODE_FATAL_MESSAGE = 3;
// The run-time error report: an I/O error, an invalid memory access, a division
// by zero, abort(), an uncaught exception.
inline constexpr int32_t EXIT_CODE_RUNTIME_ERROR = 4;

extern TEILISTENTRY INITLIST[SYS_SLOTS];
extern TEILISTENTRY EXITLIST[SYS_SLOTS];
extern bool INITSYSINITIALIZED;
extern bool EXITSYSINITIALIZED;

// Directory of the executable with its trailing separator; the working
// directory after the kivutils start-up hook.
extern std::string BASEDIR;

// Puts a start procedure into slot LEVEL (0..31, unchecked) and logs
// "[init] register proc: <name>". An occupied slot is overwritten.
void REGISTERINITPROC(std::string_view NAME, int32_t LEVEL, TEIPROC PROC);
// Puts an exit procedure into slot LEVEL; nothing is logged.
void REGISTEREXITPROC(std::string_view NAME, int32_t LEVEL, TEIPROC PROC);
// Free the first slot whose name equals NAME (cut to 32 characters).
void REMOVEINITPROC(std::string_view NAME);
void REMOVEEXITPROC(std::string_view NAME);

// Runs the registered start procedures in ascending slot order.
void SYSINIT();
// Runs the registered exit procedures in descending slot order, then ends the
// process with status EXITNUM modulo 256. Never returns.
[[noreturn]] void SYSEXIT(int32_t EXITNUM);

}  // namespace kivutils
