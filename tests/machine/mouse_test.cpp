// The mouse driver, int 33h: positions as a driver reports them, ranges, motion counters, and
// the cursor it draws over the composed screen.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::MachineFixture;

REGPACK int33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  REGPACK r{};
  r.r_ax = ax, r.r_cx = cx, r.r_dx = dx;
  intr(0x33, &r);
  return r;
}

TEST(Mouse, ResetSaysInstalledWithTwoButtons) {
  // The position after a reset: the middle of the screen, in text mode its cell's corner.
  struct Case {
    uint8_t mode;
    uint16_t x, y;
  } cases[] = {{0x13, 320, 100}, {0x03, 320, 96}};
  for (const Case& c : cases) {
    MachineFixture f;
    f.set_mode(c.mode);
    REGPACK r = int33(0x0000);
    EXPECT_EQ(r.r_ax, 0xFFFF);
    EXPECT_EQ(r.r_bx, 2);
    r = int33(0x0003);
    EXPECT_EQ(r.r_cx, c.x);
    EXPECT_EQ(r.r_dx, c.y);
    EXPECT_EQ(r.r_bx, 0) << "no button held";
  }
}

TEST(Mouse, PositionsAreTheDriversCoordinates) {
  // A screen pixel from the front end, and what AX=0003h gives: 0-639 across and 0-199 down
  // in every mode, whole cells (8 units) in text mode. The pixel is one of the screen the
  // front end showed (shown_w x shown_h; 0 x 0 before it showed any: the machine's mode),
  // which may still be the mode before the one the program has just set.
  struct Case {
    uint8_t mode;
    int px, py;
    uint16_t x, y;
    int shown_w = 0, shown_h = 0;
  } cases[] = {
      {0x13, 160, 100, 320, 100}, {0x13, 319, 199, 638, 199}, {0x13, 0, 0, 0, 0},
      {0x13, 999, -5, 638, 0},    // kept inside the screen
      {0x03, 100, 50, 96, 24},    {0x03, 639, 399, 632, 192}, {0x03, 8, 16, 8, 8},
      {0x13, 200, 100, 200, 50, 640, 400},  // the text screen still shown after the mode set
      {0x03, 100, 50, 200, 48, 320, 200},   // the graphics screen still shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.px << "," << c.py << " on "
                                    << c.shown_w << "x" << c.shown_h);
    MachineFixture f;
    f.set_mode(c.mode);
    int33(0x0000);
    f.machine().mouse().move_to(c.px, c.py, machine::ScreenSize{c.shown_w, c.shown_h});
    f.machine().mouse().set_buttons(machine::kMouseLeft | machine::kMouseRight);
    REGPACK r = int33(0x0003);
    EXPECT_EQ(r.r_cx, c.x);
    EXPECT_EQ(r.r_dx, c.y);
    EXPECT_EQ(r.r_bx, 3);
  }
}

TEST(Mouse, SetPositionAndRangesClampIt) {
  MachineFixture f;
  f.set_mode(0x13);
  int33(0x0000);
  int33(0x0004, 100, 50);
  REGPACK r = int33(0x0003);
  EXPECT_EQ(r.r_cx, 100);
  EXPECT_EQ(r.r_dx, 50);
  int33(0x0007, 300, 200);  // x in 200..300, given the wrong way round
  int33(0x0008, 60, 80);
  r = int33(0x0003);
  EXPECT_EQ(r.r_cx, 200);
  EXPECT_EQ(r.r_dx, 60);
  int33(0x0004, 639, 0);
  r = int33(0x0003);
  EXPECT_EQ(r.r_cx, 300);
  EXPECT_EQ(r.r_dx, 60);
  f.machine().mouse().move_to(0, 199);  // the pointer too stays in the ranges
  r = int33(0x0003);
  EXPECT_EQ(r.r_cx, 200);
  EXPECT_EQ(r.r_dx, 80);
  int33(0x0000);  // a reset gives back the whole screen
  f.machine().mouse().move_to(319, 199);
  r = int33(0x0003);
  EXPECT_EQ(r.r_cx, 638);
  EXPECT_EQ(r.r_dx, 199);
}

