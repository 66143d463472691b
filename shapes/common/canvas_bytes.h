// A canvas's bytes by 16-bit offset, for the shape primitives' loops that store many. Every
// block the heap gives lies in host memory in one piece with the rest of its segment, so its
// bytes are reached from one host address (HostBytes); a picture whose segment reaches into
// window A (video memory) goes through its far pointer at every byte (FarBytes).
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "machine/far_ptr.h"

namespace vgakit::shapedemo {

struct HostBytes {
  uint8_t* segment;  // the segment's first byte on the host
  uint16_t start;    // the picture's offset in it
  uint8_t& operator[](uint16_t offset) const { return segment[uint16_t(start + offset)]; }
  // The n bytes from `offset` on as one host range, or null where the segment's offsets
  // wrap among them.
  uint8_t* Run(uint16_t offset, uint32_t n) const {
    const uint32_t first = uint16_t(start + offset);
    return first + n <= 0x10000 ? segment + first : nullptr;
  }
};

struct FarBytes {
  far_ptr<uint8_t> picture;
  uint8_t& operator[](uint16_t offset) const { return picture[offset]; }
  uint8_t* Run(uint16_t, uint32_t) const { return nullptr; }
};

// Calls draw(bytes) with HostBytes when P's segment allows, else with FarBytes.
template <class Draw>
inline void WithCanvasBytes(Picture* P, Draw draw) {
  const uint32_t linear = uint32_t(P->picture.seg) << 4;
  if (machine::host_contiguous(linear, 0x10000))
    draw(HostBytes{machine::host_address(linear), P->picture.off});
  else
    draw(FarBytes{P->picture});
}

}  // namespace vgakit::shapedemo
