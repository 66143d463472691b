// The VGA: DAC sequencing and its BIOS calls, the input status bits, the mode 0x13 defaults and window A.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "machine/console.h"
#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

struct DacStep {
  uint16_t port;
  int value;  // a write; -1 reads the port and expects `expect`
  int expect;
};

struct DacCase {
  const char* name;
  std::vector<DacStep> steps;
  std::vector<std::array<int, 4>> entries;  // entry, red, green, blue afterwards
};

TEST(Dac, IndexStepsByItselfWrapsAndReadsBack) {
  const DacCase cases[] = {
      {"two entries from 0",
       {{0x3C8, 0, 0}, {0x3C9, 1, 0}, {0x3C9, 2, 0}, {0x3C9, 3, 0}, {0x3C9, 4, 0},
        {0x3C9, 5, 0}, {0x3C9, 6, 0}, {0x3C8, -1, 2}},
       {{0, 1, 2, 3}, {1, 4, 5, 6}}},
      {"index 255 wraps to 0",
       {{0x3C8, 255, 0}, {0x3C9, 10, 0}, {0x3C9, 11, 0}, {0x3C9, 12, 0}, {0x3C9, 13, 0},
        {0x3C9, 14, 0}, {0x3C9, 15, 0}, {0x3C8, -1, 1}},
       {{255, 10, 11, 12}, {0, 13, 14, 15}}},
      {"a new index restarts at red",
       {{0x3C8, 5, 0}, {0x3C9, 20, 0}, {0x3C8, 9, 0}, {0x3C9, 30, 0}, {0x3C9, 31, 0},
        {0x3C9, 32, 0}},
       {{5, 20, 0, 0}, {9, 30, 31, 32}}},
      {"values keep 6 bits",
       {{0x3C8, 3, 0}, {0x3C9, 0xFF, 0}, {0x3C9, 0x40, 0}, {0x3C9, 0x7F, 0}},
       {{3, 63, 0, 63}}},
      {"read-back steps through components and entries",
       {{0x3C8, 200, 0}, {0x3C9, 7, 0}, {0x3C9, 8, 0}, {0x3C9, 9, 0}, {0x3C9, 10, 0},
        {0x3C7, 200, 0}, {0x3C9, -1, 7}, {0x3C9, -1, 8}, {0x3C9, -1, 9}, {0x3C9, -1, 10}},
       {}},
      {"read-back wraps from 255 to 0",
       {{0x3C8, 255, 0}, {0x3C9, 1, 0}, {0x3C9, 2, 0}, {0x3C9, 3, 0}, {0x3C9, 4, 0},
        {0x3C7, 255, 0}, {0x3C9, -1, 1}, {0x3C9, -1, 2}, {0x3C9, -1, 3}, {0x3C9, -1, 4}},
       {}},
      {"reading does not move the write index",
       {{0x3C8, 40, 0}, {0x3C9, 1, 0}, {0x3C7, 0, 0}, {0x3C9, -1, 0}, {0x3C9, 2, 0},
        {0x3C9, 3, 0}},
       {{40, 1, 2, 3}}},
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = testing_support::headless_options();
    MachineFixture f(o);
    for (int i = 0; i < 256 * 3; ++i) outp(0x3C9, 0);  // all black; the index is back at 0
    for (const DacStep& s : c.steps) {
      if (s.value >= 0) outp(s.port, uint8_t(s.value));
      else EXPECT_EQ(inp(s.port), s.expect) << "port " << std::hex << s.port;
    }
    const auto& dac = f.machine().vga().dac();
    for (const auto& e : c.entries)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(dac[e[0] * 3 + k], e[k + 1]) << "entry " << e[0];
  }
}

// int 10h AH=10h, the DAC's colour registers: BL the register (a block's first), DH/CH/CL
// red/green/blue, CX registers of a block whose table at ES:DX is red, green, blue each. The
// DAC keeps the low 6 bits of what is written: 0xFF -> 63, 0x40 -> 0, 0x7F -> 63, 0x41 -> 1.
REGPACK dac_call(uint8_t al, uint16_t bx, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
  REGPACK r{};
  r.r_ax = uint16_t(0x1000 | al), r.r_bx = bx, r.r_cx = cx, r.r_dx = dx, r.r_es = es;
  intr(0x10, &r);
  return r;
}

