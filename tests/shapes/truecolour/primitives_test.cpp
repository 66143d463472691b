// The true-colour primitives: which pixels each one paints, how many byte stores it makes,
// and the bank check before every byte.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "lib/picture2.h"
#include "lib/vesa1.h"
#include "shapes/truecolour/primitives.h"
#include "tests/support/machine_fixture.h"

namespace {

using namespace vgakit::rgbshapes;
using vgakit::picture2::DrawPictureRGB;

constexpr int kW = 160, kH = 120, kBytes = kW * kH * 3;
constexpr uint8_t kR = 0x11, kG = 0x22, kB = 0x33;

using Pixel = std::pair<int, int>;  // (x, y)

class Primitives : public ::testing::Test {
 protected:
  Primitives() {
    f_.set_mode(0x13);
    IsVBE();
    VESASetMode(0x10F);
    block_ = farmalloc(kBytes);
    canvas_ = {uint16_t(kW), uint16_t(kH), block_, nullptr};
    for (int i = 0; i < kBytes; ++i) canvas_.picture[uint16_t(i)] = 0;
    CurBank = 0;
    f_.machine().on_interrupt = [this](int number, const REGPACK& r) {
      if (number != 0x10 || r.r_ax != 0x4F05) return;
      if (count_stores_) {
        // Moving the window away again after every switch makes the next byte switch too,
        // so the number of switches counts the byte stores.
        ++stores_;
        CurBank = 1;
        return;
      }
      switches_.push_back({uint16_t(r.r_bx), uint16_t(r.r_dx), bytes_written()});
    };
  }
  ~Primitives() override {
    f_.machine().on_interrupt = nullptr;
    CurBank = 0;
  }
  int bytes_written() {
    int n = 0;
    for (int i = 0; i < kBytes; ++i) n += canvas_.picture[uint16_t(i)] != 0;
    return n;
  }
  std::set<Pixel> painted() {
    std::set<Pixel> s;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint16_t o = uint16_t((y * kW + x) * 3);
        uint8_t r = canvas_.picture[o], g = canvas_.picture[uint16_t(o + 1)],
                b = canvas_.picture[uint16_t(o + 2)];
        if (r == 0 && g == 0 && b == 0) continue;
        EXPECT_EQ(r, kR) << x << "," << y;
        EXPECT_EQ(g, kG) << x << "," << y;
        EXPECT_EQ(b, kB) << x << "," << y;
        s.insert({x, y});
      }
    return s;
  }

  struct Switch {
    uint16_t bx, dx;
    int bytes_before;  // canvas bytes already written when the switch was asked for
  };
  testing_support::MachineFixture f_;
  far_ptr<void> block_;
  Picture canvas_{};
  std::vector<Switch> switches_;
  bool count_stores_ = false;
  int stores_ = 0;
};

TEST_F(Primitives, CalcOffset) {
  struct Case {
    int16_t x, y;
    int32_t offset;
  } cases[] = {{0, 0, 0}, {1, 0, 3}, {0, 1, 480}, {159, 119, 57597}, {100, 100, 48300}};
  for (const Case& c : cases) EXPECT_EQ(CalcOffset(c.x, c.y), c.offset) << c.x << "," << c.y;
}

std::set<Pixel> eight_way(int cx, int cy, std::initializer_list<Pixel> steps) {
  std::set<Pixel> s;
  for (auto [dx, dy] : steps)
    for (auto [a, b] : {Pixel{dx, dy}, Pixel{dy, dx}})
      for (int sa : {-1, 1})
        for (int sb : {-1, 1}) s.insert({cx + sa * a, cy + sb * b});
  return s;
}

std::set<Pixel> block(int x1, int x2, int y1, int y2) {
  std::set<Pixel> s;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) s.insert({x, y});
  return s;
}

std::set<Pixel> sides(int x1, int x2, int y1, int y2) {
  std::set<Pixel> s = block(x1, x1, y1, y2);
  s.merge(block(x2, x2, y1, y2));
  return s;
}

