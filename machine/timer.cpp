#include "machine/timer.h"

#include <ctime>

namespace machine {

namespace {
// kTicksPerSecond as a fraction, for the virtual clock's whole-number arithmetic.
constexpr uint64_t kTicksPerSecondNum = 182065, kTicksPerSecondDen = 10000;
constexpr uint64_t kStatusReadsPerSecond = 1000000;
static_assert(Timer::kVirtualStatusReadSeconds == 1.0 / kStatusReadsPerSecond);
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
  if (kind_ == ClockKind::virtual_clock) return poll_ticks() + extra_ticks_ + status_ticks();
  return real_ticks_at(std::chrono::steady_clock::now());
}

uint64_t Timer::real_ticks_at(std::chrono::steady_clock::time_point now) const {
  return uint64_t(std::chrono::duration<double>(now - start_).count() * kTicksPerSecond) +
         extra_ticks_;
}

void Timer::update() { write_elapsed(elapsed_ticks()); }

void Timer::update(std::chrono::steady_clock::time_point now) {
  write_elapsed(kind_ == ClockKind::virtual_clock ? elapsed_ticks() : real_ticks_at(now));
}

void Timer::write_elapsed(uint64_t elapsed) {
  if (elapsed == last_written_) return;
  last_written_ = elapsed;
  // The count runs on past midnight instead of going back to 0, so that the tick word only
  // ever grows by one and wraps from 65535 to 0.
  memory_.write32(kBiosDataSeg, kTickWordOff, uint32_t(start_ticks_ + elapsed));
}

void Timer::on_waited_read() {
  tick_reads_since_poll_ = 0;
  ++waited_reads_;
  if (kind_ == ClockKind::virtual_clock) ++extra_ticks_;
}

uint64_t Timer::status_ticks() const {
  return uint64_t((unsigned __int128)status_reads_ * kTicksPerSecondNum /
                  (kStatusReadsPerSecond * kTicksPerSecondDen));
}

double Timer::display_seconds() {
  if (kind_ == ClockKind::virtual_clock)
    return double(poll_ticks() + extra_ticks_) / kTicksPerSecond +
           double(status_reads_) * kVirtualStatusReadSeconds;
  return host_seconds() + double(extra_ticks_) / kTicksPerSecond;
}

uint64_t Timer::display_periods(uint64_t hz) {
  if (kind_ != ClockKind::virtual_clock) return uint64_t(display_seconds() * double(hz));
  // (whole ticks / ticks a second + status reads / reads a second) * hz, over one denominator.
  using Wide = unsigned __int128;
  const Wide ticks = poll_ticks() + extra_ticks_;
  const Wide num = ticks * kTicksPerSecondDen * kStatusReadsPerSecond * hz +
                   Wide(status_reads_) * kTicksPerSecondNum * hz;
  return uint64_t(num / (Wide(kTicksPerSecondNum) * kStatusReadsPerSecond));
}

uint32_t Timer::ticks_since_host_midnight() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return uint32_t(seconds * kTicksPerSecond) % kTicksPerDay;
}

}  // namespace machine
