// The true-colour drawing primitives of the shape demos: pixels, lines, boxes and circles
// in a 24-bit colour, painted into a 160-pixel-wide canvas of red, green, blue bytes.
// Every byte is stored under the bank discipline of the VESA screen writers: the bank the
// offset would need on the screen is compared with CurBank first, and VESASwitchBank is
// called on a difference (inside the canvas that bank is 0).
#pragma once
#include <cstdint>

#include "lib/picture_record.h"

namespace vgakit::rgbshapes {

// Canvas row length in pixels, built into every primitive.
constexpr int16_t kRowPixels = 160;

// (160 * y + x) * 3, the byte offset of pixel (x, y).
int32_t CalcOffset(int16_t x, int16_t y);
// The pixel with pixel number `offset` (160 * y + x).
void PutIt(int32_t offset, uint8_t R, uint8_t G, uint8_t B, Picture* P);
void DrawPixelXY(int16_t x, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P);
// Column x from row y1 down to y2, both included; nothing when y1 > y2.
void VertLine2(int16_t x, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B, Picture* P);
// Row y from column x1 to x2, both included; nothing when x1 > x2.
void HorizLine2(int16_t x1, int16_t x2, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P);
// 200 interpolated points from (x1, y1) towards (x2, y2); a coordinate that grows stops one
// short of its end value, so a line running right or down never paints its end point.
void Line1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
           Picture* P);
void Box1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
          Picture* P);
void FillBox1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
              Picture* P);
// Eight-way symmetric outline; the axis points lie radius - 1 from the centre.
void Circle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B, Picture* P);
// Circle1 for every radius from `radius` down to 1.
void FillCircle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B,
                 Picture* P);

}  // namespace vgakit::rgbshapes
