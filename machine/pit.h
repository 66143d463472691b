// The programmable interval timer's channels 0 (the timer interrupt, int 08h) and 2 (the
// speaker), through ports 0x40, 0x42 and the mode port 0x43, on machine time in PIT clocks.
// Channel 1 (memory refresh) is not programmable here.
#pragma once
#include <cstdint>

namespace machine {

class Pit {
 public:
  // A write at machine time `now` (PIT clocks since start). True when it set a count.
  bool write_port(uint16_t port, uint8_t value, uint64_t now);
  uint8_t read_port(uint16_t port, uint64_t now);
  // A channel's count in clocks (a count of 0 is 65536).
  uint32_t divisor(int channel) const { return channels_[channel].divisor; }
  // When channel 0 last took a count: its interrupts come from there on every divisor(0).
  uint64_t counting_since(int channel) const { return channels_[channel].since; }

 private:
  struct Channel {
    uint32_t divisor = 65536;
    uint64_t since = 0;
    uint8_t access = 3;        // 1 low byte, 2 high byte, 3 low then high
    bool high_next = false;    // low/high access: the high byte comes next
    uint8_t low = 0;
    bool latched = false;
    uint16_t latch = 0;
    bool read_high_next = false;
  };
  Channel* channel_for(uint16_t port);
  uint16_t count_at(const Channel& c, uint64_t now) const;

  Channel channels_[3];
};

}  // namespace machine
