// The machine shows the screen to its front end when the screen changed, however it changed.
#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace {

struct Presented {
  int frames = 0;
  uint8_t first_pixel = 0;
};

class CountingFrontEnd : public host::FrontEnd {
 public:
  explicit CountingFrontEnd(Presented* log) : log_(log) {}
  void present(const machine::Frame& frame) override {
    ++log_->frames;
    if (!frame.pixels.empty()) log_->first_pixel = frame.pixels[0];
  }
  void pump(machine::Keyboard&) override {}
  void wait(machine::Keyboard&, double) override {}
  bool quit_requested() const override { return false; }
  void restore() override {}

 private:
  Presented* log_;
};

TEST(Present, DirectFrameBufferWritesReachTheFrontEnd) {
  Presented log;
  auto options = testing_support::headless_options();
  options.clock = machine::ClockKind::virtual_clock;  // each poll is a tick: a frame is due every poll
  host::Machine machine(options, std::make_unique<CountingFrontEnd>(&log));
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  kbhit();  // the poll moves time on: the next sync point presents
  kbhit();
  int after_mode_set = log.frames;
  EXPECT_GE(after_mode_set, 1);

  far_ptr<uint8_t> screen(0xA000, 0);
  struct Step {
    bool write;
    uint8_t value;
    int frames_after;  // relative to after_mode_set
  } steps[] = {
      {false, 0, 0},  // nothing changed: nothing presented
      {true, 7, 1},   // a byte written straight into A000 is a new screen
      {false, 0, 1},
      {true, 7, 1},   // the same value again changes nothing
      {true, 9, 2},
  };
  for (const Step& s : steps) {
    if (s.write) screen[0] = s.value;
    kbhit();
    EXPECT_EQ(log.frames - after_mode_set, s.frames_after);
  }
  EXPECT_EQ(log.first_pixel, 9);
}

}  // namespace
