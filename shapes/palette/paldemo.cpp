#include "shapes/palette/paldemo.h"

#include <cstdio>
#include <cstring>

#include "shapes/palette/sin_acos.h"

namespace vgakit::paldemo {

void SetVideoMode(uint8_t mode) {
  REGPACK regs{};
  regs.r_ax = mode;
  intr(0x10, &regs);
}

void StartDemo() {
  SetVideoMode(0x13);
  FillSinAcos();
  dos::srand(*my_clock);
}

far_ptr<uint8_t> NewPixels(uint16_t bytes) { return farmalloc(bytes); }

void ClearPicture(Picture& P) {
  // One block starting at its segment's offset 0, at most 65535 bytes: contiguous.
  std::memset(P.picture.host(), 0, size_t(P.x) * P.y);
}

int OutOfMemory(const char* program, const char* picture) {
  SetVideoMode(0x03);
  std::fprintf(stderr, "%s: out of memory for the %s\n", program, picture);
  return kOutOfMemoryStatus;
}

}  // namespace vgakit::paldemo
