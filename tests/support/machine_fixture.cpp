/*
 * Routes the fixture's mode changes through SetVideoMode and exposes the machine's video memory.
 */
#include "tests/support/machine_fixture.h"

#include "lib/video_mode.h"

namespace testing_support {

void MachineFixture::set_mode(uint8_t mode) { SetVideoMode(mode); }

const uint8_t* MachineFixture::screen() { return machine_->vga().video_memory(); }

}  // namespace testing_support
