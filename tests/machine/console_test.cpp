// The console: text at the cursor in both modes (CR, LF, wrap, scroll) and on the host stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "machine/console.h"
#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

// Text mode: the characters of a row, trailing blanks cut.
std::string text_row(host::Machine& m, int row) {
  std::string line;
  for (int col = 0; col < 80; ++col) line += char(m.memory().read8(0xB800, uint16_t((row * 80 + col) * 2)));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;  // rows 0.. as expected; the rest blank
  int col, row;                   // the cursor afterwards
};

TEST(Console, TextModeWrapsAndScrolls) {
  std::string lines25;
  for (int i = 0; i < 25; ++i) lines25 += "line" + std::to_string(i) + "\n";
  const TextCase cases[] = {
      {"plain", "hello", {"hello"}, 5, 0},
      {"carriage return", "hello\rJ", {"Jello"}, 1, 0},
      {"line feed is a new line", "ab\ncd", {"ab", "cd"}, 2, 1},
      {"exactly one line", std::string(80, 'x'), {std::string(80, 'x')}, 0, 1},
      {"wrap at column 80", std::string(80, 'x') + "yz", {std::string(80, 'x'), "yz"}, 2, 1},
      {"scroll at row 25", lines25,
       {"line1", "line2", "line3", "line4", "line5", "line6", "line7", "line8", "line9",
        "line10", "line11", "line12", "line13", "line14", "line15", "line16", "line17",
        "line18", "line19", "line20", "line21", "line22", "line23", "line24", ""},
       0, 24},
      {"wrap on the last row scrolls", std::string(24, '\n') + "top" + std::string(80, 'w') + "q",
       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        "top" + std::string(77, 'w'), "wwwq"},
       4, 24},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    MachineFixture f;
    cprintf("%s", c.text.c_str());
    for (int row = 0; row < 25; ++row) {
      std::string want = row < int(c.rows.size()) ? c.rows[row] : "";
      EXPECT_EQ(text_row(f.machine(), row), want) << "row " << row;
    }
    EXPECT_EQ(f.machine().console().column(), c.col);
    EXPECT_EQ(f.machine().console().row(), c.row);
  }
}

// Mode 0x13: which 8 x 8 cells hold which character, drawn in colour 15 on 0.
void expect_cell(MachineFixture& f, int col, int row, char ch) {
  const uint8_t* screen = f.screen();
  const uint8_t* glyph = machine::font8x8(uint8_t(ch));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int want = (glyph[y] & (0x80 >> x)) ? 15 : 0;
      ASSERT_EQ(screen[(row * 8 + y) * 320 + col * 8 + x], want)
          << "'" << ch << "' at cell " << col << "," << row << " pixel " << x << "," << y;
    }
}

// Glyphs whose every row is known from code page 437 itself: the full and half blocks, the
// space; letters and digits each their own.
TEST(Console, FontHasGlyphs) {
  struct Font {
    const char* name;
    const uint8_t* (*glyph)(uint8_t);
    int rows;
  } fonts[] = {{"8x8", machine::font8x8, 8}, {"8x16", machine::font8x16, 16}};
  for (const Font& font : fonts) {
    SCOPED_TRACE(font.name);
    struct Known {
      uint8_t ch;
      uint8_t row;  // every row
    } known[] = {{0xDB, 0xFF}, {0xDD, 0xF0}, {0xDE, 0x0F}, {' ', 0x00}};  // full, left, right
    for (const Known& k : known)
      for (int y = 0; y < font.rows; ++y)
        EXPECT_EQ(font.glyph(k.ch)[y], k.row) << "character " << int(k.ch) << " row " << y;
    // The upper and lower half blocks: whole rows, the upper from the top, the lower to the
    // bottom, no row in both (a font may leave one blank between them).
    const uint8_t *upper = font.glyph(0xDF), *lower = font.glyph(0xDC);
    EXPECT_EQ(upper[0], 0xFF);
    EXPECT_EQ(lower[font.rows - 1], 0xFF);
    for (int y = 0; y < font.rows; ++y) {
      EXPECT_EQ(upper[y] & lower[y], 0) << "row " << y;
      EXPECT_TRUE(upper[y] == 0 || upper[y] == 0xFF) << "row " << y;
      EXPECT_TRUE(lower[y] == 0 || lower[y] == 0xFF) << "row " << y;
      if (y > 0 && upper[y]) {
        EXPECT_EQ(upper[y - 1], 0xFF) << "row " << y;
      }
      if (y + 1 < font.rows && lower[y]) {
        EXPECT_EQ(lower[y + 1], 0xFF) << "row " << y;
      }
    }
    // A box-drawing line: the horizontal one lights whole rows, the vertical one the same
    // columns on every row.
    int whole_rows = 0;
    for (int y = 0; y < font.rows; ++y) {
      uint8_t row = font.glyph(0xC4)[y];
      EXPECT_TRUE(row == 0 || row == 0xFF) << "row " << y;
      whole_rows += row == 0xFF;
      EXPECT_EQ(font.glyph(0xB3)[y], font.glyph(0xB3)[0]) << "row " << y;
    }
    EXPECT_GE(whole_rows, 1);
    EXPECT_NE(font.glyph(0xB3)[0], 0);
    std::set<std::vector<uint8_t>> shapes;
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (char c : characters) {
      const uint8_t* g = font.glyph(uint8_t(c));
      shapes.insert(std::vector<uint8_t>(g, g + font.rows));
    }
    EXPECT_EQ(shapes.size(), characters.size());  // no two alike, none left blank
    EXPECT_EQ(shapes.count(std::vector<uint8_t>(size_t(font.rows), 0)), 0u);
  }
}

