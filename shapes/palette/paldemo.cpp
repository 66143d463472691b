#include "shapes/palette/paldemo.h"

#include <cstring>

#include "shapes/palette/sin_acos.h"

namespace vgakit::paldemo {

void StartDemo() {
  shapedemo::SetVideoMode(0x13);
  FillSinAcos();
  dos::srand(*my_clock);
}

void ClearPicture(Picture& P) {
  // One block starting at its segment's offset 0, at most 65535 bytes: contiguous.
  std::memset(P.picture.host(), 0, size_t(P.x) * P.y);
}

}  // namespace vgakit::paldemo
