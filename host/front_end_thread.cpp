#include "host/front_end_thread.h"

#include <signal.h>

namespace host {

std::thread start_front_end_thread(std::function<void()> body) {
  sigset_t held_signals, old;
  sigemptyset(&held_signals);
  // SIGPIPE too: a front end's write to a display server that went away then fails with
  // EPIPE, which the display library reports as a lost connection, instead of ending the
  // process by the signal (console text to a closed pipe is the main thread's, and keeps it).
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGWINCH, SIGUSR1, SIGUSR2, SIGPIPE})
    sigaddset(&held_signals, sig);
  pthread_sigmask(SIG_BLOCK, &held_signals, &old);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace host
