// How long a program takes from exec to its end, for commands that end early (--version,
// a headless run that ends at its first getch): each command is run in turn, round after
// round (so that a change in the host's load touches them alike), and the median wall time
// and CPU time (user + system, of the child alone) are reported per command.
//
//   startup_bench ROUNDS 'COMMAND ARG...' ['COMMAND ARG...' ...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench ROUNDS 'COMMAND ARG...' ...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<std::vector<std::string>> commands;
  for (int i = 2; i < argc; ++i) {
    std::istringstream words(argv[i]);
    std::vector<std::string> command;
    for (std::string w; words >> w;) command.push_back(w);
    commands.push_back(command);
  }
  std::vector<std::vector<double>> wall(commands.size()), cpu(commands.size());
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (int r = 0; r < rounds; ++r) {
    for (size_t c = 0; c < commands.size(); ++c) {
      std::vector<char*> args;
      for (std::string& w : commands[c]) args.push_back(w.data());
      args.push_back(nullptr);
      const auto start = std::chrono::steady_clock::now();
      pid_t pid;
      if (posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "startup_bench: cannot run %s\n", args[0]);
        return 1;
      }
      int status;
      rusage usage{};
      wait4(pid, &status, 0, &usage);
      const auto end = std::chrono::steady_clock::now();
      wall[c].push_back(std::chrono::duration<double, std::milli>(end - start).count());
      cpu[c].push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    }
  }
  for (size_t c = 0; c < commands.size(); ++c)
    std::printf("%8.2f ms wall %8.2f ms cpu (median of %d)  %s\n", median(wall[c]), median(cpu[c]),
                rounds, argv[2 + c]);
  return 0;
}
