// wm — binding of the window-manager module: window, GL context, keys, the
// window title and the message box that every fatal error goes through.
#pragma once

#include <cstdint>
#include <string_view>

#include "modules/wm/wm_api.h"

namespace kivutils {

// One function variable per row of the module's list (wm_api.h), null until
// bound: WMINIT (1 = failure), WMSETTITLE_ ("wmSetTitle", called only by
// WMSETTITLE), MSGBOX_ ("MsgBox", called only by MSGBOX). The rehearsal
// settings (WMGETSTART ... WMGETAVSYNC) and the capture checks
// (WMGETSETTINGSERROR, WMCAPTUREFAILED) stay null when the module lacks them.
#define NIGHTJAR_WM_DECLARE(result, name, params, VARIABLE) extern result(*VARIABLE) params;
NIGHTJAR_WM_ENTRY_POINTS(NIGHTJAR_WM_DECLARE)
#undef NIGHTJAR_WM_DECLARE

extern void* WMLIB;  // null until the module is opened

// One byte per Windows virtual-key code, non-zero while pressed.
extern uint8_t* WMKEYTABLE;
inline constexpr int WMESCAPE = 27;

// Start slot 2: opens "WM", binds it, hands it the Base module's entry
// points, pre-initialises it and takes the key table; settings the module
// finds unusable end the program with EXIT_CODE_BAD_SWITCH and the module's
// reason.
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
