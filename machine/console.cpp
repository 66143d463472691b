/*
 * Draws console text into emulated video memory, as character cells in text mode or as 8 x 8
 * glyphs in mode 0x13, and copies what write receives to a host stream. The cursor lives in two
 * bytes of the BIOS data area, not in the object, so it is read from there before drawing and
 * stored back after. write and put both go through put_in, which draws, wraps, scrolls and then
 * moves the cursor; put_repeated draws without moving it.
 */
#include "machine/console.h"

#include <algorithm>
#include <cstring>

#include "machine/memory.h"
#include "machine/vga.h"

namespace machine {

namespace {
constexpr int kRows = 25;
constexpr uint8_t kGraphicsColour = 15;  // white in the default palette
}  // namespace

Console::Console(Memory& memory, Vga& vga, std::FILE* host_out)
    : memory_(memory), vga_(vga), host_out_(host_out) {}

int Console::columns() const { return vga_.mode() == DisplayMode::text80x25 ? 80 : 40; }
int Console::column() const { return memory_.read8(kBiosDataSeg, kCursorPosOff); }
int Console::row() const { return memory_.read8(kBiosDataSeg, kCursorPosOff + 1); }

void Console::set_cursor(int column, int row) {
  memory_.write8(kBiosDataSeg, kCursorPosOff, uint8_t(column));
  memory_.write8(kBiosDataSeg, kCursorPosOff + 1, uint8_t(row));
}

void Console::write(std::string_view text) {
  if (host_out_ && !text.empty()) {
    std::fwrite(text.data(), 1, text.size(), host_out_);
    // An empty write skips this block, so the flag still describes the last text sent.
    host_line_open_ = text.back() != '\n';
  }
  // The C runtime writes a line feed to the console as carriage return and line feed.
  const uint8_t colour = attribute_set_ ? uint8_t(text_attribute_ & 0x0F) : kGraphicsColour;
  for (char c : text) {
    if (c == '\n') put('\r');
    put_in(c, attribute_set_ ? text_attribute_ : colour, attribute_set_);
  }
}

void Console::flush_host() {
  if (host_out_) std::fflush(host_out_);
}

// Control characters move the cursor; anything else is drawn and advances it, wrapping at
// the end of the line and scrolling at the bottom of the screen. A cursor placed beyond the
// screen writes on the nearest cell of it.
void Console::put(char c, uint8_t colour) { put_in(c, colour, false); }

void Console::put_in(char c, uint8_t colour, bool with_attribute) {
  bool text = vga_.mode() == DisplayMode::text80x25;
  if (!text && vga_.mode() != DisplayMode::indexed320x200) return;  // no teletype in 0x10F
  int cols = columns();
  int col = std::min(column(), cols - 1), r = std::min(row(), kRows - 1);
  auto ch = static_cast<uint8_t>(c);
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++r; break;
    // Backspace only moves the cursor: it erases nothing and stops at column 0.
    case '\b': if (col > 0) --col; break;
    case '\a': break;
    default:
      if (text) {
        uint8_t* cell = memory_.at(kTextSeg, uint16_t((r * 80 + col) * 2));
        cell[0] = ch;
        if (with_attribute) cell[1] = colour;
      } else {
        draw_glyph(col, r, ch, with_attribute ? uint8_t(colour & 0x0F) : colour);
      }
      // The wrap happens at once, not at the next character: in text mode, a character written at
      // column 79 of row 24 gives column 0, row 25, and the screen scrolls below.
      if (++col == cols) col = 0, ++r;
  }
  // Testing for equality is enough, because r was clamped to 24 above and grows by at most one per
  // character.
  if (r == kRows) {
    if (text) scroll_text();
    else scroll_graphics();
    r = kRows - 1;
  }
  set_cursor(col, r);
}

void Console::draw_glyph(int column, int row, uint8_t ch, uint8_t colour, bool xor_on) {
  const uint8_t* glyph = font8x8(ch);
  uint8_t* screen = memory_.at(kWindowSeg, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t& pixel = screen[(row * 8 + y) * 320 + column * 8 + x];
      const bool on = (glyph[y] & (0x80 >> x)) != 0;
      // XOR leaves the background alone, and drawing the same glyph twice restores the pixels.
      // Without it, the unset bits of the glyph blank the rest of the cell to colour 0.
      if (xor_on) pixel = on ? uint8_t(pixel ^ colour) : pixel;
      else pixel = on ? colour : 0;
    }
}

void Console::put_repeated(uint8_t ch, uint8_t attr, int count) {
  const bool text = vga_.mode() == DisplayMode::text80x25;
  if (!text && vga_.mode() != DisplayMode::indexed320x200) return;
  const int cols = columns();
  // Cells are counted linearly, so a run continues on the next row but ends at the last cell
  // without scrolling. In text mode, a count of 5 from column 78 of row 24 writes cells 1998 and
  // 1999 only.
  int at = std::min(row(), kRows - 1) * cols + std::min(column(), cols - 1);
  for (int i = 0; i < count && at < cols * kRows; ++i, ++at) {
    if (text) {
      uint8_t* cell = memory_.at(kTextSeg, uint16_t(at * 2));
      cell[0] = ch, cell[1] = attr;
    } else {
      draw_glyph(at % cols, at / cols, ch, uint8_t(attr & 0x7F), (attr & 0x80) != 0);
    }
  }
}

void Console::clear() {
  if (vga_.mode() == DisplayMode::text80x25) {
    uint8_t* text = memory_.at(kTextSeg, 0);
    for (int i = 0; i < 80 * kRows; ++i) text[i * 2] = ' ', text[i * 2 + 1] = text_attribute_;
  } else if (vga_.mode() == DisplayMode::indexed320x200) {
    std::memset(memory_.at(kWindowSeg, 0), 0, 64000);
  }
  set_cursor(0, 0);
}

void Console::scroll_text() {
  uint8_t* text = memory_.at(kTextSeg, 0);
  // A row is 80 cells of 2 bytes. The ranges overlap, hence memmove; the loop below writes only
  // the character bytes, so the bottom row keeps its attributes.
  std::memmove(text, text + 160, 160 * (kRows - 1));
  for (int i = 0; i < 80; ++i) text[160 * (kRows - 1) + i * 2] = ' ';
}

void Console::scroll_graphics() {
  uint8_t* screen = memory_.at(kWindowSeg, 0);
  std::memmove(screen, screen + 320 * 8, 320 * 192);
  std::memset(screen + 320 * 192, 0, 320 * 8);
}

}  // namespace machine
