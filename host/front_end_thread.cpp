#include "host/front_end_thread.h"

#include <signal.h>

namespace pc {

std::thread start_front_end_thread(std::function<void()> body) {
  sigset_t async_signals, old;
  sigemptyset(&async_signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGWINCH, SIGUSR1, SIGUSR2})
    sigaddset(&async_signals, sig);
  pthread_sigmask(SIG_BLOCK, &async_signals, &old);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

}  // namespace pc
