// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// filtered into one picture prepared at start. "x" ends the demo.
#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;

int dos_main() {
  Picture P1{}, P2{};
  switch (StartDemo(P1, P2)) {
    case kNoCanvas: return OutOfMemory("rgbshapes2", "canvas");
    case kNoSecondPicture: return OutOfMemory("rgbshapes2", "filtered picture");
    case kStarted: break;
  }
  char mode = 'b';
  Rate rate{};
  RestartRate(rate);
  while (mode != 'x') {
    DrawRandomShape(P1);
    RateStep(rate);
    if (mode == 'a') {
      Filter(P1, P2, 0);
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
    ReadKey(mode, rate);
  }
  return EndDemo(rate);
}
