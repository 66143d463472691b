// SparseClock on a simulated clock: how far apart the reads come for calls of a given length,
// and how soon it reads at every call again once the calls slow down.
#include "host/sparse_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using host::SparseClock;
using Micros = std::chrono::duration<double, std::micro>;

// The clock under test on simulated time: `t` now, `last` its last read.
struct Simulation {
  SparseClock clock;
  SparseClock::Clock::time_point t{}, last{};

  // The gaps between the reads made over `calls` calls of `call_us` each; `others_timed`:
  // another reader read the clock at each call (and the caller says so).
  std::vector<double> read_gaps(double call_us, int calls, bool others_timed = false) {
    std::vector<double> gaps;
    for (int i = 0; i < calls; ++i) {
      t += std::chrono::duration_cast<SparseClock::Clock::duration>(Micros(call_us));
      if (!(others_timed ? clock.due(t) : clock.due())) continue;
      gaps.push_back(Micros(t - last).count());
      clock.read(t);
      last = t;
    }
    return gaps;
  }
};

TEST(SparseClock, ReadsAboutEveryQuarterMillisecondToMillisecond) {
  // Calls far shorter than the quarter millisecond, near it, and longer than the millisecond.
  for (double call_us : {0.05, 0.3, 2.0, 9.0, 120.0, 400.0, 1500.0}) {
    SCOPED_TRACE(call_us);
    Simulation sim;
    sim.read_gaps(call_us, 200000);  // settles
    std::vector<double> gaps = sim.read_gaps(call_us, 200000);
    ASSERT_FALSE(gaps.empty());
    // Never older than a millisecond, unless one call alone takes longer.
    EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), std::max(1000.0, call_us) + 1e-6);
    // Few reads: a quarter millisecond apart, or as many calls apart as it ever waits.
    const double fewest = std::min(250.0, SparseClock::kMostCallsPerRead * call_us);
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), fewest - 1e-6);
  }
}

TEST(SparseClock, CallsThatSlowDownAreReadEachTimeAfterOneLongGap) {
  Simulation sim;
  sim.read_gaps(2.0, 100000);
  const uint32_t stride = sim.clock.calls_per_read();
  ASSERT_GT(stride, 1u);
  std::vector<double> gaps = sim.read_gaps(700.0, int(stride) + 50);
  ASSERT_GE(gaps.size(), 50u);
  EXPECT_LE(gaps[0], stride * 700.0 + 1e-6);
  for (size_t i = 1; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 700.0, 1e-6) << i;
}

// Calls that slow down where another reader sees the time: read at the first call more than
// a millisecond after the last read, and at every call from then on.
TEST(SparseClock, CallsThatSlowDownUnderAnotherReaderAreReadWithinAMillisecond) {
  Simulation sim;
  sim.read_gaps(2.0, 100000);
  ASSERT_GT(sim.clock.calls_per_read(), 1u);
  std::vector<double> gaps = sim.read_gaps(700.0, 50, true);
  ASSERT_GE(gaps.size(), 40u);
  EXPECT_LE(gaps[0], 1000.0 + 700.0 + 1e-6);
  for (size_t i = 1; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 700.0, 1e-6) << i;
  // While the calls are quick, what others read does not make this clock read more often.
  Simulation quick;
  quick.read_gaps(2.0, 100000);
  std::vector<double> quick_gaps = quick.read_gaps(2.0, 100000, true);
  const double fewest = std::min(250.0, SparseClock::kMostCallsPerRead * 2.0);
  EXPECT_GE(*std::min_element(quick_gaps.begin(), quick_gaps.end()), fewest - 1e-6);
}

TEST(SparseClock, ReadsAtTheCallAfterAWait) {
  Simulation sim;
  sim.read_gaps(2.0, 100000);
  ASSERT_GT(sim.clock.calls_per_read(), 1u);
  if (sim.clock.due()) sim.clock.read(sim.t);  // now a call or more away from the next read
  sim.clock.read_at_next_call();
  EXPECT_TRUE(sim.clock.due());
}

}  // namespace
