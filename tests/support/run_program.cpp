#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
// The test process's temporary directories, removed when it ends (not by forked children,
// which may end through exit() too). VGAKIT_KEEP_TEST_DIRS=1 keeps them for a look.
class TempDirs {
 public:
  void add(const std::string& dir) { dirs_.push_back(dir); }
  ~TempDirs() {
    if (getpid() != owner_ || std::getenv("VGAKIT_KEEP_TEST_DIRS")) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    for (const std::string& dir : dirs_) fs::remove_all(dir, ignored);
  }

 private:
  pid_t owner_ = getpid();
  std::vector<std::string> dirs_;
};
TempDirs& temp_dirs() {
  // Built on first use and destroyed at normal process exit, which is what triggers the removal.
  static TempDirs dirs;
  return dirs;
}
}  // namespace

std::string make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "vgakit-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so `pattern` then holds the real name.
  char* dir = mkdtemp(pattern.data());
  if (!dir) return std::string();
  temp_dirs().add(dir);
  return std::string(dir);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

PngImage RunResult::shot(int n) const {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", n);
  return read_png(shot_path(name));
}

PngImage RunResult::exit_shot() const { return read_png(shot_path("exit")); }

int RunResult::shots() const {
  // Counting stops at the first gap: with 0001, 0002 and 0004 present, the result is 2.
  int n = 0;
  while (true) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", n + 1);
    if (!fs::exists(shot_path(name))) return n;
    ++n;
  }
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& files) {
  return run_program(program, args, files, RunOptions{});
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& files, const RunOptions& how) {
  RunResult r;
  r.dir = make_temp_dir();
  for (const std::string& entry : files) {
    std::string from = entry, name;
    if (size_t eq = entry.find('='); eq != std::string::npos)
      from = entry.substr(0, eq), name = entry.substr(eq + 1);
    else
      name = fs::path(entry).filename().string();
    fs::copy_file(from, fs::path(r.dir) / name, fs::copy_options::overwrite_existing);
  }
  std::string binary = program[0] == '/' ? program : std::string(VGAKIT_BIN_DIR) + "/" + program;
  std::vector<std::string> argv_s = {binary};
  if (how.machine_options) argv_s.insert(argv_s.end(), {"--display=none", "--record=record"});
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::string out_path = r.dir + "/.stdout", err_path = r.dir + "/.stderr";

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : how.env) {
      size_t eq = e.find('=');
      if (eq == std::string::npos) unsetenv(e.c_str());
      else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    if (chdir(r.dir.c_str()) != 0) _exit(127);
    std::FILE* o = std::freopen(out_path.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err_path.c_str(), "w", stderr);
    std::FILE* i = std::freopen("/dev/null", "r", stdin);
    if (!o || !e || !i) _exit(127);
    // Permissions mean nothing to root: a test of them drops it (its output files stay open).
    if (how.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(127);
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  bool ended = false;
  if (how.signal != 0 && pid > 0) {
    // The program's text is there once it has flushed it; a program that ends first, or does
    // not write it within a minute, gets the signal anyway and the test sees what it left.
    auto give_up = start + std::chrono::seconds(60);
    while (read_file(out_path).find(how.signal_once_out) == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
      if (waitpid(pid, &wstatus, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) kill(pid, how.signal);
  }
  if (!ended) waitpid(pid, &wstatus, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.signalled = WIFSIGNALED(wstatus);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  // The machine answers every call the programs make: a line about one it does not is a
  // fault of the machine's, whichever program's test sees it.
  if (!how.not_emulated_expected && r.err.find(" is not emulated") != std::string::npos)
    ADD_FAILURE() << program << " called what the machine does not answer:\n" << r.err;
  return r;
}

}  // namespace testing_support
