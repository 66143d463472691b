// The frame pacer of the front ends that draw on a thread of their own.
#pragma once
#include <algorithm>
#include <chrono>

namespace host {

// Keeps a front end's drawing thread to a share of one core, so that on a busy host it
// takes little from the program: after a picture that took t to draw, the next one waits
// until t * (1 / share - 1) more has passed, at most a second (a draw that long was held up,
// the process stopped, rather than busy). Cheap pictures still go out at every frame.
class DrawPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit DrawPacer(double share = 0.25) : rest_per_busy_(1.0 / share - 1.0) {}
  // Milliseconds until the next picture may be drawn (0: now).
  int wait_ms(Clock::time_point now = Clock::now()) const {
    if (now >= next_) return 0;
    return int(std::chrono::duration<double, std::milli>(next_ - now).count()) + 1;
  }
  void drawn(Clock::time_point start, Clock::time_point end) {
    std::chrono::duration<double> rest = (end - start) * rest_per_busy_;
    next_ = end + std::chrono::duration_cast<Clock::duration>(
                      std::min(rest, std::chrono::duration<double>(1.0)));
  }

 private:
  double rest_per_busy_;
  Clock::time_point next_{};
};

}  // namespace host
