// The console: text written at the cursor of the emulated screen, as the BIOS teletype
// does it (80 x 25 text, or 8 x 8 characters drawn in mode 0x13), and to host stdout.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace machine {

class Memory;
class Vga;

class Console {
 public:
  Console(Memory& memory, Vga& vga, std::FILE* host_out);

  // Writes to the screen and to the host.
  void write(std::string_view text);
  // One character on the screen only (BIOS teletype).
  void put(char c);
  void set_cursor(int column, int row);
  int column() const;
  int row() const;
  void flush_host();
  // True when text went to the host and its last line has no line break yet.
  bool host_line_open() const { return host_line_open_; }

 private:
  int columns() const;
  void draw_glyph(int column, int row, uint8_t ch);
  void scroll_text();
  void scroll_graphics();

  Memory& memory_;
  Vga& vga_;
  std::FILE* host_out_;
  bool host_line_open_ = false;
};

// Glyphs of the BIOS fonts for code page 437 characters: 8 bytes (8 x 8) or 16 bytes (8 x 16)
// per character, top row first, bit 7 the leftmost pixel.
const uint8_t* font8x8(uint8_t ch);
const uint8_t* font8x16(uint8_t ch);

}  // namespace machine