TEST(DacBios, SetsAndReadsRegistersWithSixBits) {
  MachineFixture f;
  f.set_mode(0x13);
  const auto& dac = f.machine().vga().dac();
  // One register; BH is not part of the register number; DL comes back as it was.
  dac_call(0x10, 0x1207, 0x4041, 0xFF33);
  EXPECT_EQ(dac[7 * 3], 63);
  EXPECT_EQ(dac[7 * 3 + 1], 0);
  EXPECT_EQ(dac[7 * 3 + 2], 1);
  REGPACK r = dac_call(0x15, 7, 0xFFFF, 0x0033);
  EXPECT_EQ(r.r_dx, 0x3F33);
  EXPECT_EQ(r.r_cx, 0x0001);
  // Register 0 of the default palette is black, 15 white (63, 63, 63).
  r = dac_call(0x15, 15);
  EXPECT_EQ(r.r_dx >> 8, 63);
  EXPECT_EQ(r.r_cx, 0x3F3F);

  // A block of three from 254 wraps to register 0; its table wraps at the segment's end.
  far_ptr<uint8_t> table = far_ptr<uint8_t>(farstatic(16));
  const uint8_t values[9] = {1, 2, 3, 0xC4, 0x85, 0x46, 7, 8, 9};
  for (int i = 0; i < 9; ++i) table[i] = values[i];
  dac_call(0x12, 254, 3, table.off, table.seg);
  const int expect[3][4] = {{254, 1, 2, 3}, {255, 4, 5, 6}, {0, 7, 8, 9}};
  for (const auto& e : expect)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dac[e[0] * 3 + k], e[k + 1]) << "register " << e[0];
  // Read back as a block into another table: 254, 255, 0, 1 (1 is the default's dark blue).
  far_ptr<uint8_t> back = far_ptr<uint8_t>(farstatic(16));
  dac_call(0x17, 254, 4, back.off, back.seg);
  const uint8_t read_back[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 42};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back[i], read_back[i]) << "byte " << i;
  // A count of 0 moves nothing; another AL is no call: register 20 stays the default's
  // fifth grey, 14.
  dac_call(0x12, 20, 0, table.off, table.seg);
  dac_call(0x13, 20, 1, table.off, table.seg);
  EXPECT_EQ(dac[20 * 3], 14);
}

// AX = 1130h: ES:BP the font table BH names, each character's rows in turn (the 8 x 8 font
// in two halves of 128), CX the current mode's character height, DL the rows less one.
TEST(FontBios, PointsAtEachFontsGlyphs) {
  MachineFixture f;
  const struct {
    uint8_t mode, bh;
    int first, height;
  } cases[] = {{0x13, 0x03, 0, 8}, {0x13, 0x04, 128, 8}, {0x03, 0x06, 0, 16}, {0x13, 0x06, 0, 16}};
  for (const auto& c : cases) {
    f.set_mode(c.mode);
    REGPACK r{};
    r.r_ax = 0x1130;
    r.r_bx = uint16_t(c.bh << 8);
    r.r_dx = 0x7700;
    intr(0x10, &r);
    EXPECT_EQ(r.r_cx, c.mode == 0x13 ? 8 : 16) << int(c.bh);
    EXPECT_EQ(r.r_dx, 0x7718) << int(c.bh);
    far_ptr<uint8_t> table(r.r_es, r.r_bp);
    for (int ch = c.first; ch < c.first + (c.height == 8 ? 128 : 256); ++ch) {
      const uint8_t* glyph = c.height == 8 ? machine::font8x8(uint8_t(ch)) : machine::font8x16(uint8_t(ch));
      for (int row = 0; row < c.height; ++row)
        ASSERT_EQ(table[uint16_t((ch - c.first) * c.height + row)], glyph[row])
            << "BH " << int(c.bh) << ", character " << ch << ", row " << row;
    }
  }
  // Another BH leaves ES:BP as they were.
  REGPACK r{};
  r.r_ax = 0x1130;
  r.r_bx = 0x0200;
  r.r_es = 0x1234;
  r.r_bp = 0x5678;
  intr(0x10, &r);
  EXPECT_EQ(r.r_es, 0x1234);
  EXPECT_EQ(r.r_bp, 0x5678);
}

