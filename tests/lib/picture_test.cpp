// The 256-colour screen routines on the emulated frame buffer.
#include "lib/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

using Window = std::vector<uint8_t>;  // the 64 KB window at A000, as a model

// Whole-window comparisons start from this fill, so a write outside the expected pixels shows up
// as a changed byte. The single-colour tests draw 0x42 and 0x17, which differ from it.
constexpr uint8_t kBackground = 0xC3;

// The reference walk: pixel (c, r) of P goes to window byte (row * 320 + column) mod 65536,
// column = (xoffset + c) mod 65536, row = (yoffset + r) mod 256; the source byte is
// `source(i)` for the i-th pixel.
template <class Source>
void reference_walk(Window& w, uint16_t xoffset, uint16_t yoffset, uint16_t width,
                    uint16_t height, Source source) {
  // Runs on across rows without a reset, so `source` receives r * width + c, the pixel's number in
  // row order.
  uint32_t i = 0;
  for (uint32_t r = 0; r < height; ++r)
    for (uint32_t c = 0; c < width; ++c, ++i) {
      // Row and column wrap separately: a picture at yoffset 250 has its line r = 6 in row 0,
      // while column 320 stays 320 here and becomes the next row only through the sum below.
      uint32_t row = (yoffset + r) % 256, column = (xoffset + c) % 65536;
      // The sum can pass 65535 even with a wrapped row: row 205 starts at 65600, which is byte 64.
      // Where pixels overlap, the later one wins, so the order of the walk matters.
      w[(row * 320 + column) % 65536] = source(i);
    }
}

class Screen : public ::testing::Test {
 protected:
  Screen() {
    f.set_mode(0x13);
    // Filled after the mode set, so whatever that leaves in the window is overwritten.
    std::memset(VGA.host(), kBackground, 0x10000);
  }
  // A copy, so later drawing does not change a window already taken.
  Window window() { return Window(VGA.host(), VGA.host() + 0x10000); }
  Window background() { return Window(0x10000, kBackground); }
  // A picture of width * height * bytes_per_pixel bytes at segment 0x3000, offset `off`,
  // byte k holding (k * 7 + 3) mod 256.
  Picture picture(uint16_t width, uint16_t height, int bytes_per_pixel = 1, uint16_t off = 0) {
    Picture P{width, height, far_ptr<uint8_t>(0x3000, off), nullptr};
    // The count is formed in 32 bits, while the index is cut to 16. At offset 0xFFF0 only 16 bytes
    // lie before the end of the segment, and the rest of the picture goes on past the wrap.
    // Pictures at the same offset share memory, but byte k depends on k alone, so a second one
    // rewrites the same values.
    for (uint32_t k = 0; k < uint32_t(width) * height * bytes_per_pixel; ++k)
      P.picture[uint16_t(k)] = uint8_t(k * 7 + 3);
    return P;
  }
  testing_support::MachineFixture f;
};

TEST_F(Screen, DrawPixelXYWrapsInSixteenBits) {
  struct {
    int16_t x;
    uint8_t y;
    uint32_t byte;
  } cases[] = {
      {0, 0, 0},         {319, 0, 319},     {320, 0, 320},       // column 320 is row 1
      {0, 205, 64},      {0, 204, 65280},   {-1, 1, 319},        // 205 * 320 = 65600 wraps
      {100, 255, 16164}, {32767, 0, 32767}, {-32768, 0, 32768},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << int(c.y));
    // Each case expects exactly one changed byte, so the previous case's pixel has to go first.
    std::memset(VGA.host(), kBackground, 0x10000);
    DrawPixelXY(c.x, c.y, 0x42);
    Window expected = background();
    expected[c.byte] = 0x42;
    EXPECT_EQ(window(), expected);
  }
}

TEST_F(Screen, DrawPictureWalksRowsAndWraps) {
  // The cases cross each limit in turn: zero sizes draw nothing; column 65530 reaches column 0 at
  // its seventh pixel; row 204 from column 100 starts at byte 65380, so its pixel 156 lands on
  // byte 0; source offset 0xFFF0 wraps the reading side.
  struct {
    uint16_t xoffset, yoffset, width, height, source_off;
  } cases[] = {
      {0, 0, 320, 200, 0},    {0, 0, 0, 5, 0},       {0, 0, 5, 0, 0},
      {315, 0, 10, 1, 0},     {0, 250, 7, 10, 0},    {300, 190, 40, 30, 0},
      {65530, 3, 12, 2, 0},   {0, 200, 320, 10, 0},  {10, 20, 30, 40, 0xFFF0},
      {100, 204, 300, 3, 0},  {7, 7, 1, 1, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xoffset << "," << c.yoffset << " " << c.width << "x"
                                    << c.height << " @" << c.source_off);
    std::memset(VGA.host(), kBackground, 0x10000);
    Picture P = picture(c.width, c.height, 1, c.source_off);
    DrawPicture(c.xoffset, c.yoffset, P);
    Window expected = background();
    // The expected values come from the formula, not from the picture's memory, so a wrong source
    // address shows too.
    reference_walk(expected, c.xoffset, c.yoffset, c.width, c.height,
                   [&](uint32_t i) { return uint8_t((i * 7 + 3) % 256); });
    EXPECT_EQ(window(), expected);
  }
}

