// The browser's steady clock made fine again. performance.now() comes in steps (100 µs in
// Chromium without cross-origin isolation, with a random threshold for each step; 1 ms in
// some browsers), coarser than a line of the VGA (31.8 µs) and its vertical retrace (64 µs):
// a program reading the status port at every pass would see the beam jump three lines at a
// time, most line blanks and about a third of the retraces never there. Between the steps
// the time is carried on by the reads made meanwhile, each worth what a read took over the
// last steps, never past the next step and never backwards; and where the coarse clock
// jumps ahead of it by a few steps or a millisecond at most (jitter, a turn of the browser's
// event loop, the worker's thread not run for a moment) it catches up at a few times that
// pace rather than at once, so that no read moves the time on by more than a few reads'
// worth and the beam passes every line. A longer jump (the program was away: a wait, a
// slow pass, or the worker's thread not run for longer on a loaded host) is taken as it
// comes: a program that drew for a few milliseconds between two reads sees the beam a few
// milliseconds on, as on a PC.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace host {

class FineClock {
 public:
  // The time for a read at which the coarse clock says `coarse` (milliseconds).
  double now(double coarse) {
    if (coarse != step_) {
      if (started_ && coarse > step_) {
        const double span = coarse - step_;
        if (span > kLeastStep) step_size_ = std::min(step_size_, span);
        // What a read takes: the time over the reads of the last steps, each step's weight
        // falling away by kAveraging (one step alone says little under jitter: its time
        // may be anything up to two steps' worth). A longer span is no read's time (the
        // program was away) and is left out.
        if (span <= 2 * step_size_) {
          spans_ = spans_ * (1 - kAveraging) + span;
          reads_ = reads_ * (1 - kAveraging) + double(reads_in_step_ + 1);
          per_read_ = spans_ / reads_;
        }
      }
      started_ = true;
      step_ = coarse;
      reads_in_step_ = 0;
    } else {
      ++reads_in_step_;
    }
    double target = step_;
    if (step_size_ < std::numeric_limits<double>::infinity())
      target += std::min(double(reads_in_step_) * per_read_, step_size_ * kBelowNextStep);
    double next = target;
    // A clock of fine steps (a cross-origin isolated page's 5 µs) needs no catching up: its
    // jumps are the program's own gaps between reads.
    const double catch_up = std::max(kCatchUpSteps * step_size_, kCatchUpMs);
    if (step_size_ >= kCoarseStep && target > last_ && target - last_ <= catch_up && per_read_ > 0)
      next = std::min(target, last_ + kCatchUpPace * per_read_);
    last_ = std::max(last_, next);
    return last_;
  }

  // How far apart the coarse clock's values come (infinite until two have been seen).
  double step_size() const { return step_size_; }

  static constexpr double kLeastStep = 1e-6;  // a nanosecond: below it, rounding only
  static constexpr double kAveraging = 0.125;
  static constexpr double kBelowNextStep = 0.999;
  static constexpr double kCatchUpSteps = 4;
  static constexpr double kCatchUpPace = 4;
  static constexpr double kCatchUpMs = 1;
  static constexpr double kCoarseStep = 0.02;  // 20 µs: coarser than this is caught up

 private:
  bool started_ = false;
  double step_ = 0, last_ = -std::numeric_limits<double>::infinity();
  double step_size_ = std::numeric_limits<double>::infinity();
  double spans_ = 0, reads_ = 0, per_read_ = 0;
  uint64_t reads_in_step_ = 0;
};

}  // namespace host
