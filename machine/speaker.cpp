#include "machine/speaker.h"

#include <algorithm>

namespace machine {

void Speaker::set(uint64_t at, uint32_t divisor, bool gate, bool data) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Change last = changes_.back();
  at = std::max(at, last.at);
  if (last.divisor == divisor && last.gate == gate && last.data == data) return;
  // The channel counts on through a change of the data line alone; a new count or a rising
  // gate starts its wave afresh.
  const bool counting_on = gate && last.gate && last.divisor == divisor;
  Change next{at, divisor, gate, data, counting_on ? last.phase : at};
  if (data) sounded_.store(true, std::memory_order_relaxed);
  reached_ = std::max(reached_, at);
  if (!data && !last.data) {
    next.at = last.at;  // silent before and after: no change to the sound
  } else if (last.at != at) {
    changes_.push_back(next);
    return;
  }
  changes_.back() = next;
}

void Speaker::reach(uint64_t at) {
  std::lock_guard<std::mutex> lock(mutex_);
  reached_ = std::max(reached_, at);
}

uint64_t Speaker::reached() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reached_;
}

namespace {

// Clocks of [from, to) in which a square wave of `divisor` clocks started at `start` is high:
// the first half of each period (the longer half when the period is odd).
uint64_t high_clocks(uint64_t start, uint32_t divisor, uint64_t from, uint64_t to) {
  const uint64_t half = (uint64_t(divisor) + 1) / 2;
  auto up_to = [&](uint64_t t) {
    const uint64_t n = (t - start) / divisor, r = (t - start) % divisor;
    return n * half + std::min(r, half);
  };
  return up_to(to) - up_to(from);
}

}  // namespace

void Speaker::render(uint64_t first, uint32_t rate, int16_t* out, size_t n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The change in force at a sample's start, found once and then walked forward.
  size_t c = 0;
  auto span_start = [&](uint64_t k) { return uint64_t((unsigned __int128)k * kPitHz / rate); };
  {
    const uint64_t a = span_start(first);
    auto it = std::upper_bound(changes_.begin(), changes_.end(), a,
                               [](uint64_t t, const Change& ch) { return t < ch.at; });
    c = it == changes_.begin() ? 0 : size_t(it - changes_.begin()) - 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint64_t a = span_start(first + i), b = std::max(span_start(first + i + 1), a + 1);
    while (c + 1 < changes_.size() && changes_[c + 1].at <= a) ++c;
    // The sum of the level over the span, piece by piece between changes.
    int64_t sum = 0;
    uint64_t t = a;
    for (size_t j = c; t < b; ++j) {
      const Change& ch = changes_[j];
      const uint64_t end = j + 1 < changes_.size() ? std::min(b, changes_[j + 1].at) : b;
      if (ch.data) {
        if (!ch.gate) {
          sum += int64_t(end - t) * kAmplitude;  // the channel's output rests high
        } else {
          const int64_t high = int64_t(high_clocks(ch.phase, ch.divisor, t, end));
          sum += (2 * high - int64_t(end - t)) * kAmplitude;
        }
      }
      t = end;
    }
    out[i] = int16_t(sum / int64_t(b - a));
  }
}

void Speaker::forget_before(uint64_t at) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (keep_all_) return;
  auto it = std::upper_bound(changes_.begin(), changes_.end(), at,
                             [](uint64_t t, const Change& ch) { return t < ch.at; });
  // The change in force at `at` stays: it is where rendering from there starts.
  if (it - changes_.begin() > 1) changes_.erase(changes_.begin(), it - 1);
}

SpeakerPlayer::SpeakerPlayer(Speaker& speaker, uint32_t rate, double latency)
    : speaker_(speaker), rate_(rate), latency_samples_(uint64_t(latency * rate)) {}

void SpeakerPlayer::pull(int16_t* out, size_t n) {
  const uint64_t reached = uint64_t((unsigned __int128)speaker_.reached() * rate_ / kPitHz);
  const uint64_t target = reached > latency_samples_ ? reached - latency_samples_ : 0;
  // A player that fell far behind the program (it started late, or the host was busy) skips
  // to where the program is; one ahead of it (the program is slow or waits) plays on with
  // the state last set.
  if (!started_ || next_ + rate_ / 4 < target) next_ = target;
  started_ = true;
  speaker_.render(next_, rate_, out, n);
  next_ += n;
  pulled_ += n;
  speaker_.forget_before(uint64_t((unsigned __int128)next_ * kPitHz / rate_));
}

}  // namespace machine
