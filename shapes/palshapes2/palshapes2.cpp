// Random shapes on a 160 x 120 canvas at screen rows 50 to 169, shown as drawn ("b") or
// through kernel 0 ("a") into a picture prepared once; any other key freezes the screen,
// "x" ends the demo. The passes per second are printed on every pass, and every key
// restarts their measurement.
#include "lib/filtern2.h"
#include "shapes/palette/paldemo.h"

using namespace vgakit::paldemo;
using namespace vgakit::shapedemo;
using vgakit::filtern2::Filter;

constexpr Canvas C = kWindow;

int dos_main() {
  StartDemo();
  Picture P1{C.W, C.H, farmalloc(C.W * C.H), nullptr};
  Picture P2{C.W, C.H, farmalloc(C.W * C.H), nullptr};
  if (P1.picture == nullptr) return OutOfMemory("palshapes2", "canvas");
  if (P2.picture == nullptr) return OutOfMemory("palshapes2", "filtered picture");
  char mode = 'b';
  int32_t frames = 1;
  float start = Seconds(), end, fr;
  ClearPicture(P1);
  while (mode != 'x') {
    DrawRandomShape<C>(P1);
    end = Seconds();
    frames = frames + 1;
    if (start < end) {
      fr = float(frames) / (end - start);
      cprintf("\r%d   ", int(fr));
    }
    if (mode == 'a') {
      Filter(P1, P2, 0);
      ShowPicture<C>(P2);
    } else if (mode == 'b') {
      ShowPicture<C>(P1);
    }
    if (kbhit()) {
      mode = char(getch());
      start = Seconds();
      frames = 1;
    }
  }
  SetVideoMode(0x03);
  return 0;
}
