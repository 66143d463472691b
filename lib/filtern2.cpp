/*
 * Checks the two pictures against each other, then leaves the filtering to filter_core.
 */
#include "lib/filtern2.h"

#include "lib/filter_core.h"

namespace vgakit::filtern2 {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  if (Dest.x != Source.x || Dest.y != Source.y) return 1;
  if (!filter_core::fits_block(Dest.x, Dest.y, 1)) return 1;
  // Sizes are equal by now, so one byte count covers both blocks.
  if (!Dest.picture ||
      filter_core::shares_bytes(Source.picture, Dest.picture, uint32_t(Dest.x) * Dest.y))
    return 1;
  filter_core::apply(Source.picture, Dest.picture, Dest.x, Dest.y, 1, Filt);
  return 0;
}

}  // namespace vgakit::filtern2