TEST(Mouse, MotionCountersInMickeysSinceTheLastRead) {
  // 8 mickeys for 8 units across, 16 for 8 down.
  struct Case {
    uint8_t mode;
    int dx, dy;  // screen pixels moved
    int16_t mx, my;
  } cases[] = {{0x13, 10, 5, 20, 10}, {0x13, -3, -1, -6, -2}, {0x03, 8, 16, 8, 16}};
  for (const Case& c : cases) {
    MachineFixture f;
    f.set_mode(c.mode);
    int33(0x0000);
    machine::Mouse& m = f.machine().mouse();
    m.move_to(100, 100);
    int33(0x000B);
    m.move_to(100 + c.dx, 100 + c.dy);
    REGPACK r = int33(0x000B);
    EXPECT_EQ(int16_t(r.r_cx), c.mx);
    EXPECT_EQ(int16_t(r.r_dx), c.my);
    r = int33(0x000B);
    EXPECT_EQ(r.r_cx, 0) << "counted from the last read";
    EXPECT_EQ(r.r_dx, 0);
  }
}

TEST(Mouse, TheCursorIsDrawnOverTheFrameNotIntoVideoMemory) {
  MachineFixture f;
  f.set_mode(0x13);
  host::Machine& m = f.machine();
  int33(0x0000);
  m.mouse().move_to(10, 20);
  const uint8_t* vram = f.screen();
  const uint8_t under = 0x2A;
  for (int y = 20; y < 36; ++y)
    for (int x = 10; x < 26; ++x) m.memory().write8(0xA000, uint16_t(y * 320 + x), under);
  EXPECT_EQ(m.compose().pixels[20 * 320 + 10], under) << "hidden after a reset";
  int33(0x0001);
  machine::Frame shown = m.compose();
  // The arrow: its tip black, its inside white (0Fh), the screen kept to its right.
  EXPECT_EQ(shown.pixels[20 * 320 + 10], 0x00);
  EXPECT_EQ(shown.pixels[21 * 320 + 11], 0x0F);
  EXPECT_EQ(shown.pixels[21 * 320 + 14], under);
  EXPECT_EQ(vram[21 * 320 + 11], under) << "video memory untouched";
  EXPECT_TRUE(shown.mouse_cursor) << "the front ends hide their own pointer then";
  int33(0x0002);
  EXPECT_EQ(m.compose().pixels[21 * 320 + 11], under);
  EXPECT_FALSE(m.compose().mouse_cursor);
  int33(0x0001);
  EXPECT_EQ(m.compose().pixels[21 * 320 + 11], 0x0F) << "one show undoes one hide";

  // In 0x10F the arrow's white is white and its outline black whatever the pixel's colour.
  REGPACK vbe{};
  vbe.r_ax = 0x4F02, vbe.r_bx = 0x10F;
  intr(0x10, &vbe);
  for (int i = 0; i < 320 * 3 * 40; ++i) m.memory().write8(0xA000, uint16_t(i), 0x40);
  machine::Frame rgb = m.compose();
  ASSERT_EQ(rgb.mode, machine::DisplayMode::rgb320x200);
  auto rgb_at = [&](int px, int py) {
    const size_t i = size_t(py * 320 + px) * 3;
    return std::array<int, 3>{rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2]};
  };
  EXPECT_EQ(rgb_at(10, 20), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(rgb_at(11, 21), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb_at(14, 21), (std::array<int, 3>{0x40, 0x40, 0x40}));

  // Text mode: the cell under the cursor in its attribute AND 77h XOR 77h.
  f.set_mode(0x03);
  int33(0x0000);
  int33(0x0001);
  int33(0x0004, 8 * 5, 8 * 2);
  m.memory().write8(0xB800, (2 * 80 + 5) * 2 + 1, 0x9E);
  machine::Frame text = m.compose();
  EXPECT_EQ(text.text[2 * 80 + 5] >> 8, (0x9E & 0x77) ^ 0x77);
  EXPECT_EQ(m.memory().read8(0xB800, (2 * 80 + 5) * 2 + 1), 0x9E);
}

TEST(Mouse, KeyScriptMovesTheMouseEndToEnd) {
  // Each mouse step takes effect once the program has read the keys before it.
  auto r = testing_support::run_program(
      "devices_probe", {"--keys=m g mouse=100,50 buttons=1 x mouse=0,199 buttons=0 y q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "reset FFFF 2\n"
            "mouse 320 100 0\n"
            "mouse 200 50 1\n"
            "mouse 0 199 0\n");
  // The screen the program waits on shows the cursor where the driver has it: a white
  // pixel just inside the arrow's tip. The wait for 'x' moved it to (100, 50) first; the
  // wait for 'y' to the last line, where only its tip shows.
  const auto white_below_right_of = [&](int shot, int x, int y) {
    testing_support::PngImage png = r.shot(shot);
    return png.ok && png.pixels[size_t((y + 1) * 320 + x + 1)] == 0x0F;
  };
  EXPECT_TRUE(white_below_right_of(3, 100, 50));
  EXPECT_FALSE(white_below_right_of(3, 160, 100));
  EXPECT_FALSE(white_below_right_of(4, 100, 50));
}

}  // namespace
