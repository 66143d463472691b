// The front ends' drawing pacer: after a picture that took t, the next waits until
// t * (1 / share - 1) has passed, so that drawing keeps to its share of a core.
#include <gtest/gtest.h>

#include "host/draw_pacer.h"

namespace {

using host::DrawPacer;
using std::chrono::milliseconds;

TEST(DrawPacer, RestsInProportionToTheTimeAPictureTook) {
  const DrawPacer::Clock::time_point t0{std::chrono::seconds(100)};
  struct Case {
    double share;
    int busy_ms;
    int rest_ms;  // busy * (1 / share - 1)
  } cases[] = {{0.25, 4, 12}, {0.25, 100, 300}, {0.5, 10, 10}, {0.1, 5, 45}};
  for (const Case& c : cases) {
    DrawPacer pacer(c.share);
    EXPECT_EQ(pacer.wait_ms(t0), 0) << "the first picture goes out at once";
    DrawPacer::Clock::time_point end = t0 + milliseconds(c.busy_ms);
    pacer.drawn(t0, end);
    // Whole milliseconds, rounded up so that waiting them is enough.
    int wait = pacer.wait_ms(end);
    EXPECT_GE(wait, c.rest_ms) << c.share << " " << c.busy_ms;
    EXPECT_LE(wait, c.rest_ms + 1) << c.share << " " << c.busy_ms;
    EXPECT_GT(pacer.wait_ms(end + milliseconds(c.rest_ms - 1)), 0);
    EXPECT_EQ(pacer.wait_ms(end + milliseconds(c.rest_ms)), 0);
  }
}

TEST(DrawPacer, CheapPicturesGoOutAtEveryFrame) {
  const DrawPacer::Clock::time_point t0{std::chrono::seconds(100)};
  DrawPacer pacer;
  pacer.drawn(t0, t0 + milliseconds(2));
  EXPECT_EQ(pacer.wait_ms(t0 + milliseconds(1000 / 70)), 0);
}

// A draw that the host held up (the process stopped and continued, the thread preempted for
// long) was not busy for all that time: the screen must not stay frozen for three times it.
TEST(DrawPacer, ALongHoldUpRestsAtMostASecond) {
  const DrawPacer::Clock::time_point t0{std::chrono::seconds(100)};
  DrawPacer pacer;
  DrawPacer::Clock::time_point end = t0 + std::chrono::minutes(10);
  pacer.drawn(t0, end);
  EXPECT_LE(pacer.wait_ms(end), 1000 + 1);
  EXPECT_EQ(pacer.wait_ms(end + std::chrono::seconds(1)), 0);
}

}  // namespace
