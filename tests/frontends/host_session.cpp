/*
 * Runs shell commands and child processes for tests and polls for results against a steady clock.
 * A child's end is noticed only when running() polls for it; that call reaps the process and
 * stores its status, which wait() and the destructor then rely on. Wake-ups are the difference
 * between two reports read back from a file the probe appends to.
 */
#include "tests/frontends/host_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace frontend_tests {

bool have_tool(const std::string& tool) {
  int status = -1;
  shell("command -v " + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string shell(const std::string& command, int* status) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // A shell ended by a signal has no exit status and gives -1, like a failed popen.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool wait_until(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // Tested before the clock, so `done` runs at least once even with a limit of 0.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir, const std::string& out_path, const std::string& err_path) {
  pid_ = fork();
  if (pid_ == 0) {
    // Comes first, so relative output paths and a relative argv[0] are resolved inside `dir`.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!std::freopen(out_path.c_str(), "w", stdout) ||
        !std::freopen(err_path.c_str(), "w", stderr) || !std::freopen("/dev/null", "r", stdin))
      _exit(127);
    setsid();  // no controlling terminal: the program must use the display it is given
    // putenv keeps the pointer, not a copy; the strings in `env` stay alive until execv.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent by fork.
    _exit(127);
  }
}

Child::~Child() {
  if (running()) {
    kill(pid_, SIGKILL);
    wait(5);
  }
}

bool Child::running() {
  // A failed fork leaves pid_ at -1, which must not reach kill, where it means every process. A
  // reaped pid may be reused, so a stored status ends the polling.
  if (pid_ <= 0 || status_ >= 0) return false;
  int st;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

int Child::wait(double seconds) {
  wait_until([this] { return !running(); }, seconds);
  return status_;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// The reports frontend_probe has written so far, oldest first.
std::vector<WakeUps> reports(const std::string& dir) {
  std::vector<WakeUps> out;
  std::istringstream in(read_text(dir + "/wake_ups"));
  WakeUps w;
  while (in >> w.program_thread >> w.front_end_thread) out.push_back(w);
  return out;
}

}  // namespace

std::optional<WakeUps> wake_ups_over(const std::string& dir, const std::function<void()>& type_w,
                                     double seconds) {
  auto start = std::chrono::steady_clock::now();  // before the first report's counts
  type_w();
  if (!wait_until([&] { return reports(dir).size() >= 1; }, 30)) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  type_w();
  if (!wait_until([&] { return reports(dir).size() >= 2; }, 30)) return std::nullopt;
  std::vector<WakeUps> r = reports(dir);
  WakeUps w;
  w.program_thread = r[1].program_thread - r[0].program_thread;
  w.front_end_thread = r[1].front_end_thread - r[0].front_end_thread;
  w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return w;
}

// For 1.5 seconds: 15 + 10 = 25; a fraction is cut off.
uint64_t most_wake_ups(double seconds) { return uint64_t(seconds * 10) + 10; }

}  // namespace frontend_tests
