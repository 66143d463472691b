// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// with a filter that allocates a new picture on every filtered pass. "x" ends the demo.
#include "lib/filter2.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;

int dos_main() {
  Picture P1{}, P2{};
  switch (StartDemo(P1, P2)) {
    case kNoCanvas: return OutOfMemory("rgbshapes1", "canvas");
    case kNoSecondPicture: return OutOfMemory("rgbshapes1", "filtered picture");
    case kStarted: break;
  }
  char mode = 'b';
  Rate rate{};
  RestartRate(rate);
  while (mode != 'x') {
    DrawRandomShape(P1);
    RateStep(rate);
    if (mode == 'a') {
      // The block of the previous filtered pass (or of start-up) goes back first.
      farfree(P2.picture);
      if (Filter(P1, P2, 0) == 1) return OutOfMemory("rgbshapes1", "filtered picture");
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
    ReadKey(mode, rate);
  }
  return EndDemo(rate);
}
