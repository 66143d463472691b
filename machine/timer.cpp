#include "machine/timer.h"

#include <ctime>

namespace machine {

namespace {
using Wide = unsigned __int128;
constexpr uint64_t kStatusReadsPerSecond = 1000000;
static_assert(Timer::kVirtualStatusReadSeconds == 1.0 / kStatusReadsPerSecond);
}  // namespace

Timer::Timer(Memory& memory, ClockKind kind, uint32_t start_ticks, uint32_t polls_per_tick)
    : memory_(memory),
      kind_(kind),
      start_ticks_(start_ticks % kTicksPerDay),
      polls_per_tick_(polls_per_tick == 0 ? 1 : polls_per_tick),
      base_(start_ticks_),
      last_count_(start_ticks_),
      start_(HostClock::now()),
      latest_host_(start_) {
  memory_.write32(kBiosDataSeg, kTickWordOff, base_);
  memory_.write8(kBiosDataSeg, kMidnightFlagOff, 0);
}

// A timed poll or waiting read is 1 / polls_per_tick of a tick (65536 / kPitHz s): 65536 x
// 10^6 units; a whole tick polls_per_tick times that; a status read's microsecond
// polls_per_tick x kPitHz units.
Wide Timer::units_per_second() const { return Wide(polls_per_tick_) * kStatusReadsPerSecond * kPitHz; }

Wide Timer::virtual_units(bool with_extra) const {
  const Wide tick_shares = Wide(timed_polls_ + waiting_reads_) +
                           Wide(polls_per_tick_) * (waited_reads_ + (with_extra ? extra_ticks_ : 0));
  return tick_shares * kPitClocksPerTick * kStatusReadsPerSecond +
         Wide(status_reads_) * polls_per_tick_ * kPitHz;
}

uint64_t Timer::real_pit_clocks_at(HostClock::time_point now) const {
  // In double precision: exact to the PIT clock for a hundred days, and a multiplication
  // where whole numbers would take a 128-bit division.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  return (seconds > 0 ? uint64_t(seconds * double(kPitHz)) : 0) + extra_ticks_ * kPitClocksPerTick;
}

uint64_t Timer::pit_clocks_at(HostClock::time_point now) {
  if (kind_ == ClockKind::virtual_clock)
    return uint64_t(virtual_units(true) / (Wide(polls_per_tick_) * kStatusReadsPerSecond));
  note_host_time(now);
  return real_pit_clocks_at(now);
}

uint64_t Timer::pit_clocks() {
  return kind_ == ClockKind::virtual_clock ? pit_clocks_at({}) : pit_clocks_at(read_host_clock());
}

uint64_t Timer::elapsed_ticks() {
  if (kind_ != ClockKind::virtual_clock) return pit_clocks() / kPitClocksPerTick;
  // What pit_clocks() / kPitClocksPerTick gives, without a 128-bit division in the common
  // case of a program that has not read the status port: whole ticks of the shares, and the
  // status reads' microseconds with the shares' remainder.
  const uint64_t shares = timed_polls_ + waiting_reads_;
  const uint64_t whole = shares / polls_per_tick_ + waited_reads_ + extra_ticks_;
  if (status_reads_ == 0) return whole;
  const Wide rest = Wide(shares % polls_per_tick_) * kPitClocksPerTick * kStatusReadsPerSecond +
                    Wide(status_reads_) * polls_per_tick_ * kPitHz;
  return whole + uint64_t(rest / (Wide(polls_per_tick_) * kPitClocksPerTick * kStatusReadsPerSecond));
}

uint64_t Timer::virtual_elapsed_ticks() const {
  return uint64_t(virtual_units(false) /
                  (Wide(polls_per_tick_) * kStatusReadsPerSecond * kPitClocksPerTick));
}

void Timer::update() { write_elapsed(elapsed_ticks()); }

void Timer::update(HostClock::time_point now) {
  write_elapsed(pit_clocks_at(now) / kPitClocksPerTick);
}
void Timer::write_elapsed(uint64_t elapsed) {
  // A program that wrote the count itself set it: the ticks count on from what it wrote.
  const uint8_t* bytes = memory_.at(kBiosDataSeg, kTickWordOff);
  const uint32_t in_memory =
      bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  if (in_memory != last_count_) {
    base_ += in_memory - last_count_;
    last_count_ = in_memory;
  }
  // The host time a caller passes may be older than the last (the latest a reader saw, from
  // before a pause was held out): the count does not go back.
  if (elapsed <= last_elapsed_ && kind_ == ClockKind::real) return;
  if (elapsed == last_elapsed_) return;
  // The count runs on past midnight instead of going back to 0, so that the tick word only
  // ever grows by one and wraps from 65535 to 0; passing the midnight count sets the flag.
  const uint32_t count = base_ + uint32_t(elapsed);
  if (count > last_count_ && count / kTicksPerDay != last_count_ / kTicksPerDay)
    memory_.write8(kBiosDataSeg, kMidnightFlagOff, 1);
  memory_.write32(kBiosDataSeg, kTickWordOff, count);
  last_count_ = count;
  last_elapsed_ = elapsed;
}

Timer::CountRead Timer::read_count() {
  CountRead r{memory_.read32(kBiosDataSeg, kTickWordOff),
              memory_.read8(kBiosDataSeg, kMidnightFlagOff)};
  memory_.write8(kBiosDataSeg, kMidnightFlagOff, 0);
  return r;
}

void Timer::set_count(uint32_t count) {
  memory_.write32(kBiosDataSeg, kTickWordOff, count);
  memory_.write8(kBiosDataSeg, kMidnightFlagOff, 0);
  base_ = count - uint32_t(last_elapsed_);
  last_count_ = count;
}

void Timer::on_poll() {
  ++polls_;
  tick_reads_since_poll_ = 0;
  if (untimed_polls_left_ > 0) --untimed_polls_left_;
  else ++timed_polls_;
}

void Timer::on_waited_read() {
  tick_reads_since_poll_ = 0;
  ++waited_reads_;
}

void Timer::on_status_seen(bool in_retrace) {
  // The program waited for the retrace: the frame's time is the beam's, so the polls and
  // tick reads that follow, up to the next wait, are no wait of their own.
  if (in_retrace && !saw_retrace_) {
    untimed_polls_left_ = kUntimedPollsAfterRetrace;
    tick_reads_since_poll_ = 0;
  }
  saw_retrace_ = in_retrace;
}

double Timer::host_seconds() {
  return std::chrono::duration<double>(read_host_clock() - start_).count();
}

double Timer::display_seconds_at(HostClock::time_point now) {
  if (kind_ == ClockKind::virtual_clock)
    return double(virtual_units(true)) / double(units_per_second());
  note_host_time(now);
  return std::chrono::duration<double>(now - start_).count() +
         double(extra_ticks_) / kTicksPerSecond;
}

double Timer::display_seconds() {
  return kind_ == ClockKind::virtual_clock ? display_seconds_at({})
                                           : display_seconds_at(read_host_clock());
}

uint64_t Timer::display_periods(uint64_t hz) {
  if (kind_ != ClockKind::virtual_clock) return uint64_t(display_seconds() * double(hz));
  return uint64_t(virtual_units(true) * hz / units_per_second());
}

uint32_t Timer::ticks_since_host_midnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  // Noon gives 786520. The remainder matters in a leap second: 86400 seconds make 1573041 ticks,
  // which wraps to 1.
  return uint32_t(seconds * kTicksPerSecond) % kTicksPerDay;
}

}  // namespace machine
