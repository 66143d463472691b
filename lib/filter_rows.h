// The interior rows of the table filters with each kernel's coefficients and divisor as
// compile-time constants: zero taps vanish, coefficients of 1 and -1 become additions and
// subtractions, and the division becomes a multiplication. The sum is kept in 16 bits, where
// it wraps exactly as the filters' signed 16-bit sum does, so the compiler can fill vectors
// of 16-bit lanes. Built once for the portable instruction set (in WebAssembly mostly the
// column form on its vectors, filter_rows.cpp) and, on x86-64, once more for each wider
// vector unit that the host may have (chosen at run time by filter_core).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "lib/filters_table.h"

// A loop whose stores never meet its loads (the destination never overlaps the source):
// vectorised without checks for overlap. Clang (also the browser build's compiler) has no
// such pragma and takes it from the pointers' __restrict.
#if defined(__clang__)
#define VGAKIT_LOOP_INDEPENDENT
#else
#define VGAKIT_LOOP_INDEPENDENT _Pragma("GCC ivdep")
#endif

namespace vgakit::filter_rows {

// Filters rows 1 .. rows - 2 of `src` into `dst` (blocks that do not overlap, `row` bytes a
// row, `rows` rows): every byte from `step` to row - step - 1 of each such row. The first and
// last `step` bytes of those rows may be written with any value: the caller sets them after.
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

// The kernel at Filters[10 * kKernel] applied with kStep bytes between neighbouring pixels,
// byte by byte: the form for rows with fewer interior bytes than a block.
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void const_rows(const uint8_t* __restrict src,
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

// The bytes the vector loops compute at a time: a fixed count, so that the compiler builds
// each block as straight vector code with no scalar remainder.
constexpr size_t kBlock = 64;

// The start of the block after the one at j, for blocks of n bytes that cover a range
// ending at last + n: the next n bytes on, the last block moved back to end there (it
// overlaps the one before). Every byte a block writes is a function of bytes that no block
// writes, so writing a byte twice gives the same byte. (Loops, not a function taking the
// block as a lambda: a lambda is not built for the instruction set of the function around it.)
[[gnu::always_inline]] inline size_t next_block(size_t j, size_t n, size_t last) {
  return j + n < last ? j + n : last;
}

// const_rows in blocks of kBlock output bytes (rows with at least kBlock interior bytes).
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void const_block_rows(const uint8_t* __restrict src,
                                                  uint8_t* __restrict dst, size_t row,
                                                  size_t rows) {
  constexpr const int8_t* k = &Filters[10 * kKernel];
  for (size_t v = 1; v + 1 < rows; ++v) {
    const uint8_t* __restrict up = src + (v - 1) * row;
    const uint8_t* __restrict mid = up + row;
    const uint8_t* __restrict down = mid + row;
    uint8_t* __restrict out = dst + v * row;
    for (size_t j0 = kStep, last = row - kStep - kBlock;; j0 = next_block(j0, kBlock, last)) {
      // a, b, c: the rows above, at and below, from the left neighbour of byte j0 on.
      const uint8_t* __restrict a = up + j0 - kStep;
      const uint8_t* __restrict b = mid + j0 - kStep;
      const uint8_t* __restrict c = down + j0 - kStep;
      uint8_t* __restrict o = out + j0;
VGAKIT_LOOP_INDEPENDENT
      for (size_t i = 0; i < kBlock; ++i) {
        const uint16_t sum = uint16_t(
            Tap<k[0]>(a[i]) + Tap<k[1]>(a[i + kStep]) + Tap<k[2]>(a[i + 2 * kStep]) +
            Tap<k[3]>(b[i]) + Tap<k[4]>(b[i + kStep]) + Tap<k[5]>(b[i + 2 * kStep]) +
            Tap<k[6]>(c[i]) + Tap<k[7]>(c[i + kStep]) + Tap<k[8]>(c[i + 2 * kStep]));
        o[i] = Stored<k[9]>(sum);
      }
      if (j0 == last) break;
    }
  }
}

// The taps of a kernel that is the difference of two neighbours, one tap 1, one -1 and
// divisor 1 (kernels 9, 10 and 11): the stored byte is then the difference where it is
// positive and 0 elsewhere, a subtraction of bytes that stops at 0, with no 16-bit sum.
struct Difference {
  int plus, minus;  // the taps' indices, -1 for a kernel of another kind
};

constexpr Difference difference_of(const int8_t* k) {
  Difference d{-1, -1};
  int taps = 0;
  for (int i = 0; i < 9; ++i) {
    if (k[i] != 0) ++taps;
    if (k[i] == 1) d.plus = i;
    if (k[i] == -1) d.minus = i;
  }
  if (taps != 2 || k[9] != 1 || d.plus < 0 || d.minus < 0) return {-1, -1};
  return d;
}

// difference_of's kernels in blocks of kBlock output bytes, as const_block_rows.
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void difference_rows(const uint8_t* __restrict src,
                                                 uint8_t* __restrict dst, size_t row,
                                                 size_t rows) {
  constexpr Difference d = difference_of(&Filters[10 * kKernel]);
  for (size_t v = 1; v + 1 < rows; ++v) {
    // The bytes of each tap, from the left neighbour of byte j0 of the row above on.
    const uint8_t* plus = src + (v - 1 + d.plus / 3) * row + (d.plus % 3) * kStep;
    const uint8_t* minus = src + (v - 1 + d.minus / 3) * row + (d.minus % 3) * kStep;
    uint8_t* out = dst + v * row;
    for (size_t j0 = kStep, last = row - kStep - kBlock;; j0 = next_block(j0, kBlock, last)) {
      const uint8_t* __restrict a = plus + j0 - kStep;
      const uint8_t* __restrict b = minus + j0 - kStep;
      uint8_t* __restrict o = out + j0;
VGAKIT_LOOP_INDEPENDENT
      for (size_t i = 0; i < kBlock; ++i) o[i] = uint8_t(a[i] > b[i] ? a[i] - b[i] : 0);
      if (j0 == last) break;
    }
  }
}

// A kernel's three columns (left, centre, right; each the coefficients of the rows above,
// at and below) as integer multiples of at most three base columns, so that the sum is
// regrouped as base columns summed down the rows first and then across: exact, since the
// sum is taken modulo 2^16 either way.
struct ColumnPlan {
  int base[3][3];
  int bases;
  int which[3];  // the base column c is a multiple of; -1 for a column of zeros
  int times[3];  // and the multiple
};

constexpr ColumnPlan plan_columns(const int8_t* k) {
  ColumnPlan p{};
  for (int c = 0; c < 3; ++c) {
    const int col[3] = {k[c], k[3 + c], k[6 + c]};
    p.which[c] = -1;
    if (col[0] == 0 && col[1] == 0 && col[2] == 0) continue;
    for (int b = 0; b < p.bases && p.which[c] < 0; ++b) {
      // col = m * base b for an integer m: taken from the first nonzero coefficient.
      int first = 0;
      while (p.base[b][first] == 0) ++first;
      if (col[first] % p.base[b][first] != 0) continue;
      const int m = col[first] / p.base[b][first];
      if (col[0] == m * p.base[b][0] && col[1] == m * p.base[b][1] && col[2] == m * p.base[b][2])
        p.which[c] = b, p.times[c] = m;
    }
    if (p.which[c] < 0) {
      for (int r = 0; r < 3; ++r) p.base[p.bases][r] = col[r];
      p.which[c] = p.bases++, p.times[c] = 1;
    }
  }
  return p;
}

// The least and the most a kernel's sum can be, over bytes 0 .. 255, before it wraps.
struct SumRange {
  int least, most;
  // The most that a sum kept for being positive can be, once wrapped to 16 bits.
  constexpr int largest_positive() const {
    return least >= -32768 && most <= 32767 ? std::max(most, 0) : 32767;
  }
};

constexpr SumRange sum_range(const int8_t* k) {
  SumRange r{0, 0};
  for (int i = 0; i < 9; ++i) (k[i] < 0 ? r.least : r.most) += 255 * k[i];
  return r;
}

// Vector operations per 16 output bytes (two vectors of 8 lanes), roughly, of the two forms:
// a load and two unpacks for each row of bytes read, two additions for each term, two more
// for each coefficient other than 1 and -1 (a multiplication or a shift); and for the column
// form two stores for each base column and two loads for each column that reads one.
constexpr int direct_cost(const int8_t* k) {
  int cost = 0;
  for (int i = 0; i < 9; ++i)
    if (k[i] != 0) cost += 5 + (k[i] == 1 || k[i] == -1 ? 0 : 2);
  return cost;
}

constexpr int column_cost(const int8_t* k) {
  const ColumnPlan p = plan_columns(k);
  int cost = 0;
  for (int r = 0; r < 3; ++r) {
    bool used = false;
    for (int b = 0; b < p.bases; ++b) used = used || p.base[b][r] != 0;
    if (used) cost += 3;
  }
  for (int b = 0; b < p.bases; ++b) {
    for (int r = 0; r < 3; ++r) {
      const int c = p.base[b][r];
      if (c != 0) cost += 2 + (c == 1 || c == -1 ? 0 : 2);
    }
    cost += 2;  // stored
  }
  for (int c = 0; c < 3; ++c)
    if (p.which[c] >= 0) cost += 4 + (p.times[c] == 1 || p.times[c] == -1 ? 0 : 2);
  return cost;
}

// The kernel's sum regrouped by columns (see ColumnPlan), a strip of kStrip output bytes of
// a row at a time (the last strip moved back as the blocks are): the base columns of the
// strip and its neighbours summed down the three rows into small buffers, then the buffers
// summed across, each in blocks of kBlock (rows with at least kBlock interior bytes).
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void column_rows(const uint8_t* __restrict src,
                                              uint8_t* __restrict dst, size_t row,
                                              size_t rows) {
  constexpr const int8_t* k = &Filters[10 * kKernel];
  constexpr ColumnPlan p = plan_columns(k);
  constexpr size_t kStrip = 512;
  uint16_t t[3][kStrip + 2 * kStep];
  const size_t n = std::min(kStrip, row - 2 * kStep);
  for (size_t v = 1; v + 1 < rows; ++v) {
    const uint8_t* up = src + (v - 1) * row;
    const uint8_t* mid = up + row;
    const uint8_t* down = mid + row;
    uint8_t* out = dst + v * row;
    for (size_t j0 = kStep, last = row - kStep - n;; j0 = next_block(j0, n, last)) {
      const size_t first = j0 - kStep;  // the byte of buffer index 0
      for (size_t i0 = 0, last_t = n + 2 * kStep - kBlock;; i0 = next_block(i0, kBlock, last_t)) {
        const uint8_t* __restrict a = up + first + i0;
        const uint8_t* __restrict b = mid + first + i0;
        const uint8_t* __restrict c = down + first + i0;
VGAKIT_LOOP_INDEPENDENT
        for (size_t i = 0; i < kBlock; ++i) {
          if constexpr (p.bases > 0)
            t[0][i0 + i] = uint16_t(Tap<p.base[0][0]>(a[i]) + Tap<p.base[0][1]>(b[i]) +
                                    Tap<p.base[0][2]>(c[i]));
          if constexpr (p.bases > 1)
            t[1][i0 + i] = uint16_t(Tap<p.base[1][0]>(a[i]) + Tap<p.base[1][1]>(b[i]) +
                                    Tap<p.base[1][2]>(c[i]));
          if constexpr (p.bases > 2)
            t[2][i0 + i] = uint16_t(Tap<p.base[2][0]>(a[i]) + Tap<p.base[2][1]>(b[i]) +
                                    Tap<p.base[2][2]>(c[i]));
        }
        if (i0 == last_t) break;
      }
      for (size_t i0 = 0, last_o = n - kBlock;; i0 = next_block(i0, kBlock, last_o)) {
        uint8_t* __restrict o = out + j0 + i0;
VGAKIT_LOOP_INDEPENDENT
        for (size_t i = 0; i < kBlock; ++i) {
          uint16_t sum = 0;
          if constexpr (p.which[0] >= 0)
            sum = uint16_t(sum + t[p.which[0]][i0 + i] * p.times[0]);
          if constexpr (p.which[1] >= 0)
            sum = uint16_t(sum + t[p.which[1]][i0 + i + kStep] * p.times[1]);
          if constexpr (p.which[2] >= 0)
            sum = uint16_t(sum + t[p.which[2]][i0 + i + 2 * kStep] * p.times[2]);
          o[i] = Stored<k[9]>(sum);
        }
        if (i0 == last_o) break;
      }
      if (j0 == last) break;
    }
  }
}

// The cheaper of the two forms for the kernel: by columns where that saves operations (the
// box and weighted means, the compass, Sobel and Prewitt kernels), as a difference of bytes
// where it is one, tap by tap for the other sparse ones; byte by byte for rows too short for
// one block.
template <int kKernel, size_t kStep>
[[gnu::always_inline]] inline void kernel_rows(const uint8_t* __restrict src,
                                              uint8_t* __restrict dst, size_t row,
                                              size_t rows) {
  constexpr const int8_t* k = &Filters[10 * kKernel];
  if (row - 2 * kStep < kBlock)
    const_rows<kKernel, kStep>(src, dst, row, rows);
  else if constexpr (difference_of(k).plus >= 0)
    difference_rows<kKernel, kStep>(src, dst, row, rows);
  else if constexpr (column_cost(k) <= direct_cost(k))
    column_rows<kKernel, kStep>(src, dst, row, rows);
  else
    const_block_rows<kKernel, kStep>(src, dst, row, rows);
}

}  // namespace vgakit::filter_rows
