#include "filters/common/demo.h"

#include "lib/bmp.h"

namespace vgakit::filterdemo {

uint16_t LoadedBitCount() {
  // With a core header LoadBMP rewrites only biSize of the info header.
  return BMPINFOHEADER.biSize == 12 ? BMPCOREINFO.bcBitCount : BMPINFOHEADER.biBitCount;
}

void Release(Picture& P) {
  if (P.picture) farfree(P.picture);
  if (P.palette) farfree(P.palette);
  P.picture = P.palette = nullptr;
}

}  // namespace vgakit::filterdemo
