// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// filtered into one picture prepared at start. "x" ends the demo.
#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

namespace {

constexpr const char* kProgram = "rgbshapes2";

// "a" alone filters, with kernel 0.
int16_t KernelOffset(char key) { return key == 'a' ? 0 : -1; }

// Into the picture prepared at start: no memory is needed.
int16_t FilterCanvas(Picture& P1, Picture& P2, uint16_t Filt) {
  Filter(P1, P2, Filt);
  return 0;
}

}  // namespace

#include "shapes/truecolour/demo_main.inc"
