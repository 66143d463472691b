// Random shapes on the true-colour screen, shown as drawn ("b") or through one of 37 kernels,
// one key each, filtered into one picture prepared at start. "x" ends the demo.
#include <cstring>

#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

namespace {

constexpr const char* kProgram = "rgbshapes3";

// Key i selects kernel i (Filt = 10 i); kernel 37 has no key.
constexpr char kKernelKeys[] = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
static_assert(sizeof kKernelKeys - 1 == 37);

int16_t KernelOffset(char key) {
  if (key == '\0') return -1;
  const char* found = std::strchr(kKernelKeys, key);
  return found ? int16_t(10 * (found - kKernelKeys)) : int16_t(-1);
}

// Into the picture prepared at start: no memory is needed.
int16_t FilterCanvas(Picture& P1, Picture& P2, uint16_t Filt) {
  Filter(P1, P2, Filt);
  return 0;
}

}  // namespace

#include "shapes/truecolour/demo_main.inc"
