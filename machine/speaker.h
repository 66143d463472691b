// The PC speaker: PIT channel 2's square wave let through by port 0x61 (bit 0 the channel's
// gate, bit 1 the speaker's data line), kept as a time-stamped list of changes on machine
// time and rendered as samples on request.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "machine/timer.h"  // kPitHz: machine time is counted in its clocks

namespace machine {

class Speaker {
 public:
  // Program thread: at machine time `at` (PIT clocks since start) channel 2 counts
  // `divisor` (1-65536), its gate is `gate`, the data line is `data`. Times never go back.
  void set(uint64_t at, uint32_t divisor, bool gate, bool data);
  // Program thread: machine time has reached `at`.
  void reach(uint64_t at);
  // Any thread: the latest machine time reached.
  uint64_t reached() const;
  // Any thread: the data line has been high at some time (a front end opens its audio only
  // for a program that makes a sound).
  bool has_sounded() const { return sounded_.load(std::memory_order_relaxed); }

  // Any thread: `n` 16-bit samples at `rate` Hz starting with sample `first`; sample k is
  // the mean level over machine time [k * kPitHz / rate, (k + 1) * kPitHz / rate). Silence
  // while the data line is low; the changes after reached() are not known yet, so what is
  // past it is the last state held.
  void render(uint64_t first, uint32_t rate, int16_t* out, size_t n) const;
  // Any thread: changes before machine time `at` may be forgotten (nobody renders before it
  // any more) unless set_keep_all.
  void forget_before(uint64_t at);
  // --sound-out: every change is kept, so that the whole run can be rendered at its end.
  void set_keep_all(bool keep) { keep_all_ = keep; }

  // The level a sample takes while the wave is high (low: its negative).
  static constexpr int16_t kAmplitude = 8192;

 private:
  struct Change {
    uint64_t at;
    uint32_t divisor;
    bool gate, data;
    uint64_t phase;  // where the wave's current period count started
  };
  mutable std::mutex mutex_;
  std::vector<Change> changes_{{0, 65536, false, false, 0}};
  uint64_t reached_ = 0;
  bool keep_all_ = false;
  std::atomic<bool> sounded_{false};
};

// A stream of the speaker's samples for a front end that plays in real time, pulled from its
// audio thread: it follows machine time about `latency` seconds behind what the program has
// reached, skipping ahead when it falls more than a quarter second behind.
class SpeakerPlayer {
 public:
  SpeakerPlayer(Speaker& speaker, uint32_t rate, double latency = 0.05);
  // The next `n` samples.
  void pull(int16_t* out, size_t n);
  uint32_t rate() const { return rate_; }
  // Samples pulled so far.
  uint64_t pulled() const { return pulled_; }

 private:
  Speaker& speaker_;
  uint32_t rate_;
  uint64_t latency_samples_;
  uint64_t next_ = 0;
  bool started_ = false;
  uint64_t pulled_ = 0;
};

}  // namespace machine
