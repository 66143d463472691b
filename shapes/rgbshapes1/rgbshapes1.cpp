// Random shapes on the true-colour screen, shown as drawn ("b") or through kernel 0 ("a"),
// with a filter that allocates a new picture on every filtered pass. "x" ends the demo.
#include "lib/filter2.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

namespace {

constexpr const char* kProgram = "rgbshapes1";

// "a" alone filters, with kernel 0.
int16_t KernelOffset(char key) { return key == 'a' ? 0 : -1; }

// The block of the previous filtered pass (or of start-up) goes back first; Filter then
// allocates a new one, and reports 1 when the heap has no room for it.
int16_t FilterCanvas(Picture& P1, Picture& P2, uint16_t Filt) {
  farfree(P2.picture);
  return Filter(P1, P2, Filt);
}

}  // namespace

#include "shapes/truecolour/demo_main.inc"