TEST(DacBios, ATableThatReachesTheSegmentsEndWrapsInsideIt) {
  MachineFixture f;
  f.set_mode(0x13);
  far_ptr<uint8_t> end(0x2000, 0xFFFE), start(0x2000, 0);
  end[0] = 10, end[1] = 11, start[0] = 12;
  dac_call(0x12, 100, 1, 0xFFFE, 0x2000);
  const auto& dac = f.machine().vga().dac();
  EXPECT_EQ(dac[300], 10);
  EXPECT_EQ(dac[301], 11);
  EXPECT_EQ(dac[302], 12);
}

// The input status register under the virtual clock: read n (counting from 1) sees the beam
// n microseconds into machine time, which at 25.175 MHz is n * 25.175 dots. A line is 800
// dots (640 shown, 31.78 us), a frame 449 lines (400 shown; retrace on lines 412 and 413).
// Worked out by hand: line 0's picture ends at dot 640 = 25.42 us, so read 26 is the first
// in its blank, and read 32 (805.6 dots) is back in the picture of line 1. The vertical blank
// starts at dot 320000 = 12711.0 us (read 12711 is at dot 799.4 of line 399, already in that
// line's blank); retrace at dot 329600 = 13092.4 us to dot 331200 = 13155.9 us; the next frame
// at dot 359200 = 14268.1 us.
uint8_t status() { return inp(0x3DA) & 0x09; }

TEST(Status, EachReadSeesTheBeamAtItsMachineTime) {
  const std::pair<int, uint8_t> expected[] = {
      {1, 0x00},     {25, 0x00},    {26, 0x01},    {31, 0x01},    {32, 0x00},
      {57, 0x00},    {58, 0x01},    {12700, 0x00}, {12711, 0x01}, {12712, 0x01},
      {13092, 0x01}, {13093, 0x09}, {13155, 0x09}, {13156, 0x01}, {14268, 0x01},
      {14269, 0x00}};
  MachineFixture f;
  size_t next = 0;
  for (int n = 1; next < std::size(expected); ++n) {
    uint8_t bits = status();
    if (n != expected[next].first) continue;
    EXPECT_EQ(bits, expected[next].second) << "read " << n;
    ++next;
  }
}

// Over one second of reads: bit 3 rises once a frame (70.09 frames a second: retrace 70
// starts at 997591 us, retrace 71 after the second) for 63 or 64 reads (2 lines are
// 63.55 us); bit 0 rises once a shown line, 400 times a frame, and is set for
// 1 - (640 x 400) / (800 x 449) = 28.73 % of the time.
TEST(Status, BitsZeroAndThreeOverOneSecond) {
  MachineFixture f;
  int retrace_rises = 0, blank_rises = 0, blank_reads = 0, blank_rises_frame0 = 0;
  int run = 0, shortest = 1 << 30, longest = 0;
  uint8_t previous = 0;
  for (int n = 1; n <= 1000000; ++n) {
    uint8_t bits = status();
    if ((bits & 8) && !(previous & 8)) ++retrace_rises;
    if (bits & 8) ++run;
    if (!(bits & 8) && (previous & 8)) {
      shortest = std::min(shortest, run), longest = std::max(longest, run);
      run = 0;
    }
    if ((bits & 1) && !(previous & 1)) {
      ++blank_rises;
      if (n <= 14268) ++blank_rises_frame0;
    }
    blank_reads += bits & 1;
    ASSERT_TRUE(!(bits & 8) || (bits & 1)) << "retrace with the display enabled, read " << n;
    previous = bits;
  }
  EXPECT_EQ(retrace_rises, 70);
  EXPECT_EQ(shortest, 63);
  EXPECT_EQ(longest, 64);
  EXPECT_EQ(blank_rises_frame0, 400);
  EXPECT_NEAR(blank_rises, 400 * 70.086, 400);
  EXPECT_NEAR(blank_reads / 1e6, 0.2873, 0.001);
}

