// What the two 256-colour shape demos share: the start-up, the clearing of the canvas, and
// the drawing and the showing of one pass. The pieces all five shape demos share are in
// shapes/common/demo.h.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "shapes/common/demo.h"

namespace vgakit::paldemo {

// Where a demo draws: a W x H canvas whose rows lie W bytes apart, circles of radius up to
// R, shown on the screen from row `screen_row` on, columns 0 to W - 1.
struct Canvas {
  uint16_t W, H;
  uint8_t R;
  uint16_t screen_row;
};
// palshapes1: the whole screen.
inline constexpr Canvas kFullScreen{320, 200, 90, 0};
// palshapes2: 160 x 120 at screen rows 50 to 169.
inline constexpr Canvas kWindow{160, 120, 45, 50};

// Mode 0x13, SIN_ACOS filled, the generator seeded with the tick word.
void StartDemo();
// Every byte of P's x * y pixels set to colour 0.
void ClearPicture(Picture& P);

// Draws shape rand() % 8 in colour rand() % 256 into the canvas P1, the random values drawn
// in the order of the shape table: 0 a column, 1 a row, 2 a line, 3 a box, 4 a pixel,
// 5 a circle, 6 a filled box, 7 a filled circle (the centre at least r from every edge).
template <Canvas C>
void DrawRandomShape(Picture& P1);
// The W x H pixels of P to the frame buffer at rows screen_row on, columns 0 to W - 1:
// screen byte (row + screen_row) * 320 + column gets byte row * W + column. For the
// full-screen canvas this is the 64000 bytes in order, index i to index i.
template <Canvas C>
void ShowPicture(const Picture& P);

// Both are compiled for the two demos' canvases, in paldemo.cpp.
extern template void DrawRandomShape<kFullScreen>(Picture&);
extern template void DrawRandomShape<kWindow>(Picture&);
extern template void ShowPicture<kFullScreen>(const Picture&);
extern template void ShowPicture<kWindow>(const Picture&);

}  // namespace vgakit::paldemo
