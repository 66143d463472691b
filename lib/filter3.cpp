#include "lib/filter3.h"

#include "lib/filter_core.h"

namespace vgakit::filter3 {

void Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  if (!filter_core::KernelOffsetValid(Filt) || Dest.x != Source.x || Dest.y != Source.y ||
      !filter_core::FitsBlock(Source.x, Source.y, 3)) {
    return;
  }
  filter_core::Apply(Source.picture, Dest.picture, Source.x, Source.y, 3, Filt);
}

}  // namespace vgakit::filter3
