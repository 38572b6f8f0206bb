#include "exit_request.h"

#include <signal.h>

namespace wm_exit {
namespace {

volatile sig_atomic_t g_requested = 0;
bool g_installed = false;
struct sigaction g_old_int{};
struct sigaction g_old_term{};

// The first signal asks the program to stop after its current frame; a
// second one ends the process the default way.
void on_signal(int signo) {
  if (g_requested != 0) {
    signal(signo, SIG_DFL);
    raise(signo);
    return;
  }
  g_requested = 1;
}

}  // namespace

void install_signal_handlers() {
  if (g_installed) return;
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_old_int);
  sigaction(SIGTERM, &action, &g_old_term);
  g_installed = true;
}

void restore_signal_handlers() {
  if (!g_installed) return;
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGTERM, &g_old_term, nullptr);
  g_installed = false;
}

void request() { g_requested = 1; }

bool requested() { return g_requested != 0; }

void clear() { g_requested = 0; }

}  // namespace wm_exit
