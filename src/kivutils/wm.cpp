#include "kivutils/wm.h"

#include <cstdio>
#include <string>

#include "kivutils/backtrace.h"
#include "kivutils/base.h"
#include "kivutils/exit_signals.h"
#include "kivutils/logger.h"
#include "kivutils/gui_start.h"
#include "kivutils/sys.h"

namespace kivutils {

void* WMLIB = nullptr;
WM_INT_PROC WMPREINIT = nullptr;
WM_TEXT_PROC WMINIT = nullptr;
WM_INT_PROC WMDONE = nullptr;
WM_INT_PROC WMUNLOAD = nullptr;
WM_INT_PROC WMGETWIDTH = nullptr;
WM_INT_PROC WMGETHEIGHT = nullptr;
WM_INT_PROC WMGETDEPTH = nullptr;
WM_INT_PROC WMGETFREQUENCY = nullptr;
WM_KEYTABLE_PROC WMGETKEYTABLE = nullptr;
WM_INT_PROC WMEXITREQUEST = nullptr;
WM_INT_PROC WMGETMEMORYSIZE = nullptr;
WM_INT_PROC WMDIRECTRENDERING = nullptr;
WM_TEXT_PROC WMSETTITLE_ = nullptr;
WM_INT_PROC WMUPDATE = nullptr;
WM_HANDLE_PROC WMGETGLHANDLER = nullptr;
WM_INT_PROC WMGETNOSOUND = nullptr;
WM_INT_PROC WMGETFULLSCREEN = nullptr;
WM_INT_PROC WMGETQUALITY = nullptr;
WM_TEXT_PROC MSGBOX_ = nullptr;
WM_INT_PROC WMGETSTART = nullptr;
WM_INT_PROC WMGETLOOPSTART = nullptr;
WM_INT_PROC WMGETLOOPEND = nullptr;
WM_INT_PROC WMGETAVOFFSET = nullptr;
WM_INT_PROC WMGETAVSYNC = nullptr;
WM_STRING_PROC WMGETSETTINGSERROR = nullptr;
WM_INT_PROC WMCAPTUREFAILED = nullptr;

uint8_t* WMKEYTABLE = nullptr;

namespace {

template <class Proc>
void bind_wm(Proc& proc, const char* name) {
  proc = reinterpret_cast<Proc>(DLGETPROC(WMLIB, name));
}

// BOX_TEXT may say more than TEXT (what is missing): the line on standard
// output stays the one scripts know.
[[noreturn]] void wm_failed(const char* text, const std::string& box_text) {
  logger::LOG(text);
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  start_failure_box(box_text, "nightjar");
  SYSEXIT(EXIT_CODE_START_FAILED);
}

[[noreturn]] void wm_failed(const char* text) { wm_failed(text, text); }

}  // namespace

void SYSWMINIT() {
  WMLIB = DLOPEN("WM");
  if (!WMLIB) {
    const char* text = "WM not loaded, please reinstall this software.";
    wm_failed(text, naming_missing_library(text, "WM.dll"));
  }
  bind_wm(WMPREINIT, "wmPreInit");
  bind_wm(WMINIT, "wmInit");
  bind_wm(WMDONE, "wmDone");
  bind_wm(WMUNLOAD, "wmUnLoad");
  bind_wm(WMGETWIDTH, "wmGetWidth");
  bind_wm(WMGETHEIGHT, "wmGetHeight");
  bind_wm(WMGETDEPTH, "wmGetDepth");
  bind_wm(WMGETFREQUENCY, "wmGetFrequency");
  bind_wm(WMGETKEYTABLE, "wmGetKeyTable");
  bind_wm(WMEXITREQUEST, "wmExitRequest");
  bind_wm(WMGETMEMORYSIZE, "wmGetMemorySize");
  bind_wm(WMDIRECTRENDERING, "wmDirectRendering");
  bind_wm(WMSETTITLE_, "wmSetTitle");
  bind_wm(WMUPDATE, "wmUpdate");
  bind_wm(WMGETGLHANDLER, "wmGetGLHandler");
  bind_wm(WMGETNOSOUND, "wmGetNoSound");
  bind_wm(WMGETFULLSCREEN, "wmGetFullscreen");
  bind_wm(WMGETQUALITY, "wmGetQuality");
  bind_wm(MSGBOX_, "MsgBox");
  bind_wm(WMGETSTART, "wmGetStart");
  bind_wm(WMGETLOOPSTART, "wmGetLoopStart");
  bind_wm(WMGETLOOPEND, "wmGetLoopEnd");
  bind_wm(WMGETAVOFFSET, "wmGetAVOffset");
  bind_wm(WMGETAVSYNC, "wmGetAVSync");
  bind_wm(WMGETSETTINGSERROR, "wmGetSettingsError");
  bind_wm(WMCAPTUREFAILED, "wmCaptureFailed");
  // A module that lacks its entry points is as unusable as a missing one.
  if (!WMPREINIT || !WMGETKEYTABLE || WMPREINIT() == 1) {
    wm_failed("Error during WM initialization.");
  }
  WMKEYTABLE = WMGETKEYTABLE();
  // Settings that ask for nothing to be done are told before the window
  // opens and the user waits for the loading.
  const char* settings_error = WMGETSETTINGSERROR != nullptr ? WMGETSETTINGSERROR() : nullptr;
  if (settings_error != nullptr && *settings_error != '\0')
    end_with_message(settings_error, EXIT_CODE_BAD_SWITCH);
}

void SYSWMDONE() {
  if (!WMLIB) return;
  if (WMUNLOAD) WMUNLOAD();
  DLCLOSE(WMLIB);
  WMLIB = nullptr;
}

void MSGBOX(std::string_view STR) { end_with_message(STR, EXIT_CODE_FATAL_MESSAGE); }

void end_with_message(std::string_view text_view, int32_t exit_code) {
  const std::string text(text_view);
  if (WMLIB && WMDONE) WMDONE();
  // After a fault: a person may take their time to read the box.
  pause_fault_watchdog();
  if (WMLIB) {
    if (MSGBOX_) MSGBOX_(text.c_str());
  } else {
    // Without the window-manager module the text still reaches the user.
    std::fputs(text.c_str(), stderr);
    std::fputs("\n", stderr);
  }
  resume_fault_watchdog();
  logger::LOG(text);
  SYSEXIT(exit_code);
}

void WMSETTITLE(std::string_view TITLE) {
  const std::string text(TITLE);
  WMSETTITLE_(text.c_str());
}

int32_t play_start() { return WMGETSTART != nullptr ? WMGETSTART() : 0; }

bool play_loop(int32_t& start_ms, int32_t& end_ms) {
  if (WMGETLOOPSTART == nullptr || WMGETLOOPEND == nullptr) return false;
  start_ms = WMGETLOOPSTART();
  end_ms = WMGETLOOPEND();
  return start_ms >= 0 && end_ms > start_ms;
}

int32_t av_offset() { return WMGETAVOFFSET != nullptr ? WMGETAVOFFSET() : 0; }

bool exit_requested() {
  return exit_signal_received() || (WMEXITREQUEST != nullptr && WMEXITREQUEST() == 1);
}

bool capture_failed() { return WMCAPTUREFAILED != nullptr && WMCAPTUREFAILED() != 0; }

bool av_sync() { return WMGETAVSYNC == nullptr || WMGETAVSYNC() != 0; }

}  // namespace kivutils
