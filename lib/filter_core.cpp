#include "lib/filter_core.h"

#include <cstring>
#include <vector>

#include "lib/filter_rows.h"
#include "lib/filters_table.h"

namespace vgakit::filter_core {

bool FitsBlock(uint16_t x, uint16_t y, uint16_t bpp) {
  return uint32_t(x) * y * bpp <= 0xFFFF;
}

namespace {

// The constant-kernel rows of `path` (not the plain one) for kernel `kernel`.
filter_rows::RowsFn ConstRowsOf(Path path, int step_index, int kernel) {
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
uint16_t KernelOffset(uint16_t Filt) {
  constexpr uint16_t kLast = (kKernelCount - 1) * 10;
  const uint16_t offset = uint16_t(Filt - Filt % 10);
  return offset > kLast ? kLast : offset;
}

// The interior bytes of rows 1 .. rows - 2. `step` is the distance between neighbouring
// pixels in bytes. With kDiv, one of the table's positive divisors, as a constant the
// compiler turns the division into a multiplication and vectorises the loop; kDiv 0 divides
// by the kernel's own divisor, whatever it is.
template <int kDiv>
void InteriorRows(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t row,
                  size_t rows, size_t step, const int8_t* k) {
  const int c0 = k[0], c1 = k[1], c2 = k[2], c3 = k[3], c4 = k[4], c5 = k[5], c6 = k[6],
            c7 = k[7], c8 = k[8];
  const int div = k[9];
  for (size_t v = 1; v + 1 < rows; ++v) {
    const uint8_t* up = src + (v - 1) * row;
    const uint8_t* mid = up + row;
    const uint8_t* down = mid + row;
    uint8_t* out = dst + v * row;
    for (size_t j = step; j + step < row; ++j) {
      // The nine products summed in signed 16 bits, as the filters are defined.
      const int16_t sum = int16_t(c0 * up[j - step] + c1 * up[j] + c2 * up[j + step] +
                                  c3 * mid[j - step] + c4 * mid[j] + c5 * mid[j + step] +
                                  c6 * down[j - step] + c7 * down[j] + c8 * down[j + step]);
      if constexpr (kDiv > 0) {
        // Computed for every sum and kept for positive ones, where the unsigned 16-bit
        // quotient by a positive divisor is the signed one.
        const uint16_t quotient = uint16_t(uint16_t(sum) / uint16_t(kDiv));
        out[j] = uint8_t(sum > 0 ? quotient : 0);
      } else {
        int32_t numb = sum;
        if (numb != 0) numb /= div;
        out[j] = uint8_t(numb > 0 ? numb : 0);
      }
    }
  }
}

// Filters a contiguous block into another one that does not overlap it.
void ApplyHost(const uint8_t* src, uint8_t* dst, uint16_t x, uint16_t y, uint16_t bpp,
               uint16_t offset) {
  const int8_t* k = &Filters[offset];
  const size_t row = size_t(x) * bpp;
  const size_t size = row * y;
  if (x < 3 || y < 3) {  // no interior: border pixels only
    std::memcpy(dst, src, size);
    return;
  }
  std::memcpy(dst, src, row);
  std::memcpy(dst + size - row, src + size - row, row);
  for (size_t v = 1; v + 1 < y; ++v) {
    std::memcpy(dst + v * row, src + v * row, bpp);
    std::memcpy(dst + (v + 1) * row - bpp, src + (v + 1) * row - bpp, bpp);
  }
  const Path path = vector_path::CurrentPath();
  if (path != Path::plain && (bpp == 1 || bpp == 3)) {
    ConstRowsOf(path, bpp == 1 ? 0 : 1, offset / 10)(src, dst, row, y);
    return;
  }
  switch (k[9]) {  // the divisors of the table
    case 1: InteriorRows<1>(src, dst, row, y, bpp, k); break;
    case 9: InteriorRows<9>(src, dst, row, y, bpp, k); break;
    case 10: InteriorRows<10>(src, dst, row, y, bpp, k); break;
    case 12: InteriorRows<12>(src, dst, row, y, bpp, k); break;
    case 16: InteriorRows<16>(src, dst, row, y, bpp, k); break;
    case 20: InteriorRows<20>(src, dst, row, y, bpp, k); break;
    default: InteriorRows<0>(src, dst, row, y, bpp, k); break;
  }
}

// A block of `size` bytes at p, as one or two ranges of linear addresses: its 16-bit
// offsets wrap inside the segment.
struct Span {
  uint32_t begin[2], end[2];
  int count;
};

Span SpanOf(far_ptr<uint8_t> p, uint32_t size) {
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

bool SharesBytes(far_ptr<uint8_t> a, far_ptr<uint8_t> b, uint32_t size) {
  return size != 0 && Overlap(SpanOf(a, size), SpanOf(b, size));
}

int16_t AllocateAndApply(const Picture& Source, Picture& Dest, uint16_t Filt, uint16_t bpp) {
  const Picture source = Source;  // taken before Dest changes: they may be one record
  far_ptr<uint8_t> block;
  if (FitsBlock(source.x, source.y, bpp)) block = farmalloc(uint32_t(source.x) * source.y * bpp);
  Dest.picture = block;
  if (!block) return 1;
  Dest.x = source.x;
  Dest.y = source.y;
  Apply(source.picture, block, source.x, source.y, bpp, Filt);
  return 0;
}

void Apply(far_ptr<uint8_t> source, far_ptr<uint8_t> dest, uint16_t x, uint16_t y,
           uint16_t bpp, uint16_t Filt) {
  const uint16_t k = KernelOffset(Filt);
  const uint32_t size = uint32_t(x) * y * bpp;
  if (size == 0) return;
  const Span s = SpanOf(source, size);
  const Span d = SpanOf(dest, size);
  if (s.count == 1 && d.count == 1 && !Overlap(s, d) && pc::host_contiguous(s.begin[0], size) &&
      pc::host_contiguous(d.begin[0], size)) {
    ApplyHost(source.host(), dest.host(), x, y, bpp, k);
    return;
  }
  // A block whose offsets wrap, or that lies partly in window A, or two blocks that share
  // bytes: filter through copies, so the result is the same as for two separate, unwrapped
  // blocks.
  std::vector<uint8_t> in(size), out(size);
  for (uint32_t i = 0; i < size; ++i) in[i] = source[uint16_t(i)];
  ApplyHost(in.data(), out.data(), x, y, bpp, k);
  for (uint32_t i = 0; i < size; ++i) dest[uint16_t(i)] = out[i];
}

}  // namespace vgakit::filter_core