TEST_F(Primitives, EachShapePaintsItsPixelsWithItsStores) {
  Picture* P = &canvas_;
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::set<Pixel> pixels;
    int pixel_stores;
  } cases[] = {
      {"PutIt at pixel number 160*3+7", [&] { PutIt(160 * 3 + 7, kR, kG, kB, P); }, {{7, 3}}, 1},
      {"DrawPixelXY last canvas pixel", [&] { DrawPixelXY(159, 119, kR, kG, kB, P); },
       {{159, 119}}, 1},
      {"DrawPixelXY first pixel", [&] { DrawPixelXY(0, 0, kR, kG, kB, P); }, {{0, 0}}, 1},
      {"VertLine2 one pixel", [&] { VertLine2(30, 10, 10, kR, kG, kB, P); }, {{30, 10}}, 1},
      {"VertLine2 empty", [&] { VertLine2(30, 11, 10, kR, kG, kB, P); }, {}, 0},
      {"VertLine2 both ends", [&] { VertLine2(159, 0, 119, kR, kG, kB, P); },
       block(159, 159, 0, 119), 120},
      {"HorizLine2 one pixel", [&] { HorizLine2(40, 40, 7, kR, kG, kB, P); }, {{40, 7}}, 1},
      {"HorizLine2 empty", [&] { HorizLine2(41, 40, 7, kR, kG, kB, P); }, {}, 0},
      {"HorizLine2 both ends", [&] { HorizLine2(5, 9, 119, kR, kG, kB, P); },
       block(5, 9, 119, 119), 5},
      {"Line1 horizontal, end undrawn", [&] { Line1(0, 10, 0, 0, kR, kG, kB, P); },
       block(0, 9, 0, 0), 200},
      {"Line1 diagonal, end undrawn", [&] { Line1(0, 10, 0, 10, kR, kG, kB, P); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}, 200},
      {"Line1 steep, end undrawn", [&] { Line1(20, 21, 0, 4, kR, kG, kB, P); },
       {{20, 0}, {20, 1}, {20, 2}, {20, 3}}, 200},
      {"Line1 both ends equal", [&] { Line1(50, 50, 60, 60, kR, kG, kB, P); }, {{50, 60}}, 200},
      {"Box1 outline", [&] { Box1(10, 14, 20, 23, kR, kG, kB, P); },
       [] {
         auto s = sides(10, 14, 20, 23);
         s.merge(block(10, 14, 20, 20));
         s.merge(block(10, 14, 23, 23));
         return s;
       }(),
       2 * 5 + 2 * 4},
      {"Box1 with x1 > x2: only the sides", [&] { Box1(14, 10, 20, 23, kR, kG, kB, P); },
       sides(10, 14, 20, 23), 2 * 4},
      {"FillBox1", [&] { FillBox1(3, 6, 100, 102, kR, kG, kB, P); }, block(3, 6, 100, 102), 12},
      {"FillBox1 with y1 > y2", [&] { FillBox1(3, 6, 102, 100, kR, kG, kB, P); }, {}, 0},
      {"Circle1 radius 1: the centre, eight times", [&] { Circle1(80, 60, 1, kR, kG, kB, P); },
       {{80, 60}}, 8},
      {"Circle1 radius 2: the eight neighbours", [&] { Circle1(80, 60, 2, kR, kG, kB, P); },
       [] {
         auto s = block(79, 81, 59, 61);
         s.erase({80, 60});
         return s;
       }(),
       16},
      {"Circle1 radius 5", [&] { Circle1(80, 60, 5, kR, kG, kB, P); },
       eight_way(80, 60, {{0, 4}, {1, 4}, {2, 4}, {3, 3}}), 32},
      {"FillCircle1 radius 2: the 3 x 3 block", [&] { FillCircle1(80, 60, 2, kR, kG, kB, P); },
       block(79, 81, 59, 61), 16 + 8},
      {"FillCircle1 radius 0: nothing", [&] { FillCircle1(80, 60, 0, kR, kG, kB, P); }, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kBytes; ++i) canvas_.picture[uint16_t(i)] = 0;
    stores_ = 0;
    count_stores_ = true;
    CurBank = 1;
    c.draw();
    count_stores_ = false;
    EXPECT_EQ(painted(), c.pixels);
    EXPECT_EQ(stores_, 3 * c.pixel_stores);
  }
}

