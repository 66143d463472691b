// The 256-colour shape primitives of the shape demos, for a canvas whose rows lie S bytes
// apart: palshapes1 draws with S = 320 (its 320 x 200 canvas), palshapes2 with S = 160 (its
// 160 x 120 canvas). Pixel (X, Y) is byte Y * S + X of P->picture; every index is a 16-bit
// offset that wraps inside the block's segment. Nothing is clipped or checked.
// Both strides are compiled once, in primitives.cpp.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "shapes/palette/sin_acos.h"

namespace vgakit::palette {

template <uint16_t S>
struct Shapes {
  static void DrawPixelXY(int16_t x, uint8_t y, uint8_t color, Picture* P);
  // Column x from row y1 down to y2, both included (y2 = 255 too); nothing when y1 > y2.
  // VertLine1 stores pixel by pixel through DrawPixelXY, VertLine2 steps the offset by S.
  static void VertLine1(int16_t x, uint8_t y1, uint8_t y2, uint8_t color, Picture* P);
  static void VertLine2(int16_t x, uint8_t y1, uint8_t y2, uint8_t color, Picture* P);
  // Row y from column x1 to x2, both included; nothing when x1 > x2. HorizLine1 goes pixel
  // by pixel, HorizLine2 fills the run at once, wrapping at 65536 as the pixels would.
  static void HorizLine1(int16_t x1, int16_t x2, uint8_t y, uint8_t color, Picture* P);
  static void HorizLine2(int16_t x1, int16_t x2, uint8_t y, uint8_t color, Picture* P);
  // 256 points at t = a / 256, a = 0..255, from (x1, y1) towards (x2, y2); each coordinate
  // truncated toward zero.
  static void Line1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color, Picture* P);
  // The outline of rows y1, y2 and columns x1, x2; FillBox1 every row from y1 to y2.
  static void Box1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color, Picture* P);
  static void FillBox1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t color,
                       Picture* P);
  // Eight-way symmetric outlines around (x, y), the axis points radius - 1 from the centre:
  // Circle1 steps the height with sin(acos(n)) in floating point, Circle2 with SIN_ACOS in
  // 16.16 fixed point (FillSinAcos must have run).
  static void Circle1(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P);
  static void Circle2(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P);
  // FillCircle1: Circle1 for every radius from `radius` down to 1. FillCircle2: the steps of
  // Circle2, each filling the spans between its mirror images.
  static void FillCircle1(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P);
  static void FillCircle2(int16_t x, uint8_t y, uint8_t radius, uint8_t color, Picture* P);
};

extern template struct Shapes<320>;
extern template struct Shapes<160>;

}  // namespace vgakit::palette
