// What the four filter headers share: the pixel loop, 3 x 3 kernels of the Filters table
// applied to every byte of a picture of one byte per pixel (`filter`, `filtern2`) or three
// (`filter2`, `filter3`), each byte against the same byte of its neighbouring pixels only,
// so the channels of a pixel never mix; and the allocation of the two that allocate.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "lib/vector_path.h"
#include "machine/dos.h"

namespace vgakit::filter_core {

// The ways apply can compute the interior bytes; every one gives the same bytes. `plain`
// reads the kernel from the table as it runs; the others have each kernel built in as
// constants (see vector_path.h, which also says how apply's path is chosen).
using vector_path::Path;
using vector_path::path_name;
using vector_path::path_runs;
// Makes apply use `path` from now on when the host runs it (else nothing changes) and
// returns the path used before.
using vector_path::set_path;

// True when x * y pixels of `bpp` bytes fit one pixel block (at most 65535 bytes).
bool fits_block(uint16_t x, uint16_t y, uint16_t bpp);

// True when blocks of `size` bytes at a and b share a byte (16-bit offsets wrap inside the
// segment).
bool shares_bytes(far_ptr<uint8_t> a, far_ptr<uint8_t> b, uint32_t size);

// Writes all x * y * bpp bytes of `dest`: border pixels (first and last row and column) are
// copied from `source`, every other byte is the kernel that Filt selects applied to the
// same byte of the 3 x 3 neighbouring pixels (signed 16-bit sum, truncating division, 0 for
// a result of zero or less, else its low eight bits). The size must fit a block. The
// result is that of filtering a copy of `source`, also when the blocks wrap or overlap.
void apply(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
           uint16_t bpp, uint16_t Filt);

// What the plain path did to compute one byte: the bytes under the kernel, each product and
// the signed 16-bit sum after it, the sum widened, its quotient and the byte stored.
struct ByteSteps {
  uint16_t x, y;        // the pixel
  uint8_t channel;      // which of its bytes (0 .. bpp - 1)
  uint8_t source[9];    // the neighbouring pixels' bytes, top row first, each left to right
  int16_t products[9];  // each times its coefficient
  int16_t sums[9];      // the sum after each product, wrapped to signed 16 bits
  int32_t dividend;     // the last sum, widened
  int32_t quotient;     // dividend divided by the divisor, truncated toward zero (0 stays 0)
  uint8_t stored;       // 0 for a quotient of zero or less, else its low eight bits
};

// Told the figures of every computed byte (the border's copies are not computed), row by
// row, each row left to right.
using StepObserver = void (*)(void* context, const ByteSteps& steps);

// apply with `kernel` (nine coefficients and a divisor, laid out as a kernel of Filters) in
// place of a kernel of the table, always on the plain path; `observe`, when not null, is
// told each computed byte's figures. Returns 0, or 1 with nothing written when the divisor
// is 0 or the size does not fit a block.
int16_t apply_kernel(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
                    uint16_t bpp, const int8_t* kernel, StepObserver observe = nullptr,
                    void* context = nullptr);

// The allocating filters (`filter`, `filter2`): a new block of Source.x * Source.y * bpp
// bytes into Dest.picture (null when it cannot be had: heap exhausted, or beyond 65535
// bytes), then on success Dest.x, Dest.y = Source's and the block filled by apply. Returns
// 0, or 1 on failure with nothing else of Dest changed. Source may be the same record as Dest.
int16_t allocate_and_apply(const Picture& Source, Picture& Dest, uint16_t Filt, uint16_t bpp);

}  // namespace vgakit::filter_core
