// What the five image-filter demos share: the BIOS mode set, the bit count of the picture
// LoadBMP read last, and the release of a picture's blocks.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"

namespace vgakit::filterdemo {

// BIOS video mode set (int 0x10, AH = 0).
void SetVideoMode(uint8_t mode);

// The bits per pixel of the file LoadBMP read last, from whichever header it had.
uint16_t LoadedBitCount();

// Releases P's pixel block and palette, each only when set, and leaves both null.
void Release(Picture& P);

// Every way out of a demo: text mode back, the pictures' blocks released (the records start
// zeroed, so a block never allocated is null), the status handed on.
template <class... Pictures>
int EndDemo(int status, Pictures&... pictures) {
  SetVideoMode(0x03);
  (Release(pictures), ...);
  return status;
}

}  // namespace vgakit::filterdemo
