// tick_probe end to end: a program that starts on a tick edge, then waits for the retrace,
// polls the keyboard and reads the tick count once a frame, through each way a DOS program
// reads it, on both clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "machine/timer.h"
#include "machine/vga.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::run_program;
using testing_support::RunResult;

struct Report {
  bool ok = false;
  int frames = 0, ticks = 0, still = 0, differ = 0;
};

Report parse(const std::string& out) {
  Report r;
  r.ok = std::sscanf(out.c_str(), "frames %d ticks %d still %d differ %d", &r.frames, &r.ticks,
                     &r.still, &r.differ) == 4;
  return r;
}

// 700 frames of the beam are 700 / 70.086 s of machine time: 181.8 ticks.
const double kTicksIn700Frames = 700 * machine::kTicksPerSecond / machine::kRefreshHz;

TEST(TickProbe, TheVirtualClockKeepsTheBeamsTimeEveryWayTheCountIsRead) {
  for (const char* way : {"c", "f", "z", "i", "a"}) {
    SCOPED_TRACE(way);
    RunResult run = run_program("tick_probe", {std::string("--keys=") + way, "--clock=virtual"});
    ASSERT_EQ(run.status, 0) << run.err;
    Report r = parse(run.out);
    ASSERT_TRUE(r.ok) << run.out;
    EXPECT_EQ(r.frames, 700);
    // The first wait may end anywhere in its frame: 699 to 700 frames' time.
    EXPECT_NEAR(r.ticks, kTicksIn700Frames, 1.5);
    // A tick every 3.85 frames: the count the spin ended on and the frames up to the next
    // tick, at most five readings of one count.
    EXPECT_LE(r.still, 5);
    EXPECT_EQ(r.differ, 0);
  }
}

// On the host's clock, time is what the host gave, and a loaded host may hold the program
// back for a while (a wait for the retrace then ends a frame or more late). So the bounds
// come from the frames the program waited for and the time the run took: 700 waits are at
// least 699 frames of host time, and no more ticks than the whole run's time holds. The count
// must not stand still for a second's frames: 70 retraces seen are 70 frames of host time.
TEST(TickProbe, TheRealClockNeverFreezesWhateverWayTheCountIsRead) {
  const auto begin = std::chrono::steady_clock::now();
  // A loaded host misses many of the 63-microsecond retraces (24 such runs at once, load 48
  // on 15 CPUs, took 45 to 60 s each): an hour rather than the headless minute.
  RunResult run = run_program("tick_probe", {"--keys=a", "--clock=real", "--timeout=3600"});
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  ASSERT_EQ(run.status, 0) << run.err;
  Report r = parse(run.out);
  ASSERT_TRUE(r.ok) << run.out;
  EXPECT_GE(r.ticks, int(699 * machine::kTicksPerSecond / machine::kRefreshHz) - 1);
  EXPECT_LE(r.ticks, int(took * machine::kTicksPerSecond) + 1);
  EXPECT_LT(r.still, 70);
  // The ways are read a few microseconds apart: they part only when a tick falls between
  // (a way that is not brought up to date lags in about a quarter of the frames).
  EXPECT_LE(r.differ, 7);
}

}  // namespace