// Positions are written out here without reference_walk, so a mistake shared by the walk and
// DrawPicture would still be caught.
TEST_F(Screen, DrawPictureEdgeCasesByHand) {
  Picture full = picture(320, 200);
  DrawPicture(0, 0, full);
  EXPECT_EQ(std::memcmp(f.screen(), full.picture.host(), 64000), 0);

  std::memset(VGA.host(), kBackground, 0x10000);
  Picture strip = picture(10, 1);
  DrawPicture(315, 0, strip);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(VGA[uint16_t(315 + c)], strip.picture[uint16_t(c)]);
    EXPECT_EQ(VGA[uint16_t(320 + c)], strip.picture[uint16_t(5 + c)]);  // row 1, column c
  }

  std::memset(VGA.host(), kBackground, 0x10000);
  Picture tall = picture(1, 10);
  DrawPicture(0, 250, tall);
  for (int r = 6; r < 10; ++r) EXPECT_EQ(VGA[uint16_t((r - 6) * 320)], tall.picture[uint16_t(r)]);
}

TEST_F(Screen, DrawPictureRGBShowsOneChannel) {
  for (uint8_t which : {0, 1, 2}) {
    SCOPED_TRACE(int(which));
    std::memset(VGA.host(), kBackground, 0x10000);
    // Six bytes: 3, 10, 17 for the first pixel and 24, 31, 38 for the second. With `which` 1 the
    // screen shows 10 and 31.
    Picture P = picture(2, 1, 3);
    vgakit::picture::DrawPictureRGB(0, 0, P, which);
    EXPECT_EQ(VGA[0], P.picture[which]);
    EXPECT_EQ(VGA[1], P.picture[uint16_t(3 + which)]);
    EXPECT_EQ(VGA[2], kBackground);

    std::memset(VGA.host(), kBackground, 0x10000);
    Picture big = picture(100, 50, 3);
    vgakit::picture::DrawPictureRGB(270, 230, big, which);
    // From (270, 230) the picture passes column 319 after 50 pixels and row 255 after 26 lines, so
    // both wraps are met with the three-byte source step.
    Window expected = background();
    reference_walk(expected, 270, 230, 100, 50,
                   [&](uint32_t i) { return uint8_t(((3 * i + which) * 7 + 3) % 256); });
    EXPECT_EQ(window(), expected);
  }
}

TEST_F(Screen, UnDrawPictureFillsTheRectangleOnly) {
  struct {
    uint16_t xoffset, yoffset, width, height;
  } cases[] = {{0, 0, 320, 200}, {315, 0, 10, 1}, {5, 250, 20, 10}, {0, 0, 0, 9}, {300, 203, 50, 4}};
  for (auto& c : cases) {
    std::memset(VGA.host(), kBackground, 0x10000);
    Picture P{c.width, c.height, nullptr, nullptr};  // its pixels are never read
    UnDrawPicture(c.xoffset, c.yoffset, P, 0x17);
    Window expected = background();
    reference_walk(expected, c.xoffset, c.yoffset, c.width, c.height, [](uint32_t) { return 0x17; });
    EXPECT_EQ(window(), expected);
  }
}

TEST_F(Screen, SetPaletteSendsIndexZeroThen768Bytes) {
  far_ptr<uint8_t> palette(0x3000, 0);
  // Values stay within 0 to 63, the range of the DAC's six-bit colour components.
  for (uint16_t i = 0; i < 768; ++i) palette[i] = uint8_t((i * 5) % 64);
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  f.machine().on_port_write = [&](uint16_t port, uint8_t value) { writes.push_back({port, value}); };
  set_palette(palette);
  // The hook holds a reference to the local `writes`, while the machine belongs to the fixture and
  // outlives this test body.
  f.machine().on_port_write = nullptr;
  // Fatal on a mismatch, because the loop below indexes up to writes[768].
  ASSERT_EQ(writes.size(), 769u);
  EXPECT_EQ(writes[0], std::make_pair(uint16_t(0x3C8), uint8_t(0)));
  for (uint16_t i = 0; i < 768; ++i)
    EXPECT_EQ(writes[1 + i], std::make_pair(uint16_t(0x3C9), palette[i]));
  EXPECT_EQ(std::memcmp(f.machine().vga().dac().data(), palette.host(), 768), 0);
}

TEST_F(Screen, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  auto& timer = f.machine().timer();
  // Time counted in frames: the whole part numbers the frame, the fraction is the beam's place
  // within it.
  auto frame = [&] { return timer.display_seconds() * machine::kRefreshHz; };
  for (bool start_in_retrace : {true, false}) {
    SCOPED_TRACE(start_in_retrace);
    // Bring the beam to the wanted state: inside a retrace, or just after one.
    while (!(inp(0x3DA) & 8)) {
    }
    if (!start_in_retrace)
      while (inp(0x3DA) & 8) {
      }
    double before = frame();
    ASSERT_EQ(f.machine().vga().in_retrace(), start_in_retrace);
    WaitRetrace();
    double after = frame();
    // A start inside a retrace must not return at once: that retrace is let go by, and the wait
    // ends in the one a frame later.
    EXPECT_TRUE(f.machine().vga().in_retrace());
    // The retrace of the next frame (lines 412 and 413 of 449), near its start.
    EXPECT_EQ(std::floor(after), std::floor(before) + 1);
    EXPECT_GE(after - std::floor(after), 412.0 / 449.0);
    // Half a scan line of tolerance, so a return late in the retrace fails.
    EXPECT_LT(after - std::floor(after), 412.5 / 449.0);
  }
}

}  // namespace
