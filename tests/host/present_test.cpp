// The machine shows the screen to its front end when the screen changed, however it changed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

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

// A machine on the virtual clock (each poll a tick: a frame is due at every poll once a
// frame's host time has passed too) that presents to `log`, in mode 0x13.
std::unique_ptr<host::Machine> mode13_on_the_virtual_clock(Presented* log) {
  auto options = testing_support::headless_options();
  options.clock = machine::ClockKind::virtual_clock;
  auto machine = std::make_unique<host::Machine>(options, std::make_unique<CountingFrontEnd>(log));
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  return machine;
}

TEST(Present, DirectFrameBufferWritesReachTheFrontEnd) {
  Presented log;
  auto machine = mode13_on_the_virtual_clock(&log);
  // Every poll more than a frame of host time after the last (and so more than the sparse
  // clock's millisecond: each reads the host clock).
  const auto frame_of_host_time = [] {
    std::this_thread::sleep_for(std::chrono::duration<double>(1.5 / machine::kRefreshHz));
  };
  frame_of_host_time();
  kbhit();  // the poll moves time on: the next sync point presents
  frame_of_host_time();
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
    frame_of_host_time();
    kbhit();
    EXPECT_EQ(log.frames - after_mode_set, s.frames_after);
  }
  EXPECT_EQ(log.first_pixel, 9);
}

// On the virtual clock machine time runs far ahead of the host's (a tick a poll): the screen
// goes out at no more than the display's rate of host time, however often it changes.
TEST(Present, TheVirtualClockPresentsAtTheDisplaysRateOfHostTime) {
  Presented log;
  auto machine = mode13_on_the_virtual_clock(&log);
  far_ptr<uint8_t> screen(0xA000, 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) {
    screen[0] = uint8_t(i);  // a new screen at every poll
    kbhit();
  }
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(log.frames, 1);
  EXPECT_LE(log.frames, 2 + int(host * machine::kRefreshHz)) << host << " s of host time";
}

}  // namespace
