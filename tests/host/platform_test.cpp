// main()'s work in-process: every way out of a program restores the front end's host state
// once and gives its status; the time-out defaults; the signal handlers come and go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "machine/dos.h"
#include "host/machine.h"
#include "host/platform.h"
#include "util/pending_file.h"

namespace {

// Counts what the machine asks of it; types a key on its third wait, asks to quit when told.
struct FakeLog {
  int made = 0, presents = 0, pumps = 0, waits = 0, restores = 0;
  bool quit = false;
  int signal_in_wait = 0;
  int quit_at_wait = 0;  // the window is closed during this wait (counted from 1)
  bool announce_restore = false;
  double longest_wait = 0;
};
FakeLog g_log;

class FakeFrontEnd : public host::FrontEnd {
 public:
  void present(const machine::Frame&) override { ++g_log.presents; }
  void pump(machine::Keyboard&) override { ++g_log.pumps; }
  void wait(machine::Keyboard& keyboard, double seconds) override {
    g_log.longest_wait = std::max(g_log.longest_wait, seconds);
    if (g_log.signal_in_wait) raise(g_log.signal_in_wait);
    if (++g_log.waits == g_log.quit_at_wait) g_log.quit = true;
    if (g_log.waits == 3) keyboard.type(0x2C7A);  // z
  }
  bool quit_requested() const override { return g_log.quit; }
  void restore() override {
    if (++g_log.restores == 1 && g_log.announce_restore) std::fputs("host restored\n", stderr);
  }
};

std::unique_ptr<host::FrontEnd> make_fake(host::DisplayKind, const host::MachineOptions&, std::string*) {
  ++g_log.made;
  return std::make_unique<FakeFrontEnd>();
}

int run(std::vector<std::string> args, int (*entry)()) {
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  g_log = FakeLog{};
  std::FILE* sink = std::tmpfile();
  int status = host::platform_main(int(argv.size()), argv.data(), entry, make_fake, sink, sink);
  std::fclose(sink);
  return status;
}

struct WayOut {
  const char* name;
  int (*entry)();
  int status;
};

TEST(Platform, EveryWayOutRestoresTheHostOnce) {
  const WayOut cases[] = {
      {"return", [] { return 7; }, 7},
      {"dos_exit", []() -> int { dos_exit(9); }, 9},
      {"dos_exit in graphics mode", []() -> int {
         REGPACK r{};
         r.r_ax = 0x13;
         intr(0x10, &r);
         dos_exit(0);
       }, 0},
      {"SIGINT", [] { raise(SIGINT); return kbhit(); }, 130},
      {"SIGHUP", [] { raise(SIGHUP); return int(*my_clock); }, 129},
      {"SIGTERM", [] { raise(SIGTERM); outp(0x3C8, 0); return 0; }, 143},
      {"SIGALRM sent from outside", [] { raise(SIGALRM); return kbhit(); }, 142},
      {"SIGINT in a getch wait", [] { g_log.signal_in_wait = SIGINT; return getch(); }, 130},
      {"window closed", [] { g_log.quit = true; return getch(); }, 130},
      {"a host failure", []() -> int { throw std::runtime_error("broken"); }, 70},
      {"getch waits in the front end", [] { return getch(); }, 'z'},
  };
  for (const WayOut& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({"--display=window"}, c.entry), c.status);
    EXPECT_EQ(g_log.made, 1);
    EXPECT_EQ(g_log.restores, 1);
  }
}

TEST(PlatformDeathTest, AProgramCallingExitStillRestoresTheHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run({"--display=window"}, [] {
                g_log.announce_restore = true;
                std::exit(3);
                return 0;
              }),
              testing::ExitedWithCode(3), "host restored");
}

