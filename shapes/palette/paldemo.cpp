/*
 * Carries out one demo pass in two steps: a random shape is stored into an off-screen canvas, then
 * the canvas is copied to video memory. StartDemo has to run first, as it sets the mode whose
 * 320-byte rows ShowPicture addresses. Drawing does not clear the canvas, so shapes pile up from
 * pass to pass.
 */
#include "shapes/palette/paldemo.h"

#include "shapes/palette/primitives.h"
#include "shapes/palette/sin_acos.h"

namespace vgakit::paldemo {

void StartDemo() {
  SetVideoMode(0x13);
  FillSinAcos();
  dos::srand(*my_clock);
}

void ClearPicture(Picture& P) { _fmemset(P.picture, 0, uint32_t(P.x) * P.y); }

template <Canvas C>
void DrawRandomShape(Picture& P1) {
  using Shapes = palette::Shapes<C.W>;
  Picture* P = &P1;
  uint16_t t = uint16_t(dos::rand() % 8);
  uint16_t x1, x2;
  uint8_t y1, y2, r;
  switch (t) {
    case 0: {
      shapedemo::RandomPair(y1, y2, C.H);
      // Each rand() has its own statement because C++ leaves the evaluation order of call
      // arguments open.
      uint8_t color = uint8_t(dos::rand() % 256);
      int16_t column = int16_t(dos::rand() % C.W);
      Shapes::VertLine2(column, y1, y2, color, P);
      break;
    }
    case 1: {
      shapedemo::RandomPair(x1, x2, C.W);
      uint8_t color = uint8_t(dos::rand() % 256);
      uint8_t row = uint8_t(dos::rand() % C.H);
      Shapes::HorizLine2(int16_t(x1), int16_t(x2), row, color, P);
      break;
    }
    case 2:
    case 3:
    case 6: {
      // Ordered pairs make lines run down and to the right and keep boxes from being empty.
      shapedemo::RandomPair(y1, y2, C.H);
      shapedemo::RandomPair(x1, x2, C.W);
      uint8_t color = uint8_t(dos::rand() % 256);
      if (t == 2) Shapes::Line1(int16_t(x1), int16_t(x2), y1, y2, color, P);
      if (t == 3) Shapes::Box1(int16_t(x1), int16_t(x2), y1, y2, color, P);
      if (t == 6) Shapes::FillBox1(int16_t(x1), int16_t(x2), y1, y2, color, P);
      break;
    }
    case 4: {
      uint8_t color = uint8_t(dos::rand() % 256);
      uint8_t row = uint8_t(dos::rand() % C.H);
      int16_t column = int16_t(dos::rand() % C.W);
      Shapes::DrawPixelXY(column, row, color, P);
      break;
    }
    default: {  // 5 and 7: the centre at least r from every edge
      // With r at most C.R, 2 * r stays below C.H (180 < 200, 90 < 120), so neither modulus below
      // reaches 0.
      r = uint8_t(dos::rand() % C.R + 1);
      uint8_t color = uint8_t(dos::rand() % 256);
      uint8_t row = uint8_t(dos::rand() % (C.H - 2 * r) + r);
      int16_t column = int16_t(dos::rand() % (C.W - 2 * r) + r);
      if (t == 5) Shapes::Circle1(column, row, r, color, P);
      else Shapes::FillCircle1(column, row, r, color, P);
      break;
    }
  }
}

template <Canvas C>
void ShowPicture(const Picture& P) {
  if (C.W == 320) {  // screen rows and canvas rows alike: one block
    _fmemcpy(VGA + uint16_t(C.screen_row * 320), P.picture, uint32_t(C.W) * C.H);
    return;
  }
  // Local copies of both pointers: the stores cannot change them, so they stay in registers.
  const far_ptr<uint8_t> screen = VGA, canvas = P.picture;
  // The last window row starts at (119 + 50) * 320 = 54080, which still fits 16 bits.
  for (uint16_t row = 0; row < C.H; ++row)
    _fmemcpy(screen + uint16_t((row + C.screen_row) * 320), canvas + uint16_t(row * C.W), C.W);
}

// The template bodies are only in this file, so another Canvas needs its instantiations here.
template void DrawRandomShape<kFullScreen>(Picture&);
template void DrawRandomShape<kWindow>(Picture&);
template void ShowPicture<kFullScreen>(const Picture&);
template void ShowPicture<kWindow>(const Picture&);

}  // namespace vgakit::paldemo
