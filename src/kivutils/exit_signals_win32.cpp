#include <windows.h>

#include "kivutils/exit_signals.h"

// Console control events arrive on a thread of their own. Windows ends the
// process once the handler returns from a close, logoff or shutdown event
// (by force after 5 s): the handler holds it a little less than that so the
// program can reach its next check and shut down in order.
namespace kivutils {
namespace {

volatile LONG g_received = 0;

constexpr DWORD CLOSE_GRACE_MS = 4000;

BOOL WINAPI on_control(DWORD event) {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    InterlockedExchange(&g_received, 1);
    Sleep(CLOSE_GRACE_MS);
    return TRUE;
  }
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // A second Ctrl+C is declined, and Windows ends the process.
  return InterlockedExchange(&g_received, 1) == 0 ? TRUE : FALSE;
}

}  // namespace

void install_exit_signal_handlers() {
  // Ctrl+C may come turned off from the parent (a process group of its
  // own); once the program is attached to a console, it is to reach the
  // handler all the same.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(on_control, TRUE);
}

bool exit_signal_received() { return g_received != 0; }

}  // namespace kivutils
