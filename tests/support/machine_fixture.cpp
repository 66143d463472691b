#include "tests/support/machine_fixture.h"

namespace testing_support {

void MachineFixture::set_mode(uint8_t mode) {
  REGPACK r{};
  r.r_ax = mode;
  intr(0x10, &r);
}

const uint8_t* MachineFixture::screen() { return machine_->vga().video_memory(); }

}  // namespace testing_support
