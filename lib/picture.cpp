/*
 * Draws one chosen byte of each three-byte pixel, row by row, through DrawPixelXY.
 */
#include "lib/picture.h"

namespace vgakit::picture {

void DrawPictureRGB(uint16_t xoffset, uint16_t yoffset, Picture& P, uint8_t which) {
  uint16_t i = 0;
  for (uint16_t r = 0; r < P.y; ++r) {
    // Only the low 8 bits stay: yoffset 250 with r 10 gives row 4.
    uint8_t row = uint8_t(yoffset + r);
    for (uint16_t c = 0; c < P.x; ++c) {
      uint16_t offset = uint16_t(3 * i + which);
      DrawPixelXY(int16_t(uint16_t(xoffset + c)), row, P.picture[offset]);
      ++i;
    }
  }
}

}  // namespace vgakit::picture
