#include <windows.h>

#include "exit_request.h"

// Windows has no SIGTERM to catch: Ctrl+C, Ctrl+Break and closing the
// console arrive as console control events on a thread of their own.
namespace wm_exit {
namespace {

volatile LONG g_requested = 0;
bool g_installed = false;

// The first event asks the program to stop after its current frame; for a
// second one the handler declines and Windows ends the process.
BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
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
