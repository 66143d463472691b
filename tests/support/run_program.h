// Runs a built program as a user would, headless, and collects what it left behind.
#pragma once
#include <string>
#include <vector>

#include "tests/support/png_read.h"

namespace testing_support {

struct RunResult {
  int status = -1;        // exit status, or 128 + signal
  bool signalled = false; // ended by a signal's default action rather than by exiting
  std::string out, err;   // standard output and standard error
  std::string dir;        // working directory: the program's files and record/ screenshots
  double seconds = 0;     // host time the run took
  // Screenshot n (1-based) or "exit".
  PngImage shot(int n) const;
  PngImage exit_shot() const;
  std::string shot_path(const std::string& name) const { return dir + "/record/" + name + ".png"; }
  // Number of numbered screenshots taken.
  int shots() const;
};

// Runs bin/`program` (or `program` itself, an absolute path) in a fresh directory with --display=none --record=record and `args`.
// `files` are copied into the directory first (absolute paths; each keeps its base name,
// or "path=name" to rename).
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& files = {});

// How to run it, beyond the arguments.
struct RunOptions {
  std::vector<std::string> env;     // in the child: "NAME=value" sets, "NAME" removes
  int signal = 0;                   // sent to the program once its standard output holds
  std::string signal_once_out;      // this text (or at once, when it is empty)
  bool unprivileged = false;        // run as nobody when the tests run as root
  bool machine_options = true;      // false: `args` alone (a command that is no DOS program)
  bool not_emulated_expected = false;  // a call the machine does not answer is no failure
};
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& files, const RunOptions& how);

// A fresh temporary directory for a test.
std::string make_temp_dir();
// The whole of a file (empty when it cannot be read).
std::string read_file(const std::string& path);
// Writes bytes to a file; returns false on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testing_support
