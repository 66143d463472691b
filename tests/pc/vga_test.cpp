// The VGA: DAC sequencing, the retrace bit, the mode 0x13 defaults and window A.
#include <gtest/gtest.h>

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
// clock each read of the status port moves the beam on by one microsecond, so the read that
// first sees retrace k is read number ceil(k * 10^6 / 70).
uint64_t first_read_of_retrace(uint64_t k) { return (k * 100000 + 6) / 7; }

bool retrace_bit() { return (inp(0x3DA) & 8) != 0; }

TEST(Retrace, WaitReturnsAtTheStartOfTheNextRetrace) {
  struct Case {
    uint64_t reads_before;  // status reads before the wait starts
    uint64_t retrace;       // the retrace the wait must return at
  } cases[] = {
      {0, 1},      // the first read is in retrace 0: it is let finish
      {30, 1},     // in the middle of retrace 0
      {62, 1},     // at its last read
      {100, 1},    // between retraces
      {14284, 1},  // just before retrace 1
      {14290, 2},  // inside retrace 1
      {50000, 4},  // 3.5 frames on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reads_before);
    MachineFixture f;
    for (uint64_t i = 0; i < c.reads_before; ++i) inp(0x3DA);
    uint64_t reads = c.reads_before;
    // WaitRetrace: a retrace under way is let finish, then the next one is waited for.
    while (++reads, retrace_bit()) {
    }
    while (++reads, !retrace_bit()) {
    }
    EXPECT_EQ(reads, first_read_of_retrace(c.retrace));
  }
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

// The default palette, entries worked out from the standard VGA table by hand.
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

  struct Entry {
    int index, r, g, b;
  } expected[] = {
      // the 16 text colours
      {0, 0, 0, 0}, {1, 0, 0, 42}, {2, 0, 42, 0}, {3, 0, 42, 42}, {4, 42, 0, 0},
      {5, 42, 0, 42}, {6, 42, 21, 0}, {7, 42, 42, 42}, {8, 21, 21, 21}, {9, 21, 21, 63},
      {10, 21, 63, 21}, {11, 21, 63, 63}, {12, 63, 21, 21}, {13, 63, 21, 63},
      {14, 63, 63, 21}, {15, 63, 63, 63},
      // greys
      {16, 0, 0, 0}, {17, 5, 5, 5}, {23, 24, 24, 24}, {28, 45, 45, 45}, {31, 63, 63, 63},
      // hues: strong, then pastel, then the darker thirds
      {32, 0, 0, 63}, {33, 16, 0, 63}, {36, 63, 0, 63}, {37, 63, 0, 47}, {40, 63, 0, 0},
      {42, 63, 31, 0}, {44, 63, 63, 0}, {46, 31, 63, 0}, {48, 0, 63, 0}, {50, 0, 63, 31},
      {52, 0, 63, 63}, {55, 0, 16, 63}, {56, 31, 31, 63}, {64, 63, 31, 31},
      {80, 45, 45, 63}, {88, 63, 45, 45}, {104, 0, 0, 28}, {112, 28, 0, 0},
      {128, 14, 14, 28}, {152, 20, 20, 28}, {176, 0, 0, 16}, {184, 16, 0, 0},
      {200, 8, 8, 16}, {224, 11, 11, 16}, {247, 11, 12, 16},
      // the last eight are black
      {248, 0, 0, 0}, {255, 0, 0, 0},
  };
  const auto& dac = f.machine().vga().dac();
  for (const Entry& e : expected) {
    EXPECT_EQ(dac[e.index * 3], e.r) << "entry " << e.index;
    EXPECT_EQ(dac[e.index * 3 + 1], e.g) << "entry " << e.index;
    EXPECT_EQ(dac[e.index * 3 + 2], e.b) << "entry " << e.index;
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