// Row 255 is the last an 8-bit row can name; the row loops still end there (their stores
// land beyond the canvas, so only their number is checked).
TEST_F(Primitives, RowLoopsEndAtRow255) {
  count_stores_ = true;
  CurBank = 1;
  VertLine2(30, 250, 255, kR, kG, kB, &canvas_);
  EXPECT_EQ(stores_, 3 * 6);
  stores_ = 0;
  FillBox1(3, 4, 254, 255, kR, kG, kB, &canvas_);
  EXPECT_EQ(stores_, 3 * 4);
  count_stores_ = false;
}

TEST_F(Primitives, LastCanvasPixelIsTheLastThreeBytes) {
  DrawPixelXY(159, 119, 1, 2, 3, &canvas_);
  EXPECT_EQ(canvas_.picture[57597], 1);
  EXPECT_EQ(canvas_.picture[57598], 2);
  EXPECT_EQ(canvas_.picture[57599], 3);
  EXPECT_EQ(canvas_.picture[57596], 0);
  EXPECT_EQ(bytes_written(), 3);
}

TEST_F(Primitives, PixelBytesAreRedGreenBlue) {
  PutIt(0, 10, 20, 30, &canvas_);
  EXPECT_EQ(canvas_.picture[0], 10);
  EXPECT_EQ(canvas_.picture[1], 20);
  EXPECT_EQ(canvas_.picture[2], 30);
}

// After a copy to the screen has left window A at bank 2, the first byte a primitive stores
// brings it back to bank 0 with one switch, and no further switch follows.
TEST_F(Primitives, OneSwitchToBankZeroBeforeTheFirstByteAfterACopy) {
  Picture* P = &canvas_;
  struct Case {
    const char* name;
    std::function<void()> draw;
  } cases[] = {
      {"PutIt", [&] { PutIt(5, kR, kG, kB, P); }},
      {"DrawPixelXY", [&] { DrawPixelXY(5, 5, kR, kG, kB, P); }},
      {"VertLine2", [&] { VertLine2(5, 0, 119, kR, kG, kB, P); }},
      {"HorizLine2", [&] { HorizLine2(0, 159, 5, kR, kG, kB, P); }},
      {"Line1", [&] { Line1(0, 159, 0, 119, kR, kG, kB, P); }},
      {"Box1", [&] { Box1(1, 150, 2, 110, kR, kG, kB, P); }},
      {"FillBox1", [&] { FillBox1(1, 150, 2, 110, kR, kG, kB, P); }},
      {"Circle1", [&] { Circle1(80, 60, 45, kR, kG, kB, P); }},
      {"FillCircle1", [&] { FillCircle1(80, 60, 45, kR, kG, kB, P); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kBytes; ++i) canvas_.picture[uint16_t(i)] = 0;
    DrawPictureRGB(80, 25, canvas_);  // pixels 8,080 to 46,319: ends in bank 2
    ASSERT_EQ(CurBank, 2);
    ASSERT_EQ(f_.machine().vga().window_position(), 2u * 65536);
    switches_.clear();
    c.draw();
    ASSERT_EQ(switches_.size(), 1u);
    EXPECT_EQ(switches_[0].bx, 0);             // set window A
    EXPECT_EQ(switches_[0].dx, 0);             // bank 0's window position
    EXPECT_EQ(switches_[0].bytes_before, 0);   // before the first byte
    EXPECT_EQ(CurBank, 0);
    EXPECT_EQ(f_.machine().vga().window_position(), 0u);
    EXPECT_GT(bytes_written(), 0);
  }
}

}  // namespace

