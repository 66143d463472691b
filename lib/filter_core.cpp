#include "lib/filter_core.h"

#include <cstring>

#include "lib/filters_table.h"

namespace vgakit::filter_core {

namespace {

constexpr uint16_t kLastKernelOffset = (kKernelCount - 1) * 10;

// A positive quotient stores its low eight bits, zero or less stores 0.
inline uint8_t Store(int32_t numb) { return numb > 0 ? uint8_t(numb) : uint8_t(0); }

// One interior row: n pixels, their neighbourhoods starting at column 0 of the rows above
// (a), at (b) and below (c). The divisor is a template argument so that the division by a
// constant vectorises; the sum wraps in 16 bits (the table never makes it overflow).
template <int D>
void InteriorRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out,
                 uint16_t n, const int8_t* k) {
  const int16_t k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5], k6 = k[6],
                k7 = k[7], k8 = k[8];
  for (uint16_t i = 0; i < n; ++i) {
    int16_t sum = int16_t(k0 * a[i] + k1 * a[i + 1] + k2 * a[i + 2] + k3 * b[i] +
                          k4 * b[i + 1] + k5 * b[i + 2] + k6 * c[i] + k7 * c[i + 1] +
                          k8 * c[i + 2]);
    int32_t numb = sum;
    if constexpr (D != 1) numb /= D;
    out[i] = Store(numb);
  }
}

// Any other divisor (the table has none, but a reader of the code should not need to know).
void InteriorRowAny(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out,
                    uint16_t n, const int8_t* k) {
  const int32_t d = k[9];
  for (uint16_t i = 0; i < n; ++i) {
    int16_t sum = int16_t(k[0] * a[i] + k[1] * a[i + 1] + k[2] * a[i + 2] + k[3] * b[i] +
                          k[4] * b[i + 1] + k[5] * b[i + 2] + k[6] * c[i] + k[7] * c[i + 1] +
                          k[8] * c[i + 2]);
    int32_t numb = sum;
    if (numb != 0) numb /= d;
    out[i] = Store(numb);
  }
}

using RowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint16_t,
                       const int8_t*);

RowFn RowFor(int8_t divisor) {
  switch (divisor) {
    case 1: return InteriorRow<1>;
    case 9: return InteriorRow<9>;
    case 10: return InteriorRow<10>;
    case 12: return InteriorRow<12>;
    case 16: return InteriorRow<16>;
    case 20: return InteriorRow<20>;
    default: return InteriorRowAny;
  }
}

// Both blocks contiguous in host memory: whole rows at a time.
void ConvolveContiguous(const uint8_t* src, uint8_t* dst, uint16_t w, uint16_t h,
                        const int8_t* k) {
  const uint32_t pixels = uint32_t(w) * h;
  if (w < 3 || h < 3) {  // border pixels only
    std::memmove(dst, src, pixels);
    return;
  }
  RowFn row = RowFor(k[9]);
  std::memmove(dst, src, w);
  for (uint32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* b = src + y * w;
    uint8_t* out = dst + y * w;
    out[0] = b[0];
    row(b - w, b, b + w, out + 1, uint16_t(w - 2), k);
    out[w - 1] = b[w - 1];
  }
  std::memmove(dst + (pixels - w), src + (pixels - w), w);
}

// A block whose offsets wrap inside its segment: pixel by pixel through 16-bit offsets.
void ConvolveWrapping(far_ptr<uint8_t> src, far_ptr<uint8_t> dst, uint16_t w, uint16_t h,
                      const int8_t* k) {
  for (uint16_t x = 0; x < w; ++x) {
    for (uint16_t y = 0; y < h; ++y) {
      uint16_t offset = uint16_t(y * w + x);
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        dst[offset] = src[offset];
        continue;
      }
      int16_t sum = 0;
      for (uint16_t r = 0; r < 3; ++r)
        for (uint16_t s = 0; s < 3; ++s) {
          uint16_t at = uint16_t((y + r - 1) * w + (x + s - 1));
          sum = int16_t(sum + k[3 * r + s] * src[at]);
        }
      int32_t numb = sum;
      if (numb != 0) numb /= k[9];
      dst[offset] = Store(numb);
    }
  }
}

}  // namespace

uint16_t KernelOffset(uint16_t Filt) {
  uint16_t offset = uint16_t(Filt - Filt % 10);
  return offset > kLastKernelOffset ? kLastKernelOffset : offset;
}

void Convolve(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t w, uint16_t h,
              uint16_t Filt) {
  const int8_t* k = &Filters[KernelOffset(Filt)];
  const uint32_t pixels = uint32_t(w) * h;
  if (pixels == 0) return;
  if (source.off + pixels <= 0x10000 && dest.off + pixels <= 0x10000)
    ConvolveContiguous(source.host(), dest.host(), w, h, k);
  else
    ConvolveWrapping(source, dest, w, h, k);
}

}  // namespace vgakit::filter_core
