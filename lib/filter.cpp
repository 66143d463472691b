#include "lib/filter.h"

#include "lib/filter_core.h"

namespace vgakit::filter {

int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt) {
  const Picture source = Source;  // Dest may be the same record
  const uint32_t pixels = uint32_t(source.x) * source.y;
  far_ptr<uint8_t> block;
  if (pixels <= filter_core::kMaxPixels) block = farmalloc(pixels);
  Dest.picture = block;
  if (!block) return 1;
  Dest.x = source.x;
  Dest.y = source.y;
  filter_core::Convolve(source.picture, block, source.x, source.y, Filt);
  return 0;
}

}  // namespace vgakit::filter
