#include "filters/rowedge/rowedge_filter.h"

namespace rowedge {

const int8_t Filters[32] = {
    1, 1, 1, 0, 0, 0, -1, -1, -1,  // 3 x 3: row above, own row, row below
    1,
    1, 1, 1, 1, 1, 1, 1,           // 3 x 7: row above
    0, 0, 0, 0, 0, 0, 0,           //        own row
    -1, -1, -1, -1, -1, -1, -1,    //        row below
    1,
};

int16_t Filter(Picture& Source, Picture& Dest, uint16_t Filt) {
  Dest.picture = farmalloc(uint32_t(Source.x) * Source.y);
  if (!Dest.picture) return 1;
  Dest.x = Source.x;
  Dest.y = Source.y;

  const int32_t w = Source.x, h = Source.y;
  const int32_t half = Filt == 0 ? 1 : 3;  // columns on each side of the centre
  const int32_t side = Filt == 0 ? 1 : 4;  // margin columns on each side
  const far_ptr<uint8_t> src = Source.picture, dst = Dest.picture;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint16_t at = uint16_t(y * w + x);
      if (x < side || x >= w - side || y == 0 || y == h - 1) {
        dst[at] = src[at];
        continue;
      }
      int16_t sum = 0;
      uint16_t k = Filt;
      for (int32_t v = y - 1; v <= y + 1; ++v)
        for (int32_t u = x - half; u <= x + half; ++u, ++k)
          sum = int16_t(sum + src[uint16_t(v * w + u)] * Filters[k]);
      dst[at] = sum > 0 ? uint8_t(sum) : 0;
    }
  }
  return 0;
}

}  // namespace rowedge
