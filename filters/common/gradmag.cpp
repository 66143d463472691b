/*
 * Shows a picture, two filtered copies and their combined magnitude, waiting for a key after each.
 * Both filter passes read P0, and the magnitude then overwrites P0's own pixels, so it has to come
 * last.
 */
#include "filters/common/gradmag.h"

#include <cmath>

#include "filters/common/demo.h"
#include "lib/bmp.h"
#include "lib/filter.h"
#include "lib/picture.h"

using namespace vgakit::filterdemo;
using vgakit::filter::Filter;

int GradientMagnitudeDemo(uint16_t first, uint16_t second) {
  Picture P0{}, P1{}, P2{};
  SetVideoMode(0x13);
  if (int16_t code = LoadBMP("butrscrn.bmp", P0); code != 0) return EndDemo(code, P0, P1, P2);
  // The magnitude pass covers exactly the 64000 pixels of a 320 x 200 256-colour picture.
  if (P0.x != 320 || P0.y != 200 || LoadedBitCount() != 8)
    return EndDemo(kExitWrongPicture, P0, P1, P2);
  set_palette(P0.palette);
  DrawPicture(0, 0, P0);
  getch();

  if (Filter(P0, P1, first) != 0) return EndDemo(kExitHeapExhausted, P0, P1, P2);
  DrawPicture(0, 0, P1);
  getch();
  if (Filter(P0, P2, second) != 0) return EndDemo(kExitHeapExhausted, P0, P1, P2);
  DrawPicture(0, 0, P2);
  getch();

  for (uint16_t k = 0; k < 64000; ++k) {
    // Two responses of 255 sum to 130050, beyond 16 bits; the root, about 360.6, is cut to 360 and
    // stored as 104.
    const uint32_t a = P1.picture[k], b = P2.picture[k];
    const float t = float(std::sqrt(double(a * a + b * b)));
    P0.picture[k] = uint8_t(int32_t(t));  // truncated, then its low eight bits
  }
  DrawPicture(0, 0, P0);
  getch();
  return EndDemo(0, P0, P1, P2);
}
