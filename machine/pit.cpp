/*
 * Turns port bytes into channel counts and works out the running count from machine time on
 * demand, so nothing has to tick between calls. A write to 0x43 sets a channel's byte order or
 * latches its count. Later data writes and reads follow that order, each direction with its own
 * low/high toggle.
 */
#include "machine/pit.h"

namespace machine {

Pit::Channel* Pit::channel_for(uint16_t port) {
  if (port == 0x40) return &channels_[0];
  if (port == 0x42) return &channels_[2];
  return nullptr;
}

uint16_t Pit::count_at(const Channel& c, uint64_t now) const {
  // With divisor 100, 250 clocks after `since` gives 100 - 50 = 50; a full 65536 wraps to 0 in 16
  // bits.
  return uint16_t(c.divisor - (now - c.since) % c.divisor);
}

bool Pit::write_port(uint16_t port, uint8_t value, uint64_t now) {
  if (port == 0x43) {
    const int channel = value >> 6;
    if (channel == 1 || channel == 3) return false;  // refresh, read-back: not here
    Channel& c = channels_[channel];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // latch the count for reading
      c.latched = true;
      c.latch = count_at(c, now);
      c.read_high_next = false;
      return false;
    }
    c.access = access;
    c.high_next = false;
    c.read_high_next = false;
    return false;
  }
  Channel* c = channel_for(port);
  if (!c) return false;
  uint16_t count = 0;
  switch (c->access) {
    case 1: count = value; break;
    case 2: count = uint16_t(value << 8); break;
    default:
      if (!c->high_next) {
        // The old count keeps running until the high byte arrives.
        c->low = value;
        c->high_next = true;
        return false;
      }
      c->high_next = false;
      count = uint16_t(c->low | value << 8);
      break;
  }
  // Never 0, so count_at can divide by it.
  c->divisor = count == 0 ? 65536 : count;
  c->since = now;
  return true;
}

uint8_t Pit::read_port(uint16_t port, uint64_t now) {
  Channel* c = channel_for(port);
  if (!c) return 0xFF;
  const uint16_t count = c->latched ? c->latch : count_at(*c, now);
  uint8_t byte = 0;
  switch (c->access) {
    case 1: byte = uint8_t(count); break;
    case 2: byte = uint8_t(count >> 8); break;
    default:
      byte = c->read_high_next ? uint8_t(count >> 8) : uint8_t(count);
      c->read_high_next = !c->read_high_next;
      break;
  }
  // A latched count is read once (both bytes with low/high access).
  if (c->latched && (c->access != 3 || !c->read_high_next)) c->latched = false;
  return byte;
}

}  // namespace machine
