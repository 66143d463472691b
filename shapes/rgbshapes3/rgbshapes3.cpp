// Random shapes on the true-colour screen, shown as drawn ("b") or through one of 37 kernels,
// one key each, filtered into one picture prepared at start. "x" ends the demo.
#include <cstring>

#include "lib/filter3.h"
#include "lib/picture2.h"
#include "shapes/truecolour/rgbdemo.h"

using namespace vgakit::rgbdemo;
using vgakit::filter3::Filter;
using vgakit::picture2::DrawPictureRGB;

namespace {

// Key i selects kernel i (Filt = 10 i); kernel 37 has no key.
constexpr char kKernelKeys[] = "aqwertyuiopsdfghjklz/cvnm1234567890-=";
static_assert(sizeof kKernelKeys - 1 == 37);

// The kernel offset the key selects, or -1 when it is not a kernel key.
int16_t kernel_offset(char key) {
  if (key == '\0') return -1;
  const char* found = std::strchr(kKernelKeys, key);
  return found ? int16_t(10 * (found - kKernelKeys)) : int16_t(-1);
}

}  // namespace

int dos_main() {
  Picture P1{}, P2{};
  Rate rate;
  if (int status = StartDemo("rgbshapes3", P1, P2, rate)) return status;
  for (char mode = 'b'; mode != 'x'; ReadKey(mode, rate)) {
    DrawRandomShape(P1);
    RateStep(rate);
    if (int16_t Filt = kernel_offset(mode); Filt >= 0) {
      Filter(P1, P2, uint16_t(Filt));  // into the picture prepared at start
      DrawPictureRGB(kScreenX, kScreenY, P2);
    } else if (mode == 'b') {
      DrawPictureRGB(kScreenX, kScreenY, P1);
    }
  }
  return EndDemo(rate);
}
