// The convolution that both 256-colour filter headers share: the border copied, every
// interior pixel through one kernel of `Filters`.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"

namespace vgakit::filter_core {

// The largest pixel block a picture can have: offsets into it are 16-bit.
constexpr uint32_t kMaxPixels = 65535;

// The offset of the kernel that `Filt` selects: rounded down to a multiple of 10 and at most
// that of the last kernel, so that no offset reads outside the table.
uint16_t KernelOffset(uint16_t Filt);

// Writes the x * y pixels of `dest` from `source`, both w x h (w * h <= kMaxPixels), with the
// kernel at KernelOffset(Filt). Blocks whose offsets wrap inside their segment are handled.
void Convolve(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t w, uint16_t h,
              uint16_t Filt);

}  // namespace vgakit::filter_core
