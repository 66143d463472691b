#include "lib/filter_core.h"

#include <cstring>
#include <vector>

#include "lib/filter_rows.h"
#include "lib/filters_table.h"

namespace vgakit::filter_core {

bool fits_block(uint16_t x, uint16_t y, uint16_t bpp) {
  return uint32_t(x) * y * bpp <= 0xFFFF;
}

namespace {

// The constant-kernel rows of `path` (not the plain one) for kernel `kernel`.
filter_rows::RowsFn const_rows_of(Path path, int step_index, int kernel) {
#if defined(__x86_64__) || defined(__i386__)
  if (path == Path::avx512) return filter_rows::Avx512(step_index).rows[kernel];
  if (path == Path::avx2) return filter_rows::Avx2(step_index).rows[kernel];
#else
  (void)path;  // only the portable rows are built for other hosts
#endif
  return filter_rows::Portable(step_index).rows[kernel];
}

// The offset of the kernel that Filt selects, for every filter: 10 x the kernel number
// selects that kernel, any other Filt the kernel it falls in (rounded down to a multiple of
// 10), and one beyond 370 the last kernel, so that no offset reads outside the table.
uint16_t kernel_offset(uint16_t Filt) {
  constexpr uint16_t kLast = (kKernelCount - 1) * 10;
  const uint16_t offset = uint16_t(Filt - Filt % 10);
  return offset > kLast ? kLast : offset;
}

// An observer of the plain path and its context.
struct Observer {
  StepObserver observe;
  void* context;
};

// The interior bytes of rows 1 .. rows - 2. `step` is the distance between neighbouring
// pixels in bytes. With kDiv, a positive divisor, as a constant the compiler turns the
// division into a multiplication and vectorises the loop; kDiv 0 divides by the kernel's
// own divisor, whatever it is. kObserved tells `observer` every byte's figures; the loops
// without it do not pay for it.
template <int kDiv, bool kObserved = false>
void interior_rows(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t row,
                  size_t rows, size_t step, const int8_t* k, const Observer* observer = nullptr) {
  static_assert(!kObserved || kDiv == 0, "the observed loop reports the signed quotient");
  const int c[9] = {k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8]};
  const int div = k[9];
  for (size_t v = 1; v + 1 < rows; ++v) {
    const uint8_t* up = src + (v - 1) * row;
    const uint8_t* mid = up + row;
    const uint8_t* down = mid + row;
    uint8_t* out = dst + v * row;
    for (size_t j = step; j + step < row; ++j) {
      const uint8_t n[9] = {up[j - step],   up[j],   up[j + step],
                            mid[j - step],  mid[j],  mid[j + step],
                            down[j - step], down[j], down[j + step]};
      [[maybe_unused]] ByteSteps steps;
      // The nine products summed in signed 16 bits, wrapping as the programs' accumulator does.
      uint16_t sum = 0;
      for (int i = 0; i < 9; ++i) {
        const int16_t product = int16_t(c[i] * n[i]);
        sum = uint16_t(sum + uint16_t(product));
        if constexpr (kObserved) {
          steps.source[i] = n[i];
          steps.products[i] = product;
          steps.sums[i] = int16_t(sum);
        }
      }
      const int16_t signed_sum = int16_t(sum);
      if constexpr (kDiv > 0) {
        // Computed for every sum and kept for positive ones, where the unsigned 16-bit
        // quotient by a positive divisor is the signed one.
        const uint16_t quotient = uint16_t(sum / uint16_t(kDiv));
        out[j] = uint8_t(signed_sum > 0 ? quotient : 0);
      } else {
        int32_t numb = signed_sum;
        if (numb != 0) numb /= div;
        out[j] = uint8_t(numb > 0 ? numb : 0);
        if constexpr (kObserved) {
          steps.x = uint16_t(j / step);
          steps.y = uint16_t(v);
          steps.channel = uint8_t(j % step);
          steps.dividend = signed_sum;
          steps.quotient = numb;
          steps.stored = out[j];
          observer->observe(observer->context, steps);
        }
      }
    }
  }
}

// Filters a contiguous block into another one that does not overlap it, with `k` (a kernel
// of the table when `table_kernel` is its number, else -1), observed when `observer` is set.
void apply_host(const uint8_t* src, uint8_t* dst, uint16_t x, uint16_t y, uint16_t bpp,
               const int8_t* k, int table_kernel, const Observer* observer) {
  const size_t row = size_t(x) * bpp;
  const size_t size = row * y;
  if (x < 3 || y < 3) {  // no interior: border pixels only
    std::memcpy(dst, src, size);
    return;
  }
  std::memcpy(dst, src, row);
  std::memcpy(dst + size - row, src + size - row, row);
  if (observer) {
    interior_rows<0, true>(src, dst, row, y, bpp, k, observer);
  } else if (const Path path = vector_path::current_path();
             table_kernel >= 0 && path != Path::plain && (bpp == 1 || bpp == 3)) {
    const_rows_of(path, bpp == 1 ? 0 : 1, table_kernel)(src, dst, row, y);
  } else {
    switch (k[9]) {  // the divisors of the table
      case 1: interior_rows<1>(src, dst, row, y, bpp, k); break;
      case 9: interior_rows<9>(src, dst, row, y, bpp, k); break;
      case 10: interior_rows<10>(src, dst, row, y, bpp, k); break;
      case 12: interior_rows<12>(src, dst, row, y, bpp, k); break;
      case 16: interior_rows<16>(src, dst, row, y, bpp, k); break;
      case 20: interior_rows<20>(src, dst, row, y, bpp, k); break;
      default: interior_rows<0>(src, dst, row, y, bpp, k); break;
    }
  }
  // The first and last pixel of every other row, a byte at a time (a call of memcpy for
  // each, 400 for a 320 x 200 picture, cost a sixth of the box filter's time), after the
  // interior: the row functions may write them on their way from one row to the next.
  for (size_t v = 1; v + 1 < y; ++v) {
    for (size_t b = 0; b < bpp; ++b) {
      dst[v * row + b] = src[v * row + b];
      dst[(v + 1) * row - bpp + b] = src[(v + 1) * row - bpp + b];
    }
  }
}

// A block of `size` bytes at p, as one or two ranges of linear addresses: its 16-bit
// offsets wrap inside the segment.
struct Span {
  uint32_t begin[2], end[2];
  int count;
};

Span span_of(far_ptr<uint8_t> p, uint32_t size) {
  const uint32_t base = uint32_t(p.seg) << 4;
  const uint32_t first = uint32_t(p.off) + size;
  if (first <= 0x10000) return {{base + p.off, 0}, {base + first, 0}, 1};
  return {{base + p.off, base}, {base + 0x10000, base + (first - 0x10000)}, 2};
}

bool Overlap(const Span& a, const Span& b) {
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      if (a.begin[i] < b.end[j] && b.begin[j] < a.end[i]) return true;
    }
  }
  return false;
}

}  // namespace

