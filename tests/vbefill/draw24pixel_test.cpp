// vbefill in-process: its Draw24Pixel across bank boundaries, and the whole program with its
// bank calls counted and its fill rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/vesa_support.h"
#include "vbefill/draw24pixel.h"

namespace {

using machine::VbeKind;
using testing_support::vbe_options;
using testing_support::SwitchSeen;
using testing_support::VesaMachine;

TEST(Draw24Pixel, WritesBlueGreenRedWithTheWindowMovedBetweenTheRightBytes) {
  const struct {
    uint16_t granularity;
    int32_t pixel;
    uint16_t start_bank;
    std::vector<SwitchSeen> want;
  } cases[] = {
      {64, 0, 0, {}},
      {64, 21844, 0, {}},          // bytes 65532..65534
      {64, 21845, 0, {{1, 1}}},    // 65535 | 65536, 65537
      {16, 21845, 0, {{4, 1}}},
      {64, 43690, 1, {{2, 2}}},    // 131070, 131071 | 131072
      {4, 43690, 1, {{32, 2}}},
      {64, 63999, 2, {}},          // 191997..191999, window offsets 60925..60927
      {64, 21845, 2, {{0, 0}, {1, 1}}},  // a writer coming from bank 2 goes back first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.granularity) + " KB, pixel " + std::to_string(c.pixel));
    VesaMachine m(vbe_options(VbeKind::present, c.granularity));
    ASSERT_EQ(VESASetMode(0x10F), 1);
    VESASwitchBank(c.start_bank);
    uint32_t first = uint32_t(c.pixel) * 3;
    std::vector<SwitchSeen> seen;
    m.watch_pixel(first, {0x33, 0x22, 0x11}, &seen);  // blue, green, red
    Draw24Pixel(c.pixel, 0x11, 0x22, 0x33);
    EXPECT_EQ(seen, c.want);
    const uint8_t* v = m.vram();
    EXPECT_EQ(v[first], 0x33);
    EXPECT_EQ(v[first + 1], 0x22);
    EXPECT_EQ(v[first + 2], 0x11);
    EXPECT_EQ(CurBank, int8_t((first + 2) >> 16));
  }
}

TEST(Draw24Pixel, LastPixelLandsAtTheEndOfBankTwo) {
  VesaMachine m;
  ASSERT_EQ(VESASetMode(0x10F), 1);
  VESASwitchBank(2);
  Draw24Pixel(63999, 1, 2, 3);
  far_ptr<uint8_t> window(0xA000, 0);
  EXPECT_EQ(window[60925], 3);
  EXPECT_EQ(window[60926], 2);
  EXPECT_EQ(window[60927], 1);
}

// The whole program in-process, the code path the binary runs: three bank calls, the fill
// rate from the ticks the fill took.
TEST(VbefillProgram, ThreeBankCallsAndTheFillRate) {
  const struct { uint32_t ticks_during_fill; const char* want_line; } cases[] = {
      {0, "Frames per second:0.000000"},
      {2, "Frames per second:9.100000"},   // 18.2 / 2 ticks
      {7, "Frames per second:2.600000"},   // 18.2 / 7 ticks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks_during_fill);
    host::MachineOptions o = vbe_options();
    std::string error;
    o.keys = *machine::parse_key_script("<f1>", &error);
    VesaMachine m(o);
    std::vector<uint16_t> dx;
    m.also = [&](const REGPACK& in) {
      if (in.r_ax != 0x4F05) return;
      dx.push_back(in.r_dx);
      // Time passes during the fill: between the first and second switch of the fill.
      if (dx.size() == 2) m.machine().timer().advance_ticks(c.ticks_during_fill);
    };
    EXPECT_EQ(dos_main(), 0);
    EXPECT_EQ(dx, (std::vector<uint16_t>{0, 1, 2}));
    // The second code of <f1> is still waiting: the program took one code.
    EXPECT_TRUE(m.machine().keyboard().has_code());
    EXPECT_EQ(m.machine().vga().mode(), machine::DisplayMode::text80x25);
    std::string line;
    for (int col = 0; col < 80; ++col) line += char(m.machine().memory().read8(machine::kTextSeg, uint16_t(col * 2)));
    EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), c.want_line);
  }
}

}  // namespace
