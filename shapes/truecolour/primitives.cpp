#include "shapes/truecolour/primitives.h"

#include "lib/vesa1.h"
#include "shapes/common/circle_steps.h"

namespace vgakit::rgbshapes {

namespace {

// Stores R, G, B from byte offset o on, checking the bank before each byte.
inline void StorePixel(int32_t o, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  const uint8_t components[3] = {R, G, B};
  for (uint8_t c : components) {
    int32_t bank = o >> 16;
    if (int32_t(CurBank) != bank) VESASwitchBank(uint16_t(bank));
    P->picture[uint16_t(o & 0xFFFF)] = c;
    ++o;
  }
}

}  // namespace

int32_t CalcOffset(int16_t x, int16_t y) { return (int32_t(kRowPixels) * y + x) * 3; }

void PutIt(int32_t offset, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  StorePixel(offset * 3, R, G, B, P);
}

void DrawPixelXY(int16_t x, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  StorePixel((int32_t(kRowPixels) * y + x) * 3, R, G, B, P);
}

void VertLine2(int16_t x, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  uint16_t pos = uint16_t(kRowPixels * y1 + x);
  // A counter wider than the 8-bit rows lets y2 = 255 end too.
  for (unsigned row = y1; row <= y2; ++row) {
    uint16_t o = uint16_t(pos * 3);
    StorePixel(o, R, G, B, P);
    pos = uint16_t(pos + kRowPixels);
  }
}

void HorizLine2(int16_t x1, int16_t x2, uint8_t y, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  uint16_t pos = uint16_t(kRowPixels * y + x1);
  const uint16_t last = uint16_t(kRowPixels * y + x2);
  while (pos <= last) {
    uint16_t o = uint16_t(pos * 3);
    StorePixel(o, R, G, B, P);
    ++pos;
  }
}

void Line1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
           Picture* P) {
  const int16_t ydiff = int16_t(y2 - y1);
  const int16_t xdiff = int16_t(x2 - x1);
  for (double a = 0; a < 200.0; a += 1) {
    double t = a / 200.0;
    int16_t Y = int16_t(y1 + ydiff * t);
    int16_t X = int16_t(x1 + xdiff * t);
    StorePixel(CalcOffset(X, Y), R, G, B, P);
  }
}

void Box1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
          Picture* P) {
  HorizLine2(x1, x2, y1, R, G, B, P);
  HorizLine2(x1, x2, y2, R, G, B, P);
  VertLine2(x1, y1, y2, R, G, B, P);
  VertLine2(x2, y1, y2, R, G, B, P);
}

void FillBox1(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t R, uint8_t G, uint8_t B,
              Picture* P) {
  // A counter wider than the 8-bit rows lets y2 = 255 end too.
  for (unsigned row = y1; row <= y2; ++row) HorizLine2(x1, x2, uint8_t(row), R, G, B, P);
}

void Circle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B, Picture* P) {
  // The heights of this radius, worked out the first time it is drawn.
  const shapedemo::CircleSteps steps = shapedemo::Circle1Steps(radius);
  const uint16_t offset = uint16_t(kRowPixels * y + x);
  for (int16_t dx = 0; dx < int16_t(steps.count); ++dx) {
    const int16_t dy = steps.dy[dx];
    const int16_t dxoffset = int16_t(kRowPixels * dx);
    const int16_t dyoffset = int16_t(kRowPixels * dy);
    // Each pixel number is a 16-bit sum, widened with its sign.
    PutIt(int16_t(offset + dy - dxoffset), R, G, B, P);
    PutIt(int16_t(offset + dx - dyoffset), R, G, B, P);
    PutIt(int16_t(offset - dx - dyoffset), R, G, B, P);
    PutIt(int16_t(offset - dy - dxoffset), R, G, B, P);
    PutIt(int16_t(offset - dy + dxoffset), R, G, B, P);
    PutIt(int16_t(offset - dx + dyoffset), R, G, B, P);
    PutIt(int16_t(offset + dx + dyoffset), R, G, B, P);
    PutIt(int16_t(offset + dy + dxoffset), R, G, B, P);
  }
}

void FillCircle1(int16_t x, uint8_t y, uint8_t radius, uint8_t R, uint8_t G, uint8_t B,
                 Picture* P) {
  for (uint8_t r = radius; r >= 1; --r) Circle1(x, y, r, R, G, B, P);
}

}  // namespace vgakit::rgbshapes