// Waiting for the horizontal blank, line by line, as a raster effect does: 400 waits take one
// frame's shown lines, not 400 frames.
TEST(Status, WaitingForEachLinesBlankTakesALine) {
  MachineFixture f;
  for (int line = 0; line < 400; ++line) {
    while (status() & 1) {
    }
    while (!(status() & 1)) {
    }
  }
  machine::Beam b = f.machine().vga().beam();
  EXPECT_EQ(f.machine().timer().display_periods(machine::kDotClockHz) / (800 * 449), 0u);
  EXPECT_EQ(b.line, 399u);
  EXPECT_GE(b.dot, 640u);
}

TEST(Status, TicksMoveTheBeamToo) {
  // One tick is 65536 PIT clocks, 65536 / 1193182 s = 54925.5 us = 1382746.97 dots: line 381
  // of frame 3, so the wait for the retrace ends in that same frame, on line 412.
  MachineFixture f;
  f.machine().timer().advance_ticks(1);
  machine::Beam b = f.machine().vga().beam();
  EXPECT_EQ(b.line, 381u);
  EXPECT_EQ(b.dot, 346u);
  while (!(status() & 8)) {
  }
  b = f.machine().vga().beam();
  EXPECT_EQ(f.machine().timer().display_periods(machine::kDotClockHz) / (800 * 449), 3u);
  EXPECT_EQ(b.line, 412u);
}

// The 256-colour palette a mode 0x13 set loads, worked out entry by entry: the 16 text colours
// (bit 0 blue, bit 1 green, bit 2 red at 42, bit 3 adds 21 to all three; colour 6 is brown,
// its green 21), 16 greys, then nine rings of 24 hues (three intensities, each at three
// saturations) and eight black entries. Around a ring each component follows the same
// trapezoid, a third of the ring apart: up one level a step for four steps, at the top for
// eight, down for four, at the bottom for eight.
std::array<uint8_t, 768> expected_default_palette() {
  std::array<uint8_t, 768> p{};
  int entry = 0;
  auto put = [&](int r, int g, int b) {
    p[entry * 3] = uint8_t(r), p[entry * 3 + 1] = uint8_t(g), p[entry * 3 + 2] = uint8_t(b);
    ++entry;
  };
  for (int c = 0; c < 16; ++c) {
    int bright = c & 8 ? 21 : 0;
    int green = (c & 2 ? 42 : 0) + bright;
    if (c == 6) green = 21;
    put((c & 4 ? 42 : 0) + bright, green, (c & 1 ? 42 : 0) + bright);
  }
  for (int g : {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63}) put(g, g, g);
  // The five levels of a component, weakest to strongest, for each intensity and saturation.
  const int levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                            {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                            {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Hue 0 is blue; red starts to rise at hue 0, green at hue 8, blue at hue 16.
  auto level = [](int hue, int phase) {
    int d = ((hue - phase) % 24 + 24) % 24;
    return std::clamp(std::min(d, 16 - d), 0, 4);
  };
  for (const auto& ring : levels)
    for (int h = 0; h < 24; ++h) put(ring[level(h, 0)], ring[level(h, 8)], ring[level(h, 16)]);
  return p;  // entries 248 to 255 are black
}

TEST(Mode13, LoadsTheDefaultPaletteAndClearsTheScreen) {
  MachineFixture f;
  f.set_mode(0x13);
  far_ptr<uint8_t> vga(0xA000, 0);
  for (uint16_t i = 0; i < 64000; ++i) vga[i] = 0x55;
  outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) outp(0x3C9, 33);
  f.set_mode(0x13);

  const uint8_t* screen = f.screen();
  int nonzero = 0;
  for (int i = 0; i < 64000; ++i) nonzero += screen[i] != 0;
  EXPECT_EQ(nonzero, 0);

  const std::array<uint8_t, 768> expected = expected_default_palette();
  const auto& dac = f.machine().vga().dac();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(dac[i * 3], expected[i * 3]) << "red of entry " << i;
    EXPECT_EQ(dac[i * 3 + 1], expected[i * 3 + 1]) << "green of entry " << i;
    EXPECT_EQ(dac[i * 3 + 2], expected[i * 3 + 2]) << "blue of entry " << i;
  }
  // The BIOS data area records the mode.
  EXPECT_EQ(f.machine().memory().read8(0x40, 0x49), 0x13);
}