bool shares_bytes(far_ptr<uint8_t> a, far_ptr<uint8_t> b, uint32_t size) {
  return size != 0 && Overlap(span_of(a, size), span_of(b, size));
}

int16_t allocate_and_apply(const Picture& Source, Picture& Dest, uint16_t Filt, uint16_t bpp) {
  const Picture source = Source;  // taken before Dest changes: they may be one record
  far_ptr<uint8_t> block;
  if (fits_block(source.x, source.y, bpp)) block = farmalloc(uint32_t(source.x) * source.y * bpp);
  Dest.picture = block;
  if (!block) return 1;
  Dest.x = source.x;
  Dest.y = source.y;
  apply(source.picture, block, source.x, source.y, bpp, Filt);
  return 0;
}

namespace {

// apply's work for any kernel: straight on the host bytes when both blocks are plain,
// else through copies.
void apply_any(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
              uint16_t bpp, const int8_t* k, int table_kernel, const Observer* observer) {
  const uint32_t size = uint32_t(x) * y * bpp;
  if (size == 0) return;
  const Span s = span_of(source, size);
  const Span d = span_of(dest, size);
  if (s.count == 1 && d.count == 1 && !Overlap(s, d) && machine::host_contiguous(s.begin[0], size) &&
      machine::host_contiguous(d.begin[0], size)) {
    apply_host(source.host(), dest.host(), x, y, bpp, k, table_kernel, observer);
    return;
  }
  // A block whose offsets wrap, or that lies partly in window A, or two blocks that share
  // bytes: filter through copies, so the result is the same as for two separate, unwrapped
  // blocks.
  std::vector<uint8_t> in(size), out(size);
  for (uint32_t i = 0; i < size; ++i) in[i] = source[uint16_t(i)];
  apply_host(in.data(), out.data(), x, y, bpp, k, table_kernel, observer);
  for (uint32_t i = 0; i < size; ++i) dest[uint16_t(i)] = out[i];
}

}  // namespace

void apply(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
           uint16_t bpp, uint16_t Filt) {
  const uint16_t k = kernel_offset(Filt);
  apply_any(source, dest, x, y, bpp, &Filters[k], k / 10, nullptr);
}

int16_t apply_kernel(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
                    uint16_t bpp, const int8_t* kernel, StepObserver observe, void* context) {
  if (kernel[9] == 0 || !fits_block(x, y, bpp)) return 1;
  const Observer observer{observe, context};
  apply_any(source, dest, x, y, bpp, kernel, -1, observe ? &observer : nullptr);
  return 0;
}

}  // namespace vgakit::filter_core
