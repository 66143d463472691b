/*
 * Picks the service by AH and passes the 32-bit count between the timer and CX:DX.
 */
#include "machine/time_bios.h"

#include "machine/timer.h"

namespace machine {

namespace {
constexpr uint16_t kCarryFlag = 0x0001;
}  // namespace

void time_bios_interrupt(Timer& timer, REGPACK& regs) {
  switch (regs.r_ax >> 8) {
    case 0x00: {
      const Timer::CountRead r = timer.read_count();
      regs.r_cx = uint16_t(r.count >> 16);
      regs.r_dx = uint16_t(r.count);
      // read_count has already cleared the flag in memory, so AL carries the only copy; AH is
      // kept.
      regs.r_ax = uint16_t((regs.r_ax & 0xFF00) | r.midnight);
      break;
    }
    case 0x01:
      timer.set_count((uint32_t(regs.r_cx) << 16) | regs.r_dx);
      break;
    default:
      regs.r_flags |= kCarryFlag;
      break;
  }
}

}  // namespace machine