// A second interrupt ends the process at once: a file still under its temporary name (the
// capture being written) goes first, and its line says it was lost.
TEST(PlatformDeathTest, ASecondInterruptRemovesTheFileBeingWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static std::string dir;
  dir = testing::TempDir() + "second-interrupt";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(run({"--display=window"}, [] {
                util::PendingFile file(dir + "/run.gif");
                file.set_note("run.gif lost\n");
                if (file.create() < 0) return 1;
                raise(SIGTERM);
                raise(SIGTERM);
                return 0;
              }),
              testing::ExitedWithCode(143), "run.gif lost");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(Platform, AWaitingGetchSleepsInTheFrontEndAFrameAtATime) {
  EXPECT_EQ(run({"--display=window"}, [] { return getch(); }), 'z');
  EXPECT_EQ(g_log.waits, 3);
  EXPECT_GT(g_log.longest_wait, 0.0);
  EXPECT_LE(g_log.longest_wait, 1.0 / 70 + 1e-9);
}

// Under the virtual clock no frame falls due while getch waits; closing the window must still
// end the run.
TEST(Platform, ClosingTheWindowEndsAGetchWaitUnderTheVirtualClock) {
  EXPECT_EQ(run({"--display=window", "--clock=virtual"}, [] {
              g_log.quit_at_wait = 2;
              return getch();
            }),
            130);
  EXPECT_EQ(g_log.waits, 2);
}

TEST(Platform, HeadlessRunsEndWith125WhenTheScriptRunsOut) {
  EXPECT_EQ(run({"--display=none", "--keys=a"}, [] { return getch() + getch(); }), 125);
  EXPECT_EQ(g_log.made, 0);
}

int remaining_timeout() {
  itimerval it{};
  getitimer(ITIMER_REAL, &it);
  return int(it.it_value.tv_sec + (it.it_value.tv_usec > 0 ? 1 : 0));
}

TEST(Platform, TimeoutDefaults) {
  struct Case {
    std::vector<std::string> args;
    int seconds;
  } cases[] = {
      {{"--display=none"}, 60},
      {{"--display=window"}, 0},
      {{"--display=none", "--timeout=5"}, 5},
      {{"--display=window", "--timeout=3"}, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args, remaining_timeout), c.seconds) << c.args[0];
    EXPECT_EQ(remaining_timeout(), 0);  // disarmed after the run
  }
}

// Only the run's own timer is the time-out: a SIGALRM from outside ends the run as a signal
// even while --timeout is armed.
TEST(Platform, AnOutsideAlarmIsASignalNotTheTimeOut) {
  EXPECT_EQ(run({"--display=none", "--timeout=30"}, [] { raise(SIGALRM); return kbhit(); }), 142);
  EXPECT_EQ(run({"--display=none", "--timeout=0.01"}, [] {
              for (;;) kbhit();
              return 0;
            }),
            124);
}

TEST(Platform, BadOptionsRunNothing) {
  static bool ran;
  ran = false;
  for (const char* bad : {"--keys=<nope>", "--bogus=1", "picture.bmp"}) {
    EXPECT_EQ(run({"--display=window", bad}, [] { ran = true; return 0; }), 2) << bad;
    EXPECT_FALSE(ran);
    EXPECT_EQ(g_log.made, 0);
  }
}

TEST(Platform, SignalHandlersAreTheHostsAgainAfterTheRun) {
  struct sigaction before{}, after{};
  sigaction(SIGINT, nullptr, &before);
  run({"--display=none"}, [] { return 0; });
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST(Platform, TheClockFollowsTheDisplay) {
  EXPECT_EQ(run({"--display=none"}, [] {
    return int(host::Machine::current().timer().kind() == machine::ClockKind::virtual_clock);
  }), 1);
  EXPECT_EQ(run({"--display=window"}, [] {
    return int(host::Machine::current().timer().kind() == machine::ClockKind::real);
  }), 1);
}

// The last line of the run's text ends with a line break on a terminal, so that the shell's
// prompt starts a line of its own; in a file it stays as the program wrote it.
TEST(Platform, TheLastLineOfTextIsEndedOnATerminal) {
  struct Case {
    const char* how;
    int (*entry)();
    bool terminal;
    std::string out;
  } cases[] = {
      {"no break, terminal", [] { cprintf("rate 12"); return 0; }, true, "rate 12\n"},
      {"no break, file", [] { cprintf("rate 12"); return 0; }, false, "rate 12"},
      {"a break, terminal", [] { cprintf("done\r\n"); return 0; }, true, "done\r\n"},
      {"nothing, terminal", [] { return 0; }, true, ""},
  };
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // the bytes as written, no line-feed translation
    tcsetattr(slave, TCSANOW, &raw);
    std::FILE* out = c.terminal ? fdopen(dup(slave), "w") : std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::vector<std::string> args = {"program", "--display=none"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(host::platform_main(int(argv.size()), argv.data(), c.entry, make_fake, out, err), 0);
    std::string got;
    if (c.terminal) {
      std::fclose(out);
      fcntl(master, F_SETFL, O_NONBLOCK);
      char buf[256];
      ssize_t n;
      while ((n = read(master, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    } else {
      std::rewind(out);
      char buf[256];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) got.append(buf, n);
      std::fclose(out);
    }
    std::fclose(err);
    close(master);
    close(slave);
    EXPECT_EQ(got, c.out) << c.how;
  }
}

}  // namespace
