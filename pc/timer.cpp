#include "pc/timer.h"

#include <ctime>

namespace pc {

namespace {
// A read of the status port stands for this much display time under the virtual clock,
// so that a program waiting for the retrace sees the beam move.
constexpr double kVirtualStatusReadSeconds = 1e-6;
}  // namespace

Timer::Timer(Memory& memory, ClockKind kind, uint32_t start_ticks, uint32_t polls_per_tick)
    : memory_(memory),
      kind_(kind),
      start_ticks_(start_ticks % kTicksPerDay),
      polls_per_tick_(polls_per_tick == 0 ? 1 : polls_per_tick),
      start_(std::chrono::steady_clock::now()) {
  update();
}

double Timer::host_seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

uint64_t Timer::elapsed_ticks() {
  if (kind_ == ClockKind::virtual_clock) return polls_ / polls_per_tick_ + extra_ticks_;
  return uint64_t(host_seconds() * kTicksPerSecond) + extra_ticks_;
}

void Timer::update() {
  uint64_t elapsed = elapsed_ticks();
  if (elapsed == last_written_) return;
  last_written_ = elapsed;
  // The count runs on past midnight instead of going back to 0, so that the tick word only
  // ever grows by one and wraps from 65535 to 0.
  memory_.write32(kBiosDataSeg, kTickWordOff, uint32_t(start_ticks_ + elapsed));
}

void Timer::on_waited_read() {
  if (kind_ == ClockKind::virtual_clock) ++extra_ticks_;
}

double Timer::display_seconds() {
  if (kind_ == ClockKind::virtual_clock)
    return double(elapsed_ticks()) / kTicksPerSecond +
           double(status_reads_) * kVirtualStatusReadSeconds;
  return host_seconds() + double(extra_ticks_) / kTicksPerSecond;
}

uint32_t Timer::ticks_since_host_midnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return uint32_t(seconds * kTicksPerSecond) % kTicksPerDay;
}

}  // namespace pc
