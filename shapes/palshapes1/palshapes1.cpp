// Random shapes on the whole 256-colour screen, shown as drawn ("b") or through kernel 0
// ("a") with a filter that allocates a new picture on every filtered pass; any other key
// freezes the screen and "x" ends the demo.
#include "lib/filter.h"
#include "shapes/palette/paldemo.h"

using namespace vgakit::paldemo;
using namespace vgakit::shapedemo;
using vgakit::filter::Filter;

constexpr Canvas C = kFullScreen;

int dos_main() {
  StartDemo();
  Picture P1{C.W, C.H, farmalloc(C.W * C.H), nullptr};
  Picture P2{};  // pixels come from Filter on every "a" pass
  if (P1.picture == nullptr) return OutOfMemory("palshapes1", "canvas");
  char mode = 'b';
  ClearPicture(P1);
  while (mode != 'x') {
    DrawRandomShape<C>(P1);
    if (mode == 'a') {
      // The block of the previous filtered pass goes back first (none the first time).
      farfree(P2.picture);
      if (Filter(P1, P2, 0) == 1) return OutOfMemory("palshapes1", "filtered picture");
      ShowPicture<C>(P2);
    } else if (mode == 'b') {
      ShowPicture<C>(P1);
    }
    if (kbhit()) mode = char(getch());
  }
  SetVideoMode(0x03);
  return 0;
}