TEST(Mode13, BitSevenKeepsTheScreen) {
  MachineFixture f;
  f.set_mode(0x13);
  far_ptr<uint8_t> vga(0xA000, 0);
  vga[123] = 77;
  f.set_mode(0x93);
  EXPECT_EQ(f.screen()[123], 77);
  f.set_mode(0x13);
  EXPECT_EQ(f.screen()[123], 0);
}

TEST(TextMode, ModeSetBlanksTheScreenAndHomesTheCursor) {
  MachineFixture f;
  cprintf("hello\nthere");
  f.set_mode(0x03);
  machine::Frame frame = f.machine().vga().compose();
  ASSERT_EQ(frame.text.size(), 80u * 25);
  for (uint16_t cell : frame.text) ASSERT_EQ(cell, 0x0720);
  EXPECT_EQ(frame.cursor_col, 0);
  EXPECT_EQ(frame.cursor_row, 0);
}

TEST(WindowA, ShowsVideoMemoryAtTheWindowPosition) {
  MachineFixture f;
  f.set_mode(0x13);
  machine::Vga& vga = f.machine().vga();
  far_ptr<uint8_t> window(0xA000, 0);
  window[10] = 1;
  vga.set_window_position(0x10000);
  EXPECT_EQ(window[10], 0);  // the second 64 KB of video memory is still blank
  window[10] = 2;
  window[0xFFFF] = 3;
  vga.set_window_position(0);
  EXPECT_EQ(window[10], 1);
  const uint8_t* vram = vga.video_memory();
  EXPECT_EQ(vram[10], 1);
  EXPECT_EQ(vram[0x1000A], 2);
  EXPECT_EQ(vram[0x1FFFF], 3);
  // The last bank of the 1 MB is reachable.
  vga.set_window_position(0xF0000);
  window[0xFFFF] = 4;
  EXPECT_EQ(vga.video_memory()[0xFFFFF], 4);
}

// A window that starts less than 64 KB before the end of video memory: its first bytes are the
// last of video memory, the rest read 0xFF and keep nothing once the window moves; nothing
// wraps round to the start of video memory.
TEST(WindowA, BytesPastTheEndOfVideoMemoryReadFFAndAreDropped) {
  MachineFixture f;
  f.set_mode(0x13);
  machine::Vga& vga = f.machine().vga();
  far_ptr<uint8_t> window(0xA000, 0);
  vga.set_window_position(0xF0000);
  window[0xBFFF] = 6;  // video memory 0xFBFFF
  window[0xC000] = 7;  // 0xFC000
  vga.set_window_position(0xFC000);  // 16 KB of video memory left
  EXPECT_EQ(window[0], 7);
  EXPECT_EQ(window[0x3FFF], 0);
  for (uint32_t i = 0x4000; i < 0x10000; i += 0x1000) EXPECT_EQ(window[uint16_t(i)], 0xFF) << i;
  window[0x3FFF] = 8;
  window[0x4000] = 9;
  window[0xFFFF] = 10;
  vga.set_window_position(0xFB000);  // back 4 KB: the written bytes 4 KB further on
  EXPECT_EQ(window[0x0FFF], 6);
  EXPECT_EQ(window[0x1000], 7);
  EXPECT_EQ(window[0x4FFF], 8);
  EXPECT_EQ(window[0x5000], 0xFF);
  vga.set_window_position(0xFC000);
  EXPECT_EQ(window[0x4000], 0xFF);
  EXPECT_EQ(window[0xFFFF], 0xFF);
  const uint8_t* vram = vga.video_memory();
  EXPECT_EQ(vram[0xFFFFF], 8);
  for (uint32_t i = 0; i < 0x10000; ++i) ASSERT_EQ(vram[i], 0) << i;
}

}  // namespace
