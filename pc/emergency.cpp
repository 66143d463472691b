/*
 * Holds one restore callback and runs it at most once per registration, on a direct call or on a
 * fatal signal. Registering a callback hooks the signals, and registering null puts the saved
 * handlers back.
 */
#include "pc/emergency.h"

#include <signal.h>

#include <atomic>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

std::atomic<void (*)()> g_emergency{nullptr};
std::atomic<bool> g_emergency_done{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction g_saved_fatal[std::size(kFatalSignals)];
bool g_fatal_installed = false;

void on_fatal(int sig) {
  emergency_restore();
  // With the default action back, raising the signal again ends the process as that signal would
  // have.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void set_emergency_restore(void (*restore)()) {
  g_emergency = restore;
  g_emergency_done = false;
  // A crash must not leave the host terminal unusable either.
  if (restore && !g_fatal_installed) {
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_handler = on_fatal;
      // Keeps the signal unblocked inside its own handler, so the raise there acts at once.
      sa.sa_flags = SA_NODEFER;
      sigemptyset(&sa.sa_mask);
      sigaction(kFatalSignals[i], &sa, &g_saved_fatal[i]);
    }
    g_fatal_installed = true;
  } else if (!restore && g_fatal_installed) {
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
      sigaction(kFatalSignals[i], &g_saved_fatal[i], nullptr);
    g_fatal_installed = false;
  }
}

void emergency_restore() {
  void (*restore)() = g_emergency.load();
  // The exchange lets only the first caller through, so a crash inside the callback does not start
  // it again.
  if (restore && !g_emergency_done.exchange(true)) restore();
}

}  // namespace pc
