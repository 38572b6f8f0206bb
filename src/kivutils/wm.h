// wm — binding of the window-manager module: window, GL context, keys, the
// window title and the message box that every fatal error goes through.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivutils {

using WM_INT_PROC = int32_t (*)();
using WM_TEXT_PROC = int32_t (*)(const char* text);
using WM_KEYTABLE_PROC = uint8_t* (*)();
using WM_HANDLE_PROC = void* (*)();
using WM_STRING_PROC = const char* (*)();

extern void* WMLIB;  // null until the module is opened
extern WM_INT_PROC WMPREINIT;
extern WM_TEXT_PROC WMINIT;  // 1 = failure
extern WM_INT_PROC WMDONE;
extern WM_INT_PROC WMUNLOAD;
extern WM_INT_PROC WMGETWIDTH;
extern WM_INT_PROC WMGETHEIGHT;
extern WM_INT_PROC WMGETDEPTH;
extern WM_INT_PROC WMGETFREQUENCY;
extern WM_KEYTABLE_PROC WMGETKEYTABLE;
extern WM_INT_PROC WMEXITREQUEST;
extern WM_INT_PROC WMGETMEMORYSIZE;
extern WM_INT_PROC WMDIRECTRENDERING;
extern WM_TEXT_PROC WMSETTITLE_;  // "wmSetTitle", called only by WMSETTITLE
extern WM_INT_PROC WMUPDATE;
extern WM_HANDLE_PROC WMGETGLHANDLER;
extern WM_INT_PROC WMGETNOSOUND;
extern WM_INT_PROC WMGETFULLSCREEN;
extern WM_INT_PROC WMGETQUALITY;
extern WM_TEXT_PROC MSGBOX_;  // "MsgBox", called only by MSGBOX
// Rehearsal settings, bound when the module has them (null otherwise).
extern WM_INT_PROC WMGETSTART;      // ms the timeline starts at
extern WM_INT_PROC WMGETLOOPSTART;  // ms, -1 without a loop
extern WM_INT_PROC WMGETLOOPEND;    // ms, -1 without a loop
extern WM_INT_PROC WMGETAVOFFSET;   // ms the picture comes after the sound
extern WM_INT_PROC WMGETAVSYNC;     // 1: the clock follows the sound output
// Capture checks, bound when the module has them (null otherwise).
extern WM_STRING_PROC WMGETSETTINGSERROR;  // "" or why the settings ask for nothing
extern WM_INT_PROC WMCAPTUREFAILED;        // 1 once a capture frame was not written

// One byte per Windows virtual-key code, non-zero while pressed.
extern uint8_t* WMKEYTABLE;
inline constexpr int WMESCAPE = 27;

// Start slot 2: opens "WM", binds it, pre-initialises it and takes the key
// table; settings the module finds unusable end the program with
// EXIT_CODE_BAD_SWITCH and the module's reason.
void SYSWMINIT();
// Exit slot 2.
void SYSWMDONE();

// Closes the window, shows STR, logs it and ends through
// SYSEXIT(EXIT_CODE_FATAL_MESSAGE).
[[noreturn]] void MSGBOX(std::string_view STR);
// The same road with another exit status: the benchmark's results end a good
// run, a bad switch or the run-time error report a failed one.
[[noreturn]] void end_with_message(std::string_view text, int32_t exit_code);
void WMSETTITLE(std::string_view TITLE);

// The rehearsal settings, with the defaults when the module has none: the
// timeline's start (0), the loop (false without one), the picture's offset
// against the sound (0) and whether the clock follows the sound (true).
int32_t play_start();
bool play_loop(int32_t& start_ms, int32_t& end_ms);
int32_t av_offset();
bool av_sync();
// A closed window, a capture's end, or SIGINT/SIGTERM (also one that came
// before the module took the signals over: exit_signals.h).
bool exit_requested();
// True once the module could not write a capture frame.
bool capture_failed();

}  // namespace kivutils
