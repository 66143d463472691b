#include "lib/filter2.h"

#include "lib/filter_core.h"

namespace vgakit::filter2 {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  // Taken before Dest changes, so that Source and Dest may be one record.
  const Picture source = Source;
  if (!filter_core::FitsBlock(source.x, source.y, 3)) {
    Dest.picture = nullptr;
    return 1;
  }
  Dest.picture = farmalloc(uint32_t(source.x) * source.y * 3);
  if (!Dest.picture) return 1;
  Dest.x = source.x;
  Dest.y = source.y;
  filter_core::Apply(source.picture, Dest.picture, source.x, source.y, 3, Filt);
  return 0;
}

}  // namespace vgakit::filter2