TEST(Console, Mode13DrawsAtTheCursorWrapsAtForty) {
  MachineFixture f;
  f.set_mode(0x13);
  std::string line(40, 'M');
  cprintf("%sAB\rC", line.c_str());
  for (int col = 0; col < 40; ++col) expect_cell(f, col, 0, 'M');
  expect_cell(f, 0, 1, 'C');  // the carriage return went back over the A
  expect_cell(f, 1, 1, 'B');
  expect_cell(f, 2, 1, ' ');
  EXPECT_EQ(f.machine().console().column(), 1);
  EXPECT_EQ(f.machine().console().row(), 1);
}

TEST(Console, Mode13ScrollsAtRow25) {
  MachineFixture f;
  f.set_mode(0x13);
  far_ptr<uint8_t> vga(0xA000, 0);
  cprintf("B\nA%s", std::string(23, '\n').c_str());  // B on row 0, A on row 1, cursor on 24
  expect_cell(f, 0, 0, 'B');
  EXPECT_EQ(f.machine().console().row(), 24);
  vga[uint16_t(199 * 320 + 100)] = 9;  // a pixel on the bottom text row
  cprintf("\nZ");
  expect_cell(f, 0, 0, 'A');
  expect_cell(f, 0, 24, 'Z');
  EXPECT_EQ(f.screen()[191 * 320 + 100], 9);  // moved up one text row
  for (int x = 8; x < 320; ++x) ASSERT_EQ(f.screen()[199 * 320 + x], 0) << x;
  EXPECT_EQ(f.machine().console().row(), 24);
}

// A cursor that int 0x10 function 2 put outside the screen writes on the nearest cell of the
// screen; nothing beyond the screen is written.
TEST(Console, ACursorPastTheScreenWritesOnItsEdge) {
  struct Case {
    uint8_t mode;
    int columns;
  } cases[] = {{0x03, 80}, {0x13, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    MachineFixture f;
    f.set_mode(c.mode);
    machine::Memory& mem = f.machine().memory();
    const uint32_t after_text = 0xB8000 + 4000, after_window = 0xB0000;
    for (uint32_t a : {after_text, after_window}) *mem.at(a) = 0x5A;
    REGPACK r{};
    r.r_ax = 0x0200;
    r.r_dx = 0xC8FA;  // row 200, column 250
    intr(0x10, &r);
    cprintf("x");
    // Drawn on the last cell; the wrap past it scrolls the screen by one row.
    if (c.mode == 0x03)
      EXPECT_EQ(text_row(f.machine(), 23), std::string(79, ' ') + "x");
    else
      expect_cell(f, 39, 23, 'x');
    EXPECT_EQ(f.machine().console().column(), 0);
    EXPECT_EQ(f.machine().console().row(), 24);
    for (uint32_t a : {after_text, after_window}) EXPECT_EQ(*mem.at(a), 0x5A) << std::hex << a;
  }
}

TEST(Console, TextAlsoGoesToTheHostStream) {
  std::FILE* host = std::tmpfile();
  ASSERT_NE(host, nullptr);
  {
    MachineFixture f(testing_support::headless_options(), host);
    cprintf("one %d\n", 1);
    f.set_mode(0x13);
    cprintf("\r%d   ", 42);
    std::string long_text(1000, 'L');  // longer than any small buffer
    cprintf("%s", long_text.c_str());
    EXPECT_EQ(cprintf("%s", ""), 0);
  }
  std::rewind(host);
  std::string got;
  int ch;
  while ((ch = std::fgetc(host)) != EOF) got += char(ch);
  std::fclose(host);
  EXPECT_EQ(got, "one 1\n\r42   " + std::string(1000, 'L'));
}

TEST(Console, BiosTeletypeAndCursor) {
  MachineFixture f;
  REGPACK r{};
  r.r_ax = 0x0200;
  r.r_dx = 0x0305;  // row 3, column 5
  intr(0x10, &r);
  for (char c : std::string("ok")) {
    r.r_ax = uint16_t(0x0E00 | uint8_t(c));
    intr(0x10, &r);
  }
  EXPECT_EQ(text_row(f.machine(), 3), "     ok");
  r.r_ax = 0x0300;
  intr(0x10, &r);
  EXPECT_EQ(r.r_dx, 0x0307);
  r.r_ax = 0x0F00;
  intr(0x10, &r);
  EXPECT_EQ(r.r_ax, 0x5003);  // 80 columns, mode 3
}

}  // namespace
