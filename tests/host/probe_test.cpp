// The probe program run end to end through the machine options, as a user runs it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "tests/support/run_program.h"

namespace {

using testing_support::run_program;
using testing_support::RunResult;
namespace fs = std::filesystem;

TEST(Probe, RunsThroughBothModes) {
  RunResult r = run_program("probe_program", {"--keys=a b q"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, "ticks 0keys 97 98\nticks 1\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.shots(), 3);
  // Shot 1: mode 0x13 before 'a' was taken: the ramp on row 100, entry 1 turned red.
  testing_support::PngImage s1 = r.shot(1);
  ASSERT_TRUE(s1.ok);
  EXPECT_TRUE(s1.indexed);
  ASSERT_EQ(s1.width, 320);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(s1.pixels[100 * 320 + x], x & 255) << x;
  EXPECT_EQ(s1.palette[3], 255);
  EXPECT_EQ(s1.palette[4], 0);
  EXPECT_EQ(s1.palette[5], 0);
  int white = 0;  // "ticks 0" in colour 15 on the top text row
  for (int i = 0; i < 320 * 8; ++i) white += s1.pixels[i] == 15;
  EXPECT_GT(white, 20);
  for (int i = 320 * 8; i < 320 * 100; ++i) ASSERT_EQ(s1.pixels[i], 0) << i;
  // Shot 3: text mode, before 'q'; the exit shot is the same screen.
  EXPECT_FALSE(r.shot(3).indexed);
  EXPECT_EQ(r.shot(3).width, 640);
  std::string text = "keys 97 98\nticks 1\n" + std::string(23, '\n');
  EXPECT_EQ(testing_support::read_file(r.dir + "/record/0003.txt"), text);
  EXPECT_EQ(testing_support::read_file(r.dir + "/record/exit.txt"), text);
  EXPECT_TRUE(r.exit_shot().ok);
}

TEST(Probe, TickWordFollowsTheOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--keys=a b 3:q"}, "ticks 0keys 97 98\nticks 3\n"},
      {{"--keys=a b 3:q", "--ticks=65535"}, "ticks 65535keys 97 98\nticks 2\n"},
      // the second getch waits for b (one tick); q comes with poll 7: floor(7 / 2) = 3
      {{"--keys=a 4:b 7:q", "--polls-per-tick=2"}, "ticks 0keys 97 98\nticks 4\n"},
      {{"--keys=a b 10:q", "--ticks=100", "--polls-per-tick=5"}, "ticks 100keys 97 98\nticks 102\n"},
  };
  for (const auto& c : cases) {
    RunResult r = run_program("probe_program", c.args);
    EXPECT_EQ(r.status, 3) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

TEST(Probe, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_has;
  } cases[] = {
      {{"--keys=a b x"}, 4, ""},
      {{"--keys=e"}, 5, ""},                    // dos_exit(5)
      {{"--keys=a"}, 125, "no more"},           // waits for a key the script does not hold
      {{}, 125, "no more"},
      {{"--keys=a b", "--timeout=0.3"}, 124, "time-out"},  // polls for ever
      // spins without a sync point: ended at once after the grace period, no exit shot
      {{"--keys=s", "--timeout=0.3"}, 124, "time-out"},
      {{"--bogus=1"}, 2, "--bogus"},
      {{"--keys=<nope>"}, 2, "<nope>"},
      {{"--heap=lots"}, 2, "--heap"},
      {{"--record=/dev/null/shots"}, 2, "--record"},  // a directory that cannot be made
      {{"extra"}, 2, "extra"},
  };
  for (const auto& c : cases) {
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    RunResult r = run_program("probe_program", c.args);
    EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << name << ": " << r.err;
    // Option errors and the platform's own lines alike begin with the program's name.
    for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
      EXPECT_EQ(r.err.compare(at, 15, "probe_program: "), 0) << name << ": " << r.err;
    if (c.status == 2) {  // nothing ran: no output, no screenshots, one line of error
      EXPECT_EQ(r.out, "") << name;
      EXPECT_FALSE(fs::exists(r.dir + "/record")) << name;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << name;
    } else if (c.args.empty() || c.args[0] != "--keys=s") {
      EXPECT_TRUE(r.exit_shot().ok) << name;
    }
  }
}

// Once the probe polls in text mode, each signal ends the run through the machine's own way
// out: the program exits (it is not killed) with the signal's status, and the screen it
// left is recorded.
TEST(Probe, SignalsEndTheRunWithTheirStatus) {
  const int cases[][2] = {{SIGINT, 130}, {SIGHUP, 129}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c[0]);
    testing_support::RunOptions how;
    how.signal = c[0];
    how.signal_once_out = "keys 97 98\n";
    RunResult r = run_program("probe_program", {"--keys=a b"}, {}, how);
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.status, c[1]) << r.err;
    EXPECT_EQ(r.out, "ticks 0keys 97 98\n");
    EXPECT_TRUE(r.exit_shot().ok);
    EXPECT_EQ(testing_support::read_file(r.dir + "/record/exit.txt"),
              "keys 97 98\n" + std::string(24, '\n'));
  }
}

TEST(Probe, TheVirtualClockRepeatsARunByteForByte) {
  std::vector<std::string> args = {"--keys=a 40:b 300:q", "--ticks=77", "--polls-per-tick=3"};
  RunResult a = run_program("probe_program", args), b = run_program("probe_program", args);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.out, b.out);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(a.dir + "/record")) names.push_back(e.path().filename());
  EXPECT_EQ(names.size(), 7u);  // 3 shots, exit.png, the two text files and the marker
  EXPECT_EQ(a.out, "ticks 77keys 97 98\nticks 178\n");  // 77 + 1 waited read + 300 / 3
  for (const std::string& n : names)
    EXPECT_EQ(testing_support::read_file(a.dir + "/record/" + n), testing_support::read_file(b.dir + "/record/" + n)) << n;
}

TEST(Probe, AutomaticDisplayIsNoneWithoutADisplayOrTerminal) {
  testing_support::RunOptions how;
  how.env = {"DISPLAY", "WAYLAND_DISPLAY"};
  RunResult r = run_program("probe_program", {"--display=auto", "--keys=a b q"}, {}, how);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "ticks 0keys 97 98\nticks 1\n");  // the virtual clock of a headless run
}

TEST(Probe, HelpAndVersion) {
  RunResult help = run_program("probe_program", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: probe_program", 0), 0u) << help.out;
  RunResult version = run_program("probe_program", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("vgakit"), std::string::npos);
}

}  // namespace
