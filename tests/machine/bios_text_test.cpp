// Text as the BIOS and the console helpers draw it: teletype in colour, character and
// attribute, the mode with its no-clear bit, the cursor; VBE's VGA modes and display start;
// and the one line said for a function the machine does not answer.
#include <gtest/gtest.h>

#include <string>

#include "machine/console.h"
#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

REGPACK int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  REGPACK r{};
  r.r_ax = ax, r.r_bx = bx, r.r_cx = cx, r.r_dx = dx;
  intr(0x10, &r);
  return r;
}

// The colours of the pixels of character cell (col, row) in mode 13h that the glyph sets.
std::vector<uint8_t> glyph_colours(MachineFixture& f, int col, int row, uint8_t ch) {
  std::vector<uint8_t> colours;
  const uint8_t* glyph = machine::font8x8(ch);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (glyph[y] & (0x80 >> x)) colours.push_back(f.screen()[(row * 8 + y) * 320 + col * 8 + x]);
  return colours;
}

TEST(BiosText, TeletypeInGraphicsDrawsInColourBL) {
  struct Case {
    uint8_t bl;
  } cases[] = {{0x0E}, {0x01}, {0x0F}, {0xC3}};
  for (const Case& c : cases) {
    MachineFixture f;
    f.set_mode(0x13);
    int10(0x0E41, c.bl);
    std::vector<uint8_t> colours = glyph_colours(f, 0, 0, 'A');
    ASSERT_FALSE(colours.empty());
    for (uint8_t colour : colours) EXPECT_EQ(colour, c.bl);
    EXPECT_EQ(int10(0x0300).r_dx, 0x0001) << "the cursor moved on";
  }
}

TEST(BiosText, CharacterAndAttributeAtTheCursorWhichStays) {
  MachineFixture f;
  int10(0x0200, 0, 0, 0x0304);  // row 3, column 4
  EXPECT_EQ(int10(0x0300).r_dx, 0x0304);
  int10(0x0958, 0x001E, 3);  // 'X' in yellow on blue, three times
  const uint8_t* text = f.machine().memory().at(0xB800, 0);
  for (int col = 4; col < 7; ++col) {
    EXPECT_EQ(text[(3 * 80 + col) * 2], 'X');
    EXPECT_EQ(text[(3 * 80 + col) * 2 + 1], 0x1E);
  }
  EXPECT_EQ(text[(3 * 80 + 7) * 2], ' ');
  EXPECT_EQ(int10(0x0300).r_dx, 0x0304);
  // In mode 13h BL is the colour, and bit 7 XORs the character on.
  f.set_mode(0x13);
  int10(0x0941, 0x0005, 1);
  for (uint8_t colour : glyph_colours(f, 0, 0, 'A')) EXPECT_EQ(colour, 0x05);
  int10(0x0941, 0x0083, 1);
  for (uint8_t colour : glyph_colours(f, 0, 0, 'A')) EXPECT_EQ(colour, 0x05 ^ 0x03);
}

TEST(BiosText, CurrentModeKeepsTheNoClearBit) {
  struct Case {
    uint16_t set;
    uint8_t al;
  } cases[] = {{0x0093, 0x93}, {0x0013, 0x13}, {0x0083, 0x83}, {0x0003, 0x03}};
  for (const Case& c : cases) {
    MachineFixture f;
    int10(c.set);
    REGPACK r = int10(0x0F00, 0x1234);
    EXPECT_EQ(r.r_ax & 0xFF, c.al) << std::hex << c.set;
    EXPECT_EQ(r.r_ax >> 8, (c.al & 0x7F) == 0x03 ? 80 : 40);
    EXPECT_EQ(r.r_bx, 0x0034) << "page 0 in BH";
  }
}

TEST(BiosText, ConsoleHelpersWriteInTheChosenColours) {
  MachineFixture f;
  const uint8_t* text = f.machine().memory().at(0xB800, 0);
  gotoxy(10, 5);
  EXPECT_EQ(wherex(), 10);
  EXPECT_EQ(wherey(), 5);
  textcolor(14);
  textbackground(1);
  cputs("hi");
  putch('!');
  cprintf("%d", 7);
  const char want[] = "hi!7";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(text[(4 * 80 + 9 + i) * 2], want[i]);
    EXPECT_EQ(text[(4 * 80 + 9 + i) * 2 + 1], 0x1E) << i;
  }
  EXPECT_EQ(wherex(), 14);
  gotoxy(0, 3);  // off the screen: the cursor stays
  EXPECT_EQ(wherex(), 14);
  textbackground(4);
  clrscr();
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
  for (int i : {0, 1000, 1999}) {
    EXPECT_EQ(text[i * 2], ' ');
    EXPECT_EQ(text[i * 2 + 1], 0x4E);
  }
  // In mode 13h the foreground colour draws.
  f.set_mode(0x13);
  textcolor(2);
  cputs("A");
  for (uint8_t colour : glyph_colours(f, 0, 0, 'A')) EXPECT_EQ(colour, 0x02);
}

