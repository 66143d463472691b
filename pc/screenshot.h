// Screenshots: the composed screen as a PNG (indexed for mode 0x13, RGB otherwise) and, in
// text mode, its 25 lines as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace pc {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue per pixel, rows top first
};

// 6-bit DAC value to 8 bits, filling the low bits from the high ones.
inline uint8_t dac_to_8bit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The frame as a person sees it: 320 x 200 for the graphics modes, 640 x 400 for text
// (8 x 16 characters, the cursor drawn as an underline).
RgbImage render_rgb(const Frame& frame);
// The text screen's lines, trailing blanks cut, each ended by a line feed.
std::string text_lines(const Frame& frame);

// Writes `frame` as a PNG; with `pixel_aspect` the file records 5:6 pixels for the
// 320 x 200 modes. Returns false when the file cannot be written.
bool write_png(const Frame& frame, const std::string& path, bool pixel_aspect = false);

}  // namespace pc
