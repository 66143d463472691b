#include "lib/screen256.h"

namespace {

constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// The screen offset of (x, y), in 16 bits as the mode-0x13 addressing has it.
inline uint16_t screen_offset(uint16_t x, uint8_t y) {
  uint16_t offset = uint16_t(y * 256 + y * 64 + x);
  return offset;
}

}  // namespace

void WaitRetrace() {
  while (inp(kStatusPort) & kRetraceBit) {
  }
  while (!(inp(kStatusPort) & kRetraceBit)) {
  }
}

void DrawPixelXY(int16_t x, uint8_t y, uint8_t color) {
  VGA[screen_offset(uint16_t(x), y)] = color;
}

// Both walks below are the pixel-by-pixel walk of DrawPixelXY (16-bit column, row modulo
// 256, 16-bit source counter), done a row at a time: a row's screen bytes, and its source
// bytes, are consecutive offsets that wrap inside their segments.
void DrawPicture(uint16_t xoffset, uint16_t yoffset, Picture& P) {
  uint16_t counter = 0;
  for (uint16_t r = 0; r < P.y; ++r) {
    uint8_t row = uint8_t(yoffset + r);
    _fmemcpy(VGA + screen_offset(xoffset, row), P.picture + counter, P.x);
    counter = uint16_t(counter + P.x);
  }
}

void UnDrawPicture(uint16_t xoffset, uint16_t yoffset, Picture& P, uint8_t color) {
  for (uint16_t r = 0; r < P.y; ++r) {
    uint8_t row = uint8_t(yoffset + r);
    _fmemset(VGA + screen_offset(xoffset, row), color, P.x);
  }
}

void set_palette(far_ptr<uint8_t> palette) {
  outp(kDacWriteIndex, 0);
  for (uint16_t i = 0; i < 768; ++i) outp(kDacData, palette[i]);
}
