// picture2's true-colour screen: Draw24PixelRaw and DrawPictureRGB, the copy held to a
// byte-by-byte reference: the same bytes, the same bank calls at the same points between
// bytes, the same CurBank.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lib/picture2.h"
#include "lib/vector_path.h"
#include "tests/lib/vesa_support.h"

namespace {

using machine::VbeKind;
using testing_support::Int10Call;
using testing_support::SwitchSeen;
using testing_support::vbe_options;
using testing_support::VesaMachine;

// The plain copy: one byte at a time, a bank test before each.
void reference_byte(uint32_t pos, uint8_t v) {
  uint16_t bank = uint16_t(pos >> 16);
  if (int16_t(CurBank) != int16_t(bank)) VESASwitchBank(bank);
  VGA[uint16_t(pos & 0xFFFF)] = v;
}

void reference_draw(int16_t x1, int16_t y1, Picture& P1) {
  uint16_t pos = 0;
  for (uint16_t y = 0; y < P1.y; ++y) {
    for (uint16_t x = 0; x < P1.x; ++x) {
      uint16_t n = uint16_t((y1 + y) * 320 + x1 + x);
      uint32_t byte = uint32_t(n) * 3;
      uint8_t r = P1.picture[uint16_t(pos + 2)], g = P1.picture[uint16_t(pos + 1)];
      uint8_t b = P1.picture[pos];
      reference_byte(byte, r);
      reference_byte(byte + 1, g);
      reference_byte(byte + 2, b);
      pos = uint16_t(pos + 3);
    }
  }
}

TEST(Draw24PixelRaw, ArgumentsReachTheScreenInOrderWithTheRightMoves) {
  const struct {
    uint16_t granularity;
    int32_t pixel;
    uint16_t start_bank;
    std::vector<SwitchSeen> want;
  } cases[] = {
      {64, 0, 0, {}},
      {64, 21845, 0, {{1, 1}}},  // byte 65535 in bank 0, 65536 and 65537 in bank 1
      {16, 21845, 0, {{4, 1}}},
      {64, 43690, 1, {{2, 2}}},  // 131070 and 131071 in bank 1, 131072 in bank 2
      {4, 43690, 0, {{16, 0}, {32, 2}}},
      {64, 63999, 2, {}},
      {0, 21845, 0, {{0, 1}}},   // granularity 0: bank 1 maps to position 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.granularity) + " KB, pixel " + std::to_string(c.pixel));
    VesaMachine m(vbe_options(VbeKind::present, c.granularity));
    ASSERT_EQ(VESASetMode(0x10F), 1);
    VESASwitchBank(c.start_bank);
    uint32_t first = uint32_t(c.pixel) * 3;
    std::vector<SwitchSeen> seen;
    m.watch_pixel(first, {0xA1, 0xB2, 0xC3}, &seen);
    Draw24PixelRaw(c.pixel, 0xA1, 0xB2, 0xC3);
    EXPECT_EQ(seen, c.want);
    EXPECT_EQ(CurBank, int8_t((first + 2) >> 16));
    if (c.granularity != 0) {
      const uint8_t* v = m.vram();
      EXPECT_EQ(v[first], 0xA1);
      EXPECT_EQ(v[first + 1], 0xB2);
      EXPECT_EQ(v[first + 2], 0xC3);
    }
  }
}

struct CopyCase {
  const char* what;
  uint16_t width, height;
  int16_t x1, y1;
  uint16_t granularity = 64;
  int8_t cur_bank = 0;                    // CurBank before the copy
  far_ptr<uint8_t> where{0x3000, 0x0000};  // the pixel block
  uint16_t window_bank = 0;               // where window A stands before the copy
};

const CopyCase kCopyCases[] = {
    {"160 x 120 at (80, 25)", 160, 120, 80, 25},
    {"160 x 120 at (80, 25), granularity 4", 160, 120, 80, 25, 4},
    {"160 x 120 at (80, 25), granularity 0", 160, 120, 80, 25, 0},
    {"320 x 68 over the first boundary", 320, 68, 0, 0},
    {"320 x 68 over the second boundary", 320, 68, 0, 66, 16},
    {"pixel 21845 alone", 1, 1, 85, 68},
    {"pixel 43690 alone", 1, 1, 170, 136},
    {"last pixel", 1, 1, 319, 199, 64, 2},
    {"past column 319", 100, 3, 300, 10},
    {"left of column 0: pixel numbers wrap to 0", 10, 2, -5, 0},
    {"row 204: offsets wrap", 5, 3, 0, 204},
    {"CurBank -1 at the start", 7, 7, 3, 3, 64, -1},
    {"CurBank 1 while bank 0 is drawn", 7, 7, 3, 3, 64, 1},
    {"pixel block at the end of its segment", 20, 1, 10, 10, 64, 0, {0x3000, 0xFFF0}},
    {"pixel block in the window itself", 30, 2, 0, 0, 64, 0, {0xA000, 0x0100}},
    // A pixel is read before the bank test of its first byte: read through the window as it
    // stood, then written after the move.
    {"pixel block in the window, window at bank 1", 30, 2, 0, 0, 64, 1, {0xA000, 0x0100}, 1},
    {"pixel block in the window, next row in the next bank", 1, 2, 84, 68, 64, 0,
     {0xA000, 0x0100}},
    {"more than 65535 bytes: the index wraps", 200, 110, 0, 0},
    // Rows copied together up to where one of them would pass the end of the picture's
    // segment, or (wider than the screen, so that each overlaps the next) the bank's end.
    {"rows past the end of the picture's segment", 50, 30, 10, 10, 64, 0, {0x3000, 0xF000}},
    {"rows of 400 pixels over the first boundary", 400, 4, 0, 66},
    {"zero width", 0, 10, 0, 0},
    {"zero height", 10, 0, 0, 0},
};

struct Outcome {
  std::vector<Int10Call> calls;
  std::vector<std::vector<uint8_t>> at_calls;  // the screen's banks at each call
  std::vector<uint8_t> screen;
  int8_t cur_bank;
  REGPACK regs;
};

Outcome run_copy(const CopyCase& c, bool reference) {
  VesaMachine m(vbe_options(VbeKind::present, c.granularity));
  EXPECT_EQ(VESASetMode(0x10F), 1);
  VESASwitchBank(c.window_bank);
  CurBank = c.cur_bank;
  std::mt19937 gen(uint32_t(c.width * 1000 + c.height));
  for (uint32_t i = 0; i < 0x10000; ++i) c.where[uint16_t(i)] = uint8_t(gen());
  Picture p{c.width, c.height, c.where, nullptr};
  Outcome o;
  m.calls.clear();
  m.also = [&](const REGPACK&) {
    const uint8_t* v = m.vram();
    o.at_calls.emplace_back(v, v + 0x30000);
  };
  if (reference) reference_draw(c.x1, c.y1, p);
  else vgakit::picture2::DrawPictureRGB(c.x1, c.y1, p);
  o.calls = m.calls;
  const uint8_t* v = m.vram();
  o.screen.assign(v, v + 0x30000);
  o.cur_bank = CurBank;
  o.regs = Regs;
  return o;
}

void expect_reference_outcome(const CopyCase& c) {
  {
    Outcome want = run_copy(c, true);
    Outcome got = run_copy(c, false);
    EXPECT_EQ(got.calls.size(), want.calls.size());
    for (size_t i = 0; i < std::min(want.calls.size(), got.calls.size()); ++i) {
      EXPECT_EQ(got.calls[i].in.r_ax, want.calls[i].in.r_ax);
      EXPECT_EQ(got.calls[i].in.r_bx, want.calls[i].in.r_bx);
      EXPECT_EQ(got.calls[i].in.r_dx, want.calls[i].in.r_dx);
      EXPECT_EQ(got.calls[i].cur_bank, want.calls[i].cur_bank);
      EXPECT_TRUE(got.at_calls[i] == want.at_calls[i]) << "screen differs at call " << i;
    }
    EXPECT_TRUE(got.screen == want.screen);
    EXPECT_EQ(got.cur_bank, want.cur_bank);
    EXPECT_EQ(got.regs.r_ax, want.regs.r_ax);
    EXPECT_EQ(got.regs.r_dx, want.regs.r_dx);
  }
}

// On every vector path the host runs (the pixel reversal's loops differ): the cases above,
// and rows of 1 to 70 pixels, which leave every length of remainder after each loop's steps.
TEST(DrawPictureRGB, MatchesTheByteByByteCopy) {
  using vgakit::vector_path::Path;
  for (Path path : {Path::plain, Path::portable, Path::avx2, Path::avx512}) {
    if (!vgakit::vector_path::path_runs(path)) continue;
    SCOPED_TRACE(vgakit::vector_path::path_name(path));
    const Path before = vgakit::vector_path::set_path(path);
    for (const CopyCase& c : kCopyCases) {
      SCOPED_TRACE(c.what);
      expect_reference_outcome(c);
    }
    for (uint16_t width = 1; width <= 70; ++width) {
      SCOPED_TRACE(testing::Message() << width << " pixels a row");
      expect_reference_outcome({"", width, 2, 3, 1});
    }
    vgakit::vector_path::set_path(before);
  }
}

// The shape demos' copy, worked out by hand.
TEST(DrawPictureRGB, ShapeDemoCopySwitchesTwiceAndShowsTheColours) {
  VesaMachine m;
  ASSERT_EQ(VESASetMode(0x10F), 1);
  far_ptr<uint8_t> block = farmalloc(57600);
  ASSERT_FALSE(block == nullptr);
  for (uint16_t i = 0; i < 57600; ++i) block[i] = 0;
  block[0] = 255;                    // first pixel red
  block[uint16_t(57597)] = 1;        // last pixel: red 1, green 2, blue 3
  block[uint16_t(57598)] = 2;
  block[uint16_t(57599)] = 3;
  Picture p{160, 120, block, nullptr};
  vgakit::picture2::DrawPictureRGB(80, 25, p);
  std::vector<uint16_t> dx;
  for (const Int10Call& c : m.calls_with(0x4F05)) dx.push_back(c.in.r_dx);
  EXPECT_EQ(dx, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(CurBank, 2);
  const uint8_t* v = m.vram();
  uint32_t first = 8080 * 3, last = 46319 * 3;  // pixels (80, 25) and (239, 144)
  EXPECT_EQ(v[first], 0);
  EXPECT_EQ(v[first + 1], 0);
  EXPECT_EQ(v[first + 2], 255);
  EXPECT_EQ(v[last], 3);
  EXPECT_EQ(v[last + 1], 2);
  EXPECT_EQ(v[last + 2], 1);
  // The one-argument form puts the picture at (0, 0).
  m.calls.clear();
  vgakit::picture2::DrawPictureRGB(p);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[2], 255);
  // From bank 2 back to 0, then to 1: the last pixel, 119 * 320 + 159 = 38239, starts at
  // byte 114717.
  dx.clear();
  for (const Int10Call& c : m.calls_with(0x4F05)) dx.push_back(c.in.r_dx);
  EXPECT_EQ(dx, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(CurBank, 1);
}

}  // namespace
