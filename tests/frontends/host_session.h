// What the front-end tests need of the host: child processes they can wait for with a
// time limit, shell commands, the wake-ups of a waiting frontend_probe.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend_tests {

// True when `tool` is on the PATH.
bool have_tool(const std::string& tool);
// Runs `command` with sh; returns its standard output (status in *status when given).
std::string shell(const std::string& command, int* status = nullptr);
// Polls `done` every 50 ms for up to `seconds`; true once it holds.
bool wait_until(const std::function<bool()>& done, double seconds);

class Child {
 public:
  // Starts argv[0] in `dir` with `env` ("NAME=value") added, stdout and stderr to files.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& dir, const std::string& out_path, const std::string& err_path);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status (128 + signal for a signal), or -1 if still running after `seconds`.
  int wait(double seconds);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string read_text(const std::string& path);

// How often the host's threads woke while frontend_probe waited for a key, between two of its
// reports (key 'w', appended to DIR/wake_ups), and how long that took at most, as measured
// from outside (a slow host only lengthens it).
struct WakeUps {
  uint64_t program_thread = 0;
  uint64_t front_end_thread = 0;
  double seconds = 0;
};
// Types 'w' with `type_w`, lets `seconds` pass, types it again; nothing if a report did not
// come. The probe must be waiting for a key in text mode, with no report written yet.
std::optional<WakeUps> wake_ups_over(const std::string& dir, const std::function<void()>& type_w,
                                     double seconds);
// The most times a thread of a program waiting for a key may wake in `seconds`: every 0.1 s
// (the longest sleep of the program's wait, the window's idle look at its queue), and for the
// key that asks for the report and the frame that shows it. A thread that spins or sleeps in
// short steps wakes hundreds of times a second.
uint64_t most_wake_ups(double seconds);

}  // namespace frontend_tests
