// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// with a filter that allocates a new picture on every filtered pass. "x" ends the demo.
#include "lib/filter2.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;
using vgakit::filter2::Filter;
using vgakit::picture2::DrawPictureRGB;
using vgakit::shapedemo::OutOfMemory;

int dos_main() {
  Picture P1{}, P2{};
  Rate rate;
  if (int status = StartDemo("rgbshapes1", P1, P2, rate)) return status;
  for (char mode = 'b'; mode != 'x'; ReadKey(mode, rate)) {
    DrawRandomShape(P1);
    RateStep(rate);
    if (mode == 'a') {
      // The block of the previous filtered pass (or of start-up) goes back first; Filter
      // then allocates a new one, and reports 1 when the heap has no room for it.
      farfree(P2.picture);
      if (Filter(P1, P2, 0) == 1) return OutOfMemory("rgbshapes1", "filtered picture");
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
  }
  return EndDemo(rate);
}
