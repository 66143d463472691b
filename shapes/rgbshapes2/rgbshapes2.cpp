// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// filtered into one picture prepared at start. "x" ends the demo.
#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;
using vgakit::filter3::Filter;
using vgakit::picture2::DrawPictureRGB;

int dos_main() {
  Picture P1{}, P2{};
  Rate rate;
  if (int status = StartDemo("rgbshapes2", P1, P2, rate)) return status;
  for (char mode = 'b'; mode != 'x'; ReadKey(mode, rate)) {
    DrawRandomShape(P1);
    RateStep(rate);
    if (mode == 'a') {
      Filter(P1, P2, 0);  // into the picture prepared at start: no memory is needed
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
  }
  return EndDemo(rate);
}
