#include "lib/filtern2.h"

#include "lib/filter_core.h"

namespace vgakit::filtern2 {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  if (Dest.x != Source.x || Dest.y != Source.y) return 1;
  if (uint32_t(Dest.x) * Dest.y > filter_core::kMaxPixels) return 1;
  if (!Dest.picture || Dest.picture == Source.picture) return 1;
  filter_core::Convolve(Source.picture, Dest.picture, Dest.x, Dest.y, Filt);
  return 0;
}

}  // namespace vgakit::filtern2
