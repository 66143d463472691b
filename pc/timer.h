// The timer: machine time and the BIOS tick word at 0040:006C.
#pragma once
#include <chrono>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

constexpr double kTicksPerSecond = 18.2065;
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS count at midnight

enum class ClockKind { real, virtual_clock };

class Timer {
 public:
  Timer(Memory& memory, ClockKind kind, uint32_t start_ticks, uint32_t polls_per_tick);

  ClockKind kind() const { return kind_; }
  // Brings the tick count in the BIOS data area up to date.
  void update();
  uint16_t tick_word() { update(); return memory_.read16(kBiosDataSeg, kTickWordOff); }
  // Ticks elapsed since start, not wrapped.
  uint64_t elapsed_ticks();

  // One keyboard poll; under the virtual clock every polls_per_tick polls make a tick.
  void on_poll() { ++polls_; }
  // The tick count at start.
  uint32_t start_ticks() const { return start_ticks_; }
  // Keyboard polls since start.
  uint64_t polls() const { return polls_; }
  // Virtual clock: a getch that had to wait takes one tick.
  void on_waited_read();
  // Virtual clock: a read of the input status port; the beam moves on a little.
  void on_status_read() { ++status_reads_; }
  // Real clock: `seconds` of host time do not count (the machine was paused).
  void hold(double seconds) {
    start_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
  }
  // Lets tests move time on by whole ticks.
  void advance_ticks(uint32_t n) { extra_ticks_ += n; }

  // Machine time in seconds since start, as the display sees it.
  double display_seconds();
  // Host time since start, whatever the clock kind.
  double host_seconds() const;

  // The tick count the BIOS would show now: ticks since local midnight.
  static uint32_t ticks_since_host_midnight();

 private:
  Memory& memory_;
  ClockKind kind_;
  uint32_t start_ticks_;
  uint32_t polls_per_tick_;
  uint64_t polls_ = 0;
  uint64_t extra_ticks_ = 0;
  uint64_t status_reads_ = 0;
  uint64_t last_written_ = ~uint64_t(0);
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
