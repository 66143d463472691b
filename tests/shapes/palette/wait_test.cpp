// wait() counts BIOS ticks through my_clock. Under the virtual clock it moves the clock
// itself: from the 17th reading on, each reading is a tick (one poll a tick).
#include <gtest/gtest.h>

#include "shapes/palette/wait.h"
#include "tests/support/machine_fixture.h"

namespace {

TEST(Wait, CountsTicksModulo65536) {
  struct Case {
    uint32_t start;  // tick count at the start
    int16_t ticks;
    uint16_t passed;  // from the first reading to the last
  } cases[] = {
      {100, 0, 0},           // returns at once, after the first reading
      {100, 1, 1},
      {100, 5, 5},
      {65533, 5, 5},         // the word passes 65535 -> 0: neither ended nor lengthened
      {65535, 1, 1},
      {100, -1, 65535},      // a negative count waits 65536 + ticks
      {70000, -300, 65236},
  };
  for (const Case& c : cases) {
    auto o = testing_support::headless_options();
    o.ticks = c.start;
    testing_support::MachineFixture f(o);
    host::Machine& m = f.machine();
    uint16_t before = m.timer().tick_word();  // not through my_clock: not a reading
    wait(c.ticks);
    uint16_t after = m.timer().tick_word();
    EXPECT_EQ(uint16_t(after - before), c.passed)
        << "start " << c.start << ", ticks " << c.ticks;
  }
}

}  // namespace
