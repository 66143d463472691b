// For code that asks the host's steady clock at every poll, where a read can cost more than
// the poll itself (in the browser each read is a call out to the page): the clock is read at
// only one call in `calls_per_read`, a number that doubles while reads come less than 0.25 ms
// apart and falls back to one as soon as a read comes more than 1 ms after the last (the calls
// grew slow). A count of calls alone cannot see calls slow down: so the caller also says the
// latest time anyone read (the machine's other readers: status reads, frames, waits), and a
// call more than 1 ms after this clock's last read by that measure reads at once. So the
// time the caller works with is at most about 1 ms old, except once, right after calls that
// nobody else times slow down (at most kMostCallsPerRead of them).
#pragma once
#include <chrono>
#include <cstdint>

namespace host {

class SparseClock {
 public:
  using Clock = std::chrono::steady_clock;

  // True when this call should read the clock (and then pass what it read to `read`).
  bool due() {
    if (++calls_ < calls_per_read_) return false;
    calls_ = 0;
    return true;
  }
  // The same, where `latest` is the latest time the caller's other readers saw.
  bool due(Clock::time_point latest) {
    if (++calls_ < calls_per_read_ && latest - last_ <= std::chrono::microseconds(1000))
      return false;
    calls_ = 0;
    return true;
  }
  // The clock read at `now`, by this caller or another (a wait that read it anyway).
  void read(Clock::time_point now) {
    const auto gap = now - last_;
    last_ = now;
    if (gap > std::chrono::microseconds(1000)) calls_per_read_ = 1;
    else if (gap < std::chrono::microseconds(250) && calls_per_read_ < kMostCallsPerRead)
      calls_per_read_ *= 2;
  }
  // The next call reads the clock, whatever the count (after a wait, say).
  void read_at_next_call() { calls_ = calls_per_read_ - 1; }
  uint32_t calls_per_read() const { return calls_per_read_; }

  // Bounds the calls that go by before a slowdown nobody else timed is seen: 64 passes of a
  // loop that reads once a frame is under a second, and a read in 64 calls costs the
  // browser's quickest loops (about a microsecond a call) under half a percent.
  static constexpr uint32_t kMostCallsPerRead = 64;

 private:
  uint32_t calls_ = 0, calls_per_read_ = 1;
  Clock::time_point last_{};
};

}  // namespace host
