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

  // Writes to the screen (in the text attribute, once one is set) and to the host.
  void write(std::string_view text);
  // One character on the screen only (BIOS teletype): in text mode the cell keeps its
  // attribute, in mode 0x13 the character is drawn in `colour`.
  void put(char c, uint8_t colour = 15);
  // int 10h AH=09h: `ch` in `attr` `count` times from the cursor on, which stays; in mode
  // 0x13 the low byte of `attr` is the colour, bit 7 XORs the character onto the screen.
  void put_repeated(uint8_t ch, uint8_t attr, int count);
  // The attribute of console text (textcolor, textbackground); until one is set, text
  // written takes the attribute of the cell it lands in.
  void set_text_attribute(uint8_t attr) { text_attribute_ = attr, attribute_set_ = true; }
  uint8_t text_attribute() const { return text_attribute_; }
  // Clears the screen in the text attribute (graphics: to colour 0) and homes the cursor.
  void clear();
  void set_cursor(int column, int row);
  int column() const;
  int row() const;
  void flush_host();
  // True when text went to the host and its last line has no line break yet.
  bool host_line_open() const { return host_line_open_; }

 private:
  int columns() const;
  void draw_glyph(int column, int row, uint8_t ch, uint8_t colour, bool xor_on = false);
  // A character at the cursor that moves on, in `attr` (text) or colour (graphics).
  void put_in(char c, uint8_t colour, bool with_attribute);
  void scroll_text();
  void scroll_graphics();

  Memory& memory_;
  Vga& vga_;
  std::FILE* host_out_;
  bool host_line_open_ = false;
  uint8_t text_attribute_ = 0x07;
  bool attribute_set_ = false;
};

// Glyphs of the BIOS fonts for code page 437 characters: 8 bytes (8 x 8) or 16 bytes (8 x 16)
// per character, top row first, bit 7 the leftmost pixel.
const uint8_t* font8x8(uint8_t ch);
const uint8_t* font8x16(uint8_t ch);

}  // namespace machine
