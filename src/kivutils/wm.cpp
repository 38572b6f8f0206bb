#include "kivutils/wm.h"

#include <cstdio>
#include <string>

#include "kivutils/backtrace.h"
#include "kivutils/base.h"
#include "kivutils/exit_signals.h"
#include "kivutils/fatal.h"
#include "kivutils/logger.h"
#include "kivutils/sys.h"

namespace kivutils {

void* WMLIB = nullptr;
#define NIGHTJAR_WM_DEFINE(result, name, params, VARIABLE) result(*VARIABLE) params = nullptr;
NIGHTJAR_WM_ENTRY_POINTS(NIGHTJAR_WM_DEFINE)
#undef NIGHTJAR_WM_DEFINE

uint8_t* WMKEYTABLE = nullptr;

namespace {

[[noreturn]] void wm_failed(const char* text) {
  logger::LOG(text);
  std::fputs(text, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  SYSEXIT(EXIT_CODE_START_FAILED);
}

}  // namespace

void SYSWMINIT() {
  WMLIB = DLOPEN("WM");
  if (!WMLIB) wm_failed("WM not loaded, please reinstall this software.");
#define NIGHTJAR_WM_BIND(result, name, params, VARIABLE) bind_entry_point(WMLIB, VARIABLE, #name);
  NIGHTJAR_WM_ENTRY_POINTS(NIGHTJAR_WM_BIND)
#undef NIGHTJAR_WM_BIND
  // WM steps and sets the clock and writes to the log through Base itself.
  if (WMSETBASE) {
    const nightjar_base::BASE_TABLE base = base_table();
    WMSETBASE(&base);
  }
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
  // A fault's report comes here from its own stack: no way back from there.
  if (!fault_report_under_way()) offer_fatal_end({text_view, exit_code, 0});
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
