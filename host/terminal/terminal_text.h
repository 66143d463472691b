// The text screen for a terminal: the 80 x 25 cells as UTF-8 characters in ANSI colours.
#pragma once
#include <cstdint>
#include <string>

#include "machine/vga.h"

namespace host {

using namespace ::machine;

// Character `ch` of code page 437 as UTF-8 (the BIOS glyphs: 0x01 is a smiley, 0xDB a block).
std::string cp437_to_utf8(uint8_t ch);

// Appends to `out` the first `rows` x `cols` cells of text-mode `frame` with their colours,
// the top left cell at terminal column `left`, row `top` (from 0), and the terminal's cursor
// where the BIOS cursor is when that lies within them.
void append_text_screen(const Frame& frame, int rows, int cols, int left, int top, std::string* out);

}  // namespace host
