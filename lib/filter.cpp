#include "lib/filter.h"

#include "lib/filter_core.h"

namespace vgakit::filter {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  const Picture source = Source;  // Dest may be the same record
  far_ptr<uint8_t> block;
  if (filter_core::FitsBlock(source.x, source.y, 1))
    block = farmalloc(uint32_t(source.x) * source.y);
  Dest.picture = block;
  if (!block) return 1;
  Dest.x = source.x;
  Dest.y = source.y;
  filter_core::Apply(source.picture, block, source.x, source.y, 1, Filt);
  return 0;
}

}  // namespace vgakit::filter
