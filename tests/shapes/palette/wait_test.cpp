// wait() counts BIOS ticks through my_clock. The machine's front end here advances the
// timer by one tick at every sync point, so each reading of the tick word is one tick on
// from the one before and a wait of n ticks takes exactly n readings after the first.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "shapes/palette/wait.h"

namespace {

class TickingFrontEnd : public pc::FrontEnd {
 public:
  pc::Machine* machine = nullptr;
  void present(const pc::Frame&) override {}
  void pump(pc::Keyboard&) override {
    if (machine) machine->timer().advance_ticks(1);
  }
  void wait(pc::Keyboard&, double) override {}
  bool quit_requested() const override { return false; }
  void restore() override {}
};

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
    pc::MachineOptions o;
    o.display = pc::DisplayKind::none;
    o.ticks = c.start;
    auto fe = std::make_unique<TickingFrontEnd>();
    TickingFrontEnd* front = fe.get();
    pc::Machine m(o, std::move(fe));
    front->machine = &m;
    uint16_t before = m.timer().tick_word();  // read without a sync point
    wait(c.ticks);
    uint16_t after = m.timer().tick_word();
    uint16_t first_reading = uint16_t(before + 1);
    EXPECT_EQ(uint16_t(after - first_reading), c.passed)
        << "start " << c.start << ", ticks " << c.ticks;
  }
}

}  // namespace
