// main(): machine options -> machine -> the program's entry point -> host restored -> status.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/machine.h"

namespace {

volatile sig_atomic_t g_alarms = 0;

void on_signal(int sig) {
  pc::request_exit(sig == SIGINT ? 130 : sig == SIGHUP ? 129 : 143);
}

// First alarm: ask the program to stop at its next sync point. If it does not get there
// within a few seconds, end the process anyway.
void on_alarm(int) {
  if (g_alarms == 0) {
    g_alarms = 1;
    pc::request_exit(124);
    alarm(5);
  } else {
    static const char msg[] = "vgakit: time-out\n";
    (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
    pc::emergency_restore();
    _exit(124);
  }
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "program";
  if (size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);

  pc::MachineOptions options;
  std::string error;
  if (!pc::parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(pc::usage(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s (vgakit) 0.1.0\n", program.c_str());
    return 0;
  }

  bool automatic = options.display == pc::DisplayKind::automatic;
  options.display = pc::resolve_display(options.display);
  std::unique_ptr<pc::FrontEnd> front_end;
  if (options.display != pc::DisplayKind::none) {
    front_end = pc::make_front_end(options.display, options, &error);
    if (!front_end) {
      if (!automatic) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
      }
      std::fprintf(stderr, "%s: %s; running without a display\n", program.c_str(), error.c_str());
      options.display = pc::DisplayKind::none;
    }
  }
  if (!options.timeout_seconds && options.display == pc::DisplayKind::none)
    options.timeout_seconds = 60;

  install(SIGINT, on_signal);
  install(SIGTERM, on_signal);
  install(SIGHUP, on_signal);
  if (options.timeout_seconds) {
    install(SIGALRM, on_alarm);
    struct itimerval it{};
    double t = *options.timeout_seconds;
    it.it_value.tv_sec = time_t(t);
    it.it_value.tv_usec = suseconds_t((t - double(time_t(t))) * 1e6);
    if (it.it_value.tv_sec == 0 && it.it_value.tv_usec == 0) it.it_value.tv_usec = 1;
    setitimer(ITIMER_REAL, &it, nullptr);
  }

  int status;
  {
    // The terminal front end draws on the terminal: console text reaches it through the
    // emulated screen, not through stdout as well.
    bool drawn_on_stdout = options.display == pc::DisplayKind::terminal && isatty(STDOUT_FILENO);
    pc::Machine machine(options, std::move(front_end), drawn_on_stdout ? nullptr : stdout);
    try {
      status = dos_main();
    } catch (const pc::ProgramExit& e) {
      status = e.status;
    }
    if (status == 124) std::fputs("vgakit: time-out\n", stderr);
    machine.record_exit();
  }
  std::fflush(stdout);
  return status;
}
