// The timer: machine time and the BIOS tick word at 0040:006C.
#pragma once
#include <chrono>
#include <cstdint>

#include "machine/memory.h"

namespace machine {

constexpr double kTicksPerSecond = 18.2065;
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS count at midnight

enum class ClockKind { real, virtual_clock };

class Timer {
 public:
  Timer(Memory& memory, ClockKind kind, uint32_t start_ticks, uint32_t polls_per_tick);

  ClockKind kind() const { return kind_; }
  // Brings the tick count in the BIOS data area up to date; the real clock as it stood at
  // `now` (a time the caller read).
  void update();
  void update(std::chrono::steady_clock::time_point now);
  uint16_t tick_word() { update(); return stored_tick_word(); }
  // The tick word as last brought up to date.
  uint16_t stored_tick_word() const { return memory_.read16(kBiosDataSeg, kTickWordOff); }
  // Ticks elapsed since start, not wrapped.
  uint64_t elapsed_ticks();

  // One keyboard poll; under the virtual clock every polls_per_tick polls make a tick.
  // The tick count at start.
  uint32_t start_ticks() const { return start_ticks_; }
  // The ticks the virtual clock would count by now (the real one, too, counts its polls,
  // waited reads and status reads): what a replay on the virtual clock adds to its start.
  uint64_t virtual_elapsed_ticks() const { return poll_ticks() + waited_reads_ + status_ticks(); }
  void on_poll() { ++polls_, tick_reads_since_poll_ = 0; }
  // A read of the tick word through the program's pointer. Under the virtual clock a program
  // that reads it more than kWaitingTickReads times without polling the keyboard is waiting
  // for it: each further read counts as a poll (for the clock, not for the key script).
  void on_tick_read() {
    if (++tick_reads_since_poll_ > kWaitingTickReads) ++waiting_reads_;
  }
  static constexpr uint32_t kWaitingTickReads = 16;
  // Keyboard polls since start.
  uint64_t polls() const { return polls_; }
  // Virtual clock: a getch that had to wait takes one tick (and was no wait for the clock).
  void on_waited_read();
  // Virtual clock: a read of the input status port; the beam moves on by a microsecond
  // (kVirtualStatusReadSeconds), and the ticks with it.
  void on_status_read() { ++status_reads_; }
  static constexpr double kVirtualStatusReadSeconds = 1e-6;
  // Real clock: `seconds` of host time do not count (the machine was paused).
  void hold(double seconds) {
    start_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
  }
  // Lets tests move time on by whole ticks.
  void advance_ticks(uint32_t n) { extra_ticks_ += n; }

  // Machine time in seconds since start, as the display sees it.
  double display_seconds();
  // Machine time since start in periods of a clock of `hz` (a whole number of them a
  // second), rounded down; under the virtual clock worked out in whole numbers, so that the
  // display's beam lands exactly where the microseconds of status reads put it.
  uint64_t display_periods(uint64_t hz);
  // Host time since start, whatever the clock kind.
  double host_seconds() const;

  // The tick count the BIOS would show now: ticks since local midnight.
  static uint32_t ticks_since_host_midnight();

 private:
  Memory& memory_;
  ClockKind kind_;
  uint32_t start_ticks_;
  uint32_t polls_per_tick_;
  // Virtual clock: ticks of the polls (and of the reads that stand for polls), and the
  // whole ticks in the microseconds of status reads.
  uint64_t poll_ticks() const { return (polls_ + waiting_reads_) / polls_per_tick_; }
  uint64_t status_ticks() const;
  // Real clock: the ticks elapsed at host time `now`.
  uint64_t real_ticks_at(std::chrono::steady_clock::time_point now) const;
  void write_elapsed(uint64_t elapsed);

  uint64_t polls_ = 0;
  uint64_t waiting_reads_ = 0;
  uint32_t tick_reads_since_poll_ = 0;
  uint64_t extra_ticks_ = 0;
  uint64_t waited_reads_ = 0;
  uint64_t status_reads_ = 0;
  uint64_t last_written_ = ~uint64_t(0);
  std::chrono::steady_clock::time_point start_;
};

}  // namespace machine
