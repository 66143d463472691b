#include "host/emergency.h"

#include <signal.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

#include "util/pending_file.h"

namespace host {

namespace {

std::atomic<void (*)()> g_emergency{nullptr};
std::atomic<bool> g_emergency_done{false};

// Every signal whose default action ends the process, but those the platform itself turns
// into an orderly end (SIGINT, SIGTERM, SIGHUP, SIGALRM) and SIGKILL: the host must get its
// state back before the process goes, whichever it is.
constexpr int kEndingSignals[] = {SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

struct Saved {
  int sig;
  struct sigaction action;
};
std::vector<Saved> g_saved;  // the handlers replaced, to put back

void on_ending_signal(int sig) {
  emergency_restore();
  util::remove_pending_files();
  signal(sig, SIG_DFL);
  raise(sig);  // not blocked (SA_NODEFER): the default action, and the status 128 + sig
}

void take(int sig) {
  struct sigaction old;
  // One the process was told to ignore (a SIGPIPE ignored by the parent) stays ignored.
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
      (old.sa_flags & SA_SIGINFO))
    return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_ending_signal;
  sa.sa_flags = SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  if (sigaction(sig, &sa, nullptr) == 0) g_saved.push_back({sig, old});
}

}  // namespace

void set_emergency_restore(void (*restore)()) {
  g_emergency = restore;
  g_emergency_done = false;
  if (restore && g_saved.empty()) {
    for (int sig : kEndingSignals) take(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
  } else if (!restore) {
    for (const Saved& s : g_saved) sigaction(s.sig, &s.action, nullptr);
    g_saved.clear();
  }
}

void emergency_restore() {
  void (*restore)() = g_emergency.load();
  if (restore && !g_emergency_done.exchange(true)) restore();
}

}  // namespace host
