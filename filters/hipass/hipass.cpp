// hipass: butrscrn.bmp, its low-passed copy (kernel 2), and their per-pixel absolute
// difference, one screen per key.
#include "filters/common/demo.h"
#include "lib/bmp.h"
#include "lib/filter.h"
#include "lib/picture.h"

using namespace vgakit::filterdemo;
using vgakit::filter::Filter;

int dos_main() {
  Picture P1{}, P2{};
  SetVideoMode(0x13);
  if (int16_t code = LoadBMP("butrscrn.bmp", P1); code != 0) return EndDemo(code, P1, P2);
  if (LoadedBitCount() != 8) return EndDemo(kExitWrongPicture, P1, P2);
  // The loader refuses a block beyond 65535 bytes, so the 16-bit counter below ends.
  const uint32_t pixels = uint32_t(P1.x) * P1.y;
  set_palette(P1.palette);
  DrawPicture(0, 0, P1);
  getch();

  if (Filter(P1, P2, 20) != 0) return EndDemo(kExitHeapExhausted, P1, P2);
  DrawPicture(0, 0, P2);
  getch();

  for (uint16_t k = 0; k < pixels; ++k) {
    const uint8_t a = P1.picture[k], b = P2.picture[k];
    P1.picture[k] = a >= b ? uint8_t(a - b) : uint8_t(b - a);
  }
  DrawPicture(0, 0, P1);
  getch();
  return EndDemo(0, P1, P2);
}
