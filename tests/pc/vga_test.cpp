// The VGA: DAC sequencing, the retrace bit, the mode 0x13 defaults and window A.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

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

// Retrace: 2 of the 449 lines of a 70 Hz frame; retrace k starts at k / 70 s. Under the virtual
// clock each read of the status port moves the beam on by one microsecond, so read n (counting
// from 1) sees the beam at n microseconds: in retrace when n * 70 / 10^6 is less than 2 / 449
// past a whole frame.
bool in_retrace_at_read(uint64_t n) { return (n * 70 % 1000000) * 449 < 2 * 1000000; }

bool retrace_bit() { return (inp(0x3DA) & 8) != 0; }

// Every read from the first through retrace 4: the bit is set for reads 1 to 63 (retrace 0),
// clear from 64 to 14285, set again from 14286 (the first read at or past 1 / 70 s), and so on.
TEST(Retrace, EachReadSeesTheBeamAtItsMachineTime) {
  MachineFixture f;
  for (uint64_t n = 1; n <= 57200; ++n)
    ASSERT_EQ(retrace_bit(), in_retrace_at_read(n)) << "read " << n;
}

TEST(Retrace, BitThreeRisesSeventyTimesPerSecondOfMachineTime) {
  MachineFixture f;
  const uint64_t reads = 1000500;  // a little over one second
  bool previous = retrace_bit();
  int rises = 0, run = 0, shortest = 1 << 30, longest = 0;
  bool whole_run = false;  // the retrace under way at the start is seen only in part
  for (uint64_t i = 1; i < reads; ++i) {
    bool bit = retrace_bit();
    if (bit) ++run;
    if (bit && !previous) ++rises;
    if (!bit && previous) {
      if (whole_run) shortest = std::min(shortest, run), longest = std::max(longest, run);
      whole_run = true;
      run = 0;
    }
    previous = bit;
  }
  EXPECT_EQ(rises, 70);
  // 2 / 449 of 1 / 70 s is 63.6 microseconds.
  EXPECT_EQ(shortest, 63);
  EXPECT_EQ(longest, 64);
}

TEST(Retrace, TicksMoveTheBeamToo) {
  // One tick is 1 / 18.2065 s = 3.845 frames: the wait then ends at retrace 4.
  MachineFixture f;
  f.machine().timer().advance_ticks(1);
  while (retrace_bit()) {
  }
  while (!retrace_bit()) {
  }
  double frames = f.machine().timer().display_seconds() * 70.0;
  EXPECT_GE(frames, 4.0);
  EXPECT_LT(frames, 4.0 + 1e-6 * 70 + 1e-9);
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
  pc::Frame frame = f.machine().vga().compose();
  ASSERT_EQ(frame.text.size(), 80u * 25);
  for (uint16_t cell : frame.text) ASSERT_EQ(cell, 0x0720);
  EXPECT_EQ(frame.cursor_col, 0);
  EXPECT_EQ(frame.cursor_row, 0);
}

TEST(WindowA, ShowsVideoMemoryAtTheWindowPosition) {
  MachineFixture f;
  f.set_mode(0x13);
  pc::Vga& vga = f.machine().vga();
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
  pc::Vga& vga = f.machine().vga();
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
