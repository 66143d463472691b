// rowedge: shows "butrscrn.bmp", then the picture through a 3 x 3 and a 3 x 7 horizontal-edge
// window, one screen per key. Exit status: 0 after a normal end, the loader's code (1 to 5)
// when the picture cannot be loaded, 6 when a filtered picture cannot be allocated, 7 when
// the picture has 24 bits per pixel.
#include "filters/common/demo.h"
#include "filters/rowedge/rowedge_filter.h"
#include "lib/bmp.h"
#include "lib/picture.h"
#include "machine/dos.h"

using namespace vgakit::filterdemo;

int dos_main() {
  Picture P0{}, P1{}, P2{};
  SetVideoMode(0x13);
  int16_t code = LoadBMP("butrscrn.bmp", P0);
  // A failed load leaves P0's blocks null, except the pixel block on code 4.
  if (code != 0) return EndDemo(code, P0, P1, P2);
  // A 24-bit picture has no palette to load and three bytes per pixel: refused undrawn.
  if (LoadedBitCount() != 8) return EndDemo(kExitWrongPicture, P0, P1, P2);
  set_palette(P0.palette);
  DrawPicture(0, 0, P0);
  getch();

  if (rowedge::Filter(P0, P1, 0) != 0) return EndDemo(kExitHeapExhausted, P0, P1, P2);
  DrawPicture(0, 0, P1);
  getch();

  if (rowedge::Filter(P0, P2, 10) != 0) return EndDemo(kExitHeapExhausted, P0, P1, P2);
  DrawPicture(0, 0, P2);
  getch();

  return EndDemo(0, P0, P1, P2);
}
