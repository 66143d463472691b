#include "vbefill/draw24pixel.h"

#include "lib/picture_record.h"
#include "lib/vesa1.h"

namespace {

// One byte at video-memory byte pos, switching banks first when needed.
inline void put_byte(int32_t pos, uint8_t value) {
  uint16_t bank = uint16_t(uint32_t(pos) >> 16);
  if (int16_t(CurBank) != int16_t(bank)) VESASwitchBank(bank);
  VGA[uint16_t(pos & 0xFFFF)] = value;
}

}  // namespace

void Draw24Pixel(int32_t offset, uint8_t R, uint8_t G, uint8_t B) {
  int32_t pos = int32_t(uint32_t(offset) * 3u);
  put_byte(pos, B);
  put_byte(pos + 1, G);
  put_byte(pos + 2, R);
}
