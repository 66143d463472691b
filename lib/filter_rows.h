// The interior rows of the table filters with each kernel's coefficients and divisor as
// compile-time constants: zero taps vanish, coefficients of 1 and -1 become additions and
// subtractions, and the division becomes a multiplication. The sum is kept in 16 bits, where
// it wraps exactly as the filters' signed 16-bit sum does, so the compiler can fill vectors
// of 16-bit lanes. Built once for the portable instruction set and, on x86-64, once more for
// each wider vector unit that the host may have (chosen at run time by filter_core).
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filters_table.h"

namespace vgakit::filter_rows {

// Filters rows 1 .. rows - 2 of `src` into `dst` (blocks that do not overlap, `row` bytes a
// row, `rows` rows): every byte from `step` to row - step - 1 of each such row.
using RowsFn = void (*)(const uint8_t* src, uint8_t* dst, size_t row, size_t rows);

// The row functions of kernel 0 .. 37 for one step (1 or 3 bytes between neighbouring pixels).
struct Table {
  RowsFn rows[kKernelCount];
};

// step_index 0: one byte per pixel; 1: three.
const Table& Portable(int step_index);
#if defined(__x86_64__) || defined(__i386__)
const Table& Avx2(int step_index);
const Table& Avx512(int step_index);
#endif

// The value stored for a sum: 0 for zero or less, else the low eight bits of its quotient by
// kDiv (a positive divisor, so the quotient of a positive sum is the unsigned one).
template <int kDiv>
[[gnu::always_inline]] inline uint8_t Stored(uint16_t sum) {
  static_assert(kDiv > 0);
  const int16_t s = int16_t(sum);
  const uint16_t positive = s > 0 ? uint16_t(s) : uint16_t(0);
  if constexpr (kDiv == 1) {
    return uint8_t(positive);
  } else {
    return uint8_t(positive / uint16_t(kDiv));
  }
}

// One product of a tap, folded away by the compiler for a zero coefficient.
template <int kC>
[[gnu::always_inline]] inline uint16_t Tap(uint8_t v) {
  if constexpr (kC == 0) return 0;
  else if constexpr (kC == 1) return v;
  else if constexpr (kC == -1) return uint16_t(-v);
  else return uint16_t(v * kC);
}

// The kernel at Filters[10 * kKernel] applied with kStep bytes between neighbouring pixels.
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void ConstRows(const uint8_t* __restrict src,
                                             uint8_t* __restrict dst, size_t row, size_t rows) {
  constexpr const int8_t* k = &Filters[10 * kKernel];
  for (size_t v = 1; v + 1 < rows; ++v) {
    const uint8_t* up = src + (v - 1) * row;
    const uint8_t* mid = up + row;
    const uint8_t* down = mid + row;
    uint8_t* out = dst + v * row;
    for (size_t j = kStep; j + kStep < row; ++j) {
      const uint16_t sum = uint16_t(
          Tap<k[0]>(up[j - kStep]) + Tap<k[1]>(up[j]) + Tap<k[2]>(up[j + kStep]) +
          Tap<k[3]>(mid[j - kStep]) + Tap<k[4]>(mid[j]) + Tap<k[5]>(mid[j + kStep]) +
          Tap<k[6]>(down[j - kStep]) + Tap<k[7]>(down[j]) + Tap<k[8]>(down[j + kStep]));
      out[j] = Stored<k[9]>(sum);
    }
  }
}

}  // namespace vgakit::filter_rows
