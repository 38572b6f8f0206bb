#include <signal.h>

#include "kivutils/exit_signals.h"

namespace kivutils {
namespace {

volatile sig_atomic_t g_received = 0;

void on_signal(int signo) {
  if (g_received != 0) {
    signal(signo, SIG_DFL);
    raise(signo);
    return;
  }
  g_received = 1;
}

}  // namespace

void install_exit_signal_handlers() {
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool exit_signal_received() { return g_received != 0; }

}  // namespace kivutils
