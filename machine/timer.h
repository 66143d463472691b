// The timer: machine time and the BIOS tick count in the BIOS data area (the count at
// 0040:006C, low word first, and the midnight flag at 0040:0070).
//
// Machine time is one number that every device reads. The real clock maps host time onto
// it; the virtual clock advances it by what the program does: a keyboard poll (a
// polls-per-tick share of a tick), a read of the tick count that waits for it to change (the
// same), a getch that has to wait (a tick), a read of the input status port (a microsecond,
// so a program that waits for the vertical retrace sees the beam move as a VGA's does). A
// program paced by the retrace is paced by the beam alone: the polls that follow a retrace
// wait take no time of their own.
#pragma once
#include <chrono>
#include <cstdint>

#include "machine/memory.h"

namespace machine {

// The timer chip's input clock, and the BIOS tick: channel 0 counting down from 65536.
constexpr uint64_t kPitHz = 1193182;
constexpr uint32_t kPitClocksPerTick = 65536;
constexpr double kTicksPerSecond = double(kPitHz) / kPitClocksPerTick;  // 18.2065
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS count at midnight
constexpr uint16_t kMidnightFlagOff = 0x0070;

enum class ClockKind { real, virtual_clock };

class Timer {
 public:
  using HostClock = std::chrono::steady_clock;

  Timer(Memory& memory, ClockKind kind, uint32_t start_ticks, uint32_t polls_per_tick);

  ClockKind kind() const { return kind_; }

  // Machine time since start in PIT input clocks (kPitHz a second), rounded down: what a
  // device stamps its events with. On the real clock, host time as it is now (a read of the
  // host clock); on the virtual clock, what the program's calls so far have counted. A tick
  // of the count is exactly kPitClocksPerTick of them.
  uint64_t pit_clocks();
  // The same at host time `now` (real clock; the virtual clock ignores `now`).
  uint64_t pit_clocks_at(HostClock::time_point now);

  // Brings the count in the BIOS data area up to date; the real clock as it stood at `now`
  // (a time the caller read, or the latest the machine knows: latest_host_time()).
  void update();
  void update(HostClock::time_point now);
  uint16_t tick_word() { update(); return stored_tick_word(); }
  // The tick word as last brought up to date.
  uint16_t stored_tick_word() const { return memory_.read16(kBiosDataSeg, kTickWordOff); }
  // Ticks elapsed since start, not wrapped.
  uint64_t elapsed_ticks();

  // The count as the BIOS time service reads it (brought up to date first): the 32-bit count
  // and the midnight flag, which the read clears.
  struct CountRead {
    uint32_t count;
    uint8_t midnight;
  };
  CountRead read_count();
  // The BIOS time service's set: the count is `count` from now on, the midnight flag clear.
  // A program that writes the count in memory itself sets it the same way.
  void set_count(uint32_t count);

  // The tick count at start.
  uint32_t start_ticks() const { return start_ticks_; }
  // The ticks the virtual clock would count by now (the real one, too, counts its polls,
  // waited reads and status reads): what a replay on the virtual clock adds to its start.
  uint64_t virtual_elapsed_ticks() const;

  // One keyboard poll; under the virtual clock every polls_per_tick polls make a tick, except
  // the first kUntimedPollsAfterRetrace after a wait for the vertical retrace.
  void on_poll();
  static constexpr uint32_t kUntimedPollsAfterRetrace = 16;
  // A read of the tick count (through my_clock, a far pointer or the BIOS). Under the virtual
  // clock a program that reads it more than kWaitingTickReads times without polling the
  // keyboard or waiting for the retrace is waiting for it: each further read counts as a poll
  // (for the clock, not for the key script).
  void on_tick_read() {
    if (++tick_reads_since_poll_ > kWaitingTickReads) ++waiting_reads_;
  }
  static constexpr uint32_t kWaitingTickReads = 16;
  // Keyboard polls since start.
  uint64_t polls() const { return polls_; }
  // A getch that had to wait: under the virtual clock it takes one tick (and was no wait for
  // the clock: the count of tick reads starts again).
  void on_waited_read();
  // A read of the input status port, which under the virtual clock takes a microsecond
  // (kVirtualStatusReadSeconds): the beam moves on, and the ticks with it. Then what it saw:
  // a read that sees the vertical retrace when the one before did not ends a wait for it.
  void on_status_read() { ++status_reads_; }
  void on_status_seen(bool in_retrace);
  static constexpr double kVirtualStatusReadSeconds = 1e-6;
  // Real clock: `seconds` of host time do not count (the machine was paused).
  void hold(double seconds) {
    start_ += std::chrono::duration_cast<HostClock::duration>(
        std::chrono::duration<double>(seconds));
  }
  // Virtual clock: machine time moves on by `us` microseconds (a program's delay).
  void advance_microseconds(uint64_t us) { status_reads_ += us; }
  // Lets tests move time on by whole ticks.
  void advance_ticks(uint32_t n) { extra_ticks_ += n; }

  // Machine time in seconds since start, as the display sees it.
  double display_seconds();
  // The same at host time `now` (real clock; the virtual clock ignores `now`).
  double display_seconds_at(HostClock::time_point now);
  // Machine time since start in periods of a clock of `hz` (a whole number of them a
  // second), rounded down; under the virtual clock worked out in whole numbers, so that the
  // display's beam lands exactly where the microseconds of status reads put it.
  uint64_t display_periods(uint64_t hz);
  // Host time since start, whatever the clock kind (a read of the host clock).
  double host_seconds();

  // The latest host time anyone in the machine read (note_host_time): a caller that reads
  // the host clock only now and then (SparseClock) may use it instead, since a status read,
  // a frame or a wait may have read the clock since its own last read.
  HostClock::time_point latest_host_time() const { return latest_host_; }
  void note_host_time(HostClock::time_point now) {
    if (now > latest_host_) latest_host_ = now;
  }
  HostClock::time_point read_host_clock() {
    HostClock::time_point now = HostClock::now();
    note_host_time(now);
    return now;
  }

  // The tick count the BIOS would show now: ticks since local midnight.
  static uint32_t ticks_since_host_midnight();

 private:
  // Virtual clock: machine time as whole units of 1 / (polls_per_tick x 10^6 x kPitHz)
  // seconds: the timed polls and waiting reads, whole ticks, and status-read microseconds.
  unsigned __int128 virtual_units(bool with_extra) const;
  unsigned __int128 units_per_second() const;
  uint64_t real_pit_clocks_at(HostClock::time_point now) const;
  void write_elapsed(uint64_t elapsed);

  Memory& memory_;
  ClockKind kind_;
  uint32_t start_ticks_;
  uint32_t polls_per_tick_;

  uint64_t polls_ = 0;
  uint64_t timed_polls_ = 0;  // the polls that count for the virtual clock
  uint32_t untimed_polls_left_ = 0;
  uint64_t waiting_reads_ = 0;
  uint32_t tick_reads_since_poll_ = 0;
  uint64_t extra_ticks_ = 0;
  uint64_t waited_reads_ = 0;
  uint64_t status_reads_ = 0;
  bool saw_retrace_ = false;  // the last status read was in the vertical retrace

  // The count is base_ + elapsed ticks (mod 2^32); last_count_ is what was last written, so
  // that a program's own write of the count is seen and kept.
  uint32_t base_;
  uint32_t last_count_;
  uint64_t last_elapsed_ = 0;
  HostClock::time_point start_;
  HostClock::time_point latest_host_;
};

}  // namespace machine