TEST(BiosText, UntilAColourIsChosenConsoleTextKeepsTheCellsAttribute) {
  MachineFixture f;
  f.machine().memory().write8(0xB800, 1, 0x4F);
  cprintf("a");
  EXPECT_EQ(f.machine().memory().read8(0xB800, 0), 'a');
  EXPECT_EQ(f.machine().memory().read8(0xB800, 1), 0x4F);
}

TEST(Vbe, VgaModeNumbersSetTheVgaModes) {
  MachineFixture f;
  EXPECT_EQ(int10(0x4F02, 0x0013).r_ax, 0x004F);
  EXPECT_EQ(f.machine().vga().mode(), machine::DisplayMode::indexed320x200);
  EXPECT_EQ(int10(0x4F02, 0x010F).r_ax, 0x004F);
  EXPECT_EQ(int10(0x4F02, 0x0003).r_ax, 0x004F);
  EXPECT_EQ(f.machine().vga().mode(), machine::DisplayMode::text80x25);
}

TEST(Vbe, DisplayStartShowsAnotherPage) {
  MachineFixture f;
  int10(0x4F02, 0x010F);
  // The second page's first pixel, at line 200 (960 bytes a line), blue green red.
  int10(0x4F05, 0, 0, 2);  // window at 128 KB: line 200 starts at 192,000 = 128 KB + 60,928
  f.machine().memory().write8(0xA000, 60928, 0x11);
  f.machine().memory().write8(0xA000, 60929, 0x22);
  f.machine().memory().write8(0xA000, 60930, 0x33);
  EXPECT_EQ(f.machine().compose().pixels[0], 0) << "page one shows";
  EXPECT_EQ(int10(0x4F07, 0x0000, 0, 200).r_ax, 0x004F);
  machine::Frame shown = f.machine().compose();
  EXPECT_EQ(shown.pixels[0], 0x33);
  EXPECT_EQ(shown.pixels[1], 0x22);
  EXPECT_EQ(shown.pixels[2], 0x11);
  REGPACK r = int10(0x4F07, 0x0001);
  EXPECT_EQ(r.r_ax, 0x004F);
  EXPECT_EQ(r.r_dx, 200);
  EXPECT_EQ(r.r_cx, 0);
  int10(0x4F07, 0x0000, 5, 1);
  r = int10(0x4F07, 0x0001);
  EXPECT_EQ(r.r_dx, 1);
  EXPECT_EQ(r.r_cx, 5);
  int10(0x4F02, 0x010F);
  EXPECT_EQ(int10(0x4F07, 0x0001).r_dx, 0) << "a mode set starts at 0";
}

TEST(NotEmulated, OneLineForEachFunctionTheFirstTimeAndTheRunGoesOn) {
  MachineFixture f;
  testing::internal::CaptureStderr();
  REGPACK r{};
  r.r_ax = 0x0900, r.r_dx = 0x1234;
  intr(0x21, &r);
  EXPECT_EQ(r.r_dx, 0x1234);
  intr(0x21, &r);  // the same function: said once
  r.r_ax = 0x4C00;
  intr(0x21, &r);  // another one
  r.r_ax = 0x0005;
  intr(0x33, &r);  // the mouse's functions by AX
  r.r_ax = 0x4F06;
  intr(0x10, &r);
  r.r_ax = 0x0B00;
  intr(0x10, &r);
  r.r_ax = 0x0500;
  intr(0x16, &r);
  r.r_ax = 0x0013;  // answered: nothing said
  intr(0x10, &r);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "vgakit: int 21h AH=09h is not emulated\n"
            "vgakit: int 21h AH=4Ch is not emulated\n"
            "vgakit: int 33h AX=0005h is not emulated\n"
            "vgakit: int 10h AX=4F06h is not emulated\n"
            "vgakit: int 10h AH=0Bh is not emulated\n"
            "vgakit: int 16h AH=05h is not emulated\n");
}

}  // namespace
