// Random shapes on the true-colour screen, shown as drawn ("b") or through one of 37 kernels,
// one key each, filtered into one picture prepared at start. "x" ends the demo.
#include <cstring>

#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;

namespace {

// Key i selects kernel i (Filt = 10 i); kernel 37 has no key.
constexpr char kKernelKeys[] = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
static_assert(sizeof kKernelKeys - 1 == 37);

// The kernel offset of a filter key, or -1 for any other key.
int16_t KernelOffset(char key) {
  if (key == '\0') return -1;
  const char* found = std::strchr(kKernelKeys, key);
  return found ? int16_t(10 * (found - kKernelKeys)) : int16_t(-1);
}

}  // namespace

int dos_main() {
  Picture P1{}, P2{};
  switch (StartDemo(P1, P2)) {
    case kNoCanvas: return OutOfMemory("rgbshapes3", "canvas");
    case kNoSecondPicture: return OutOfMemory("rgbshapes3", "filtered picture");
    case kStarted: break;
  }
  char mode = 'b';
  Rate rate{};
  RestartRate(rate);
  while (mode != 'x') {
    DrawRandomShape(P1);
    RateStep(rate);
    int16_t Filt = KernelOffset(mode);
    if (Filt >= 0) {
      Filter(P1, P2, uint16_t(Filt));
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
    ReadKey(mode, rate);
  }
  return EndDemo(rate);
}
