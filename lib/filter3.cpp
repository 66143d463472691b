/*
 * Filters three-byte pixels into the caller's block once the checks pass.
 */
#include "lib/filter3.h"

#include "lib/filter_core.h"

namespace vgakit::filter3 {

void Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  // At most 21845 pixels pass (65535 / 3), so 320 x 200 is refused.
  if (Dest.x != Source.x || Dest.y != Source.y ||
      !filter_core::fits_block(Dest.x, Dest.y, 3) ||
      filter_core::shares_bytes(Source.picture, Dest.picture, uint32_t(Dest.x) * Dest.y * 3)) {
    return;
  }
  filter_core::apply(Source.picture, Dest.picture, Dest.x, Dest.y, 3, Filt);
}

}  // namespace vgakit::filter3
