/*
 * Runs the shared allocate-and-filter routine with one byte per pixel.
 */
#include "lib/filter.h"

#include "lib/filter_core.h"

namespace vgakit::filter {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  return filter_core::allocate_and_apply(Source, Dest, Filt, 1);
}

}  // namespace vgakit::filter