namespace {

// A picture 16 bytes before the end of its heap segment, so that its 16-bit offsets wrap in
// the segment, and lines through pixels whose byte offset wraps at 65536 (pixel 21845 has
// bytes 65535, 65536, 65537; pixel 43690, 131070 to 131072, 16-bit offset 65534): the bytes
// and bank switches of the byte-by-byte rule, worked out by the model below.
TEST_F(Primitives, WrappingOffsetsStoreByteByByteWithTheirBankChecks) {
  far_ptr<uint8_t> block = farmalloc(0x10000);
  ASSERT_TRUE(block);
  Picture wrapped{kW, kH, far_ptr<uint8_t>(block.seg, 0xFFF0), nullptr};
  struct Store {
    uint16_t offset;
    uint8_t value;
  };
  // The rule: pixel number n's bytes at 16-bit offset n * 3 and the two after it (32-bit),
  // each after a bank check against CurBank.
  auto model = [](const std::vector<uint16_t>& pixels, std::vector<Store>* stores,
                  std::vector<uint16_t>* banks) {
    int8_t cur = int8_t(CurBank);
    for (uint16_t n : pixels) {
      int32_t o = uint16_t(n * 3);
      for (uint8_t c : {kR, kG, kB}) {
        const int32_t bank = o >> 16;
        if (cur != bank) banks->push_back(uint16_t(bank)), cur = int8_t(bank);
        stores->push_back({uint16_t(o & 0xFFFF), c});
        ++o;
      }
    }
  };
  const struct {
    const char* what;
    std::function<void()> draw;
    std::vector<uint16_t> pixels;
  } cases[] = {
      {"HorizLine2 over pixel 21845", [&] { HorizLine2(80, 90, 136, kR, kG, kB, &wrapped); },
       {21840, 21841, 21842, 21843, 21844, 21845, 21846, 21847, 21848, 21849, 21850}},
      {"VertLine2 from pixel 43690", [&] { VertLine2(3690, 250, 252, kR, kG, kB, &wrapped); },
       {43690, 43850, 44010}},
  };
  for (int start_bank : {0, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", CurBank " << start_bank);
      for (uint32_t i = 0; i < 0x10000; ++i) wrapped.picture[uint16_t(i)] = 0;
      CurBank = int8_t(start_bank);
      std::vector<Store> stores;
      std::vector<uint16_t> banks;
      model(c.pixels, &stores, &banks);
      std::vector<uint8_t> want(0x10000, 0);
      for (const Store& s : stores) want[s.offset] = s.value;
      switches_.clear();
      c.draw();
      std::vector<uint8_t> got(0x10000);
      for (uint32_t i = 0; i < 0x10000; ++i) got[i] = wrapped.picture[uint16_t(i)];
      EXPECT_TRUE(got == want);
      ASSERT_EQ(switches_.size(), banks.size());
      for (size_t i = 0; i < banks.size(); ++i)
        EXPECT_EQ(switches_[i].dx, BankAddr[banks[i]]) << "switch " << i;
    }
  }
  farfree(block);
}

}  // namespace

namespace {

// FillCircle1 is Circle1 for every radius from its own down to 1: the same bytes and the same
// bank switches, for circles inside the canvas and for ones reaching past its first or last
// pixel (whose bytes need other banks), from bank 0 and after a copy left window A elsewhere.
TEST_F(Primitives, FillCircle1IsEveryRingFromTheRadiusDown) {
  Picture* P = &canvas_;
  auto canvas = [&] {
    std::vector<uint8_t> v(0x10000);
    for (uint32_t i = 0; i < 0x10000; ++i) v[i] = canvas_.picture[uint16_t(i)];
    return v;
  };
  const struct {
    int16_t x;
    uint8_t y;
  } centres[] = {{80, 60}, {3, 2}, {150, 118}, {80, 200}};
  for (const auto& c : centres) {
    for (int radius = 0; radius <= 60; radius += (radius < 12 ? 1 : 7)) {
      for (int8_t start_bank : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "centre " << c.x << ", " << int(c.y) << ", radius "
                                        << radius << ", CurBank " << int(start_bank));
        for (uint32_t i = 0; i < 0x10000; ++i) canvas_.picture[uint16_t(i)] = 0;
        CurBank = start_bank;
        switches_.clear();
        for (int r = radius; r >= 1; --r) Circle1(c.x, c.y, uint8_t(r), kR, kG, kB, P);
        const std::vector<uint8_t> want = canvas();
        const auto want_switches = switches_;
        for (uint32_t i = 0; i < 0x10000; ++i) canvas_.picture[uint16_t(i)] = 0;
        CurBank = start_bank;
        switches_.clear();
        FillCircle1(c.x, c.y, uint8_t(radius), kR, kG, kB, P);
        ASSERT_TRUE(canvas() == want);
        ASSERT_EQ(switches_.size(), want_switches.size());
        for (size_t i = 0; i < want_switches.size(); ++i) EXPECT_EQ(switches_[i].dx, want_switches[i].dx);
      }
    }
  }
}

}  // namespace
