// What the front-end tests need of the host: child processes they can wait for with a
// time limit, shell commands, CPU time used by a process.
#pragma once
#include <sys/types.h>

#include <functional>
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
  // CPU time the process has used so far (user + system), in seconds.
  double cpu_seconds() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string read_text(const std::string& path);
// CPU time process `pid` has used so far (user + system), in seconds.
double cpu_seconds_of(pid_t pid);

}  // namespace frontend_tests
