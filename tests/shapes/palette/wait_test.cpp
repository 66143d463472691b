// wait() counts BIOS ticks through my_clock. Here every reading of the tick word first moves
// the timer on by one tick, so a wait of n ticks takes exactly n readings after the first.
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
    pc::Machine& m = f.machine();
    m.on_tick_read = [&m] { m.timer().advance_ticks(1); };
    uint16_t before = m.timer().tick_word();  // not through my_clock: no observer call
    wait(c.ticks);
    uint16_t after = m.timer().tick_word();
    uint16_t first_reading = uint16_t(before + 1);
    EXPECT_EQ(uint16_t(after - first_reading), c.passed)
        << "start " << c.start << ", ticks " << c.ticks;
  }
}

}  // namespace
