#include <windows.h>

#include "exit_request.h"

// Windows has no SIGTERM to catch: Ctrl+C, Ctrl+Break, closing the console,
// logging off and shutting down arrive as console control events on a thread
// of their own (the last two only to a process that has not loaded
// user32.dll).
namespace wm_exit {
namespace {

volatile LONG g_requested = 0;
bool g_installed = false;

// Windows ends the process as soon as the handler returns from a close,
// logoff or shutdown event, and by force after 5 seconds; the handler holds
// it a little less than that so that the main loop can finish its frame and
// the shutdown. The process's own exit ends the wait.
constexpr DWORD CLOSE_GRACE_MS = 4000;

bool ends_the_process(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Ctrl+C or Ctrl+Break: the first asks the program to stop after its current
// frame; for a second one the handler declines and Windows ends the process.
BOOL WINAPI on_control(DWORD event) {
  if (ends_the_process(event)) {
    InterlockedExchange(&g_requested, 1);
    Sleep(CLOSE_GRACE_MS);
    return TRUE;
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return InterlockedExchange(&g_requested, 1) == 0 ? TRUE : FALSE;
}

}  // namespace

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = SetConsoleCtrlHandler(on_control, TRUE) != 0;
}

void restore_signal_handlers() {
  if (!g_installed) return;
  SetConsoleCtrlHandler(on_control, FALSE);
  g_installed = false;
}

void request() { InterlockedExchange(&g_requested, 1); }

bool requested() { return g_requested != 0; }

void clear() { InterlockedExchange(&g_requested, 0); }

}  // namespace wm_exit
