// The header `picture2`: the picture record and the 256-colour screen together with the
// banked true-colour screen of VESA mode 0x10F (the VBE access of `vesa1`, a 24-bit pixel
// writer and the picture copy).
#pragma once
#include <cstdint>

#include "lib/screen256.h"
#include "lib/vesa1.h"

// Writes R, G, B, in this order, to bytes 3 * offset .. 3 * offset + 2 of video memory,
// moving window A only when a byte lies in another bank than CurBank. The screen holds
// blue, green, red: pass blue as R and red as B.
void Draw24PixelRaw(int32_t offset, uint8_t R, uint8_t G, uint8_t B);

namespace vgakit::picture2 {

// Copies the true-colour picture P1 (red, green, blue per pixel) to the screen with its
// top-left pixel at (x1, y1), each pixel reversed into screen order. Pixel numbers are
// (y1 + y) * 320 + x1 + x in 16 bits; no clipping.
void DrawPictureRGB(int16_t x1, int16_t y1, Picture& P1);
// The same with the picture at (0, 0).
void DrawPictureRGB(Picture& P1);

}  // namespace vgakit::picture2
