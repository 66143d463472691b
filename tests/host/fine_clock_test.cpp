// FineClock against a simulated coarse clock as Chromium's performance.now() is without
// cross-origin isolation: 100 µs steps, each step taken at a random point of its interval.
#include "host/web/fine_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

constexpr double kStepMs = 0.1;

// The coarse value at true time t (ms): the step below t, or the one above once t has passed
// that step's threshold (the same random threshold every time the step is asked about).
double coarse_at(double t, double step) {
  const int64_t below = int64_t(std::floor(t / step));
  std::mt19937_64 rng(uint64_t(below) * 0x9E3779B97F4A7C15ull);
  const double threshold = std::uniform_real_distribution<double>(0, step)(rng);
  return double(t - double(below) * step >= threshold ? below + 1 : below) * step;
}

struct Reading {
  double worst_lag = 0;   // how far the fine time fell behind the true time
  double worst_lead = 0;  // and went ahead of it
  double biggest_move = 0;  // the largest move of the fine time at one read
  bool backwards = false;
};

// Reads `reads` times at true times t0, t0 + gap(i), ...; the first `settle` reads not judged.
template <class Gap>
Reading run_clock(host::FineClock& clock, double& t, int reads, Gap gap, int settle = 20000,
              double step = kStepMs) {
  Reading r;
  double last = -1;
  for (int i = 0; i < reads; ++i) {
    t += gap(i);
    const double fine = clock.now(coarse_at(t, step));
    if (last >= 0 && fine < last) r.backwards = true;
    if (i >= settle) {
      r.worst_lag = std::max(r.worst_lag, t - fine);
      r.worst_lead = std::max(r.worst_lead, fine - t);
      r.biggest_move = std::max(r.biggest_move, fine - last);
    }
    last = fine;
  }
  return r;
}

TEST(FineClock, ReadsInALoopMoveTheTimeInSmallStepsCloseToTheTruth) {
  // Reads as a status-port loop makes them (0.1 to 2 µs apart), steady and uneven.
  struct Case {
    const char* name;
    double gap_us;
    bool uneven;
  } cases[] = {{"0.1 us", 0.1, false}, {"0.3 us", 0.3, false}, {"2 us", 2.0, false},
               {"0.1 to 0.5 us", 0.1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::FineClock clock;
    double t = 1000;
    std::mt19937 rng(7);
    const Reading r = run_clock(clock, t, 400000, [&](int) {
      return (c.uneven ? std::uniform_real_distribution<double>(c.gap_us, 5 * c.gap_us)(rng)
                       : c.gap_us) / 1000;
    });
    EXPECT_FALSE(r.backwards);
    EXPECT_NEAR(clock.step_size(), kStepMs, 1e-9);
    // Within two steps of the true time either way.
    EXPECT_LE(r.worst_lag, 2 * kStepMs);
    EXPECT_LE(r.worst_lead, 2 * kStepMs);
    // No read moves the time on by more than a few reads' worth: far less than a line
    // blank (6.4 µs), so a loop of reads sees every one.
    const double most_ms = (c.uneven ? 5 : 1) * c.gap_us / 1000 * host::FineClock::kCatchUpPace * 2;
    EXPECT_LE(r.biggest_move, most_ms);
  }
}

// The program away for a while between two reads: under a millisecond (the worker's thread
// not run for a moment) is caught up at a few reads' pace, every line passed; more is
// taken at once.
TEST(FineClock, AJumpIsCaughtUpWithinAMillisecondAndTakenAtOnceBeyond) {
  for (double away_ms : {0.6, 3.0, 20.0}) {
    SCOPED_TRACE(away_ms);
    host::FineClock clock;
    double t = 1000;
    run_clock(clock, t, 50000, [](int) { return 0.0002; });
    const double before = clock.now(coarse_at(t, kStepMs));
    t += away_ms;
    const double after = clock.now(coarse_at(t, kStepMs));
    if (away_ms > host::FineClock::kCatchUpMs) {
      EXPECT_NEAR(after, t, 2 * kStepMs);
      continue;
    }
    EXPECT_LE(after - before, 0.0002 * host::FineClock::kCatchUpPace * 2);
    // Caught up within the reads of a third of the time away, at four times their pace.
    const Reading r = run_clock(clock, t, int(away_ms / 0.0002 / 2), [](int) { return 0.0002; }, 1);
    EXPECT_LE(r.biggest_move, 0.0002 * host::FineClock::kCatchUpPace * 2);
    EXPECT_NEAR(clock.now(coarse_at(t, kStepMs)), t, 2 * kStepMs);
  }
}

// A clock of fine steps, reads near and far apart: each time as it comes.
TEST(FineClock, AFineClockIsPassedOnAsItIs) {
  host::FineClock clock;
  for (double t : {5.0, 5.000001, 5.25, 5.250005, 5.2501, 5.7, 5.700002, 7.5, 7.500002})
    EXPECT_DOUBLE_EQ(clock.now(t), t);
}

}  // namespace
