#include "lib/filter_rows.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// A region of functions compiled for one instruction set: GCC's target pragma; clang, which
// has no such pragma, gives every function in the region the same target attribute.
#define VGAKIT_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VGAKIT_TARGET_BEGIN(isa) \
  VGAKIT_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VGAKIT_TARGET_END VGAKIT_PRAGMA(clang attribute pop)
// Functions for 64-byte vectors: GCC prefers 32-byte ones unless told in the target string,
// clang takes the widest vector width a function may use as an attribute of its own.
#define VGAKIT_AVX512_WIDE __attribute__((target("avx512bw"), min_vector_width(512)))
#else
#define VGAKIT_TARGET_BEGIN(isa) VGAKIT_PRAGMA(GCC push_options) VGAKIT_PRAGMA(GCC target(isa))
#define VGAKIT_TARGET_END VGAKIT_PRAGMA(GCC pop_options)
#define VGAKIT_AVX512_WIDE __attribute__((target("avx512bw,prefer-vector-width=512")))
#endif

namespace vgakit::filter_rows {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The column form on explicit vectors (filter_columns.inc) for the 32- and 64-byte ones,
// each with the width, the intrinsics' vector type, the maximum of signed words with 0 and
// `shift_words<n>(a, b)`: words n .. n + kWords - 1 of a followed by b. Not for 16-byte
// vectors, where the compiler's loops are the faster (docs/performance.md).
VGAKIT_TARGET_BEGIN("avx2")
namespace avx2_columns {
constexpr size_t kVectorBytes = 32;
using Native = __m256i;
// A shift across two vectors is two instructions here, one with 64-byte vectors: here a
// row's side taps are loaded where they lie instead (docs/performance.md).
constexpr bool kOneRowLoaded = true;
inline __m256i positive_words(__m256i a) { return _mm256_max_epi16(a, _mm256_setzero_si256()); }
// From the upper half of a and the lower of b, joined, then aligned within each half.
template <int n>
inline __m256i shift_words(__m256i a, __m256i b) {
  const __m256i middle = _mm256_permute2x128_si256(a, b, 0x21);
  if constexpr (n <= 8) return _mm256_alignr_epi8(middle, a, 2 * n);
  else return _mm256_alignr_epi8(b, middle, 2 * (n - 8));
}
#include "lib/filter_columns.inc"
}  // namespace avx2_columns
VGAKIT_TARGET_END

VGAKIT_TARGET_BEGIN("avx512bw")
namespace avx512_columns {
constexpr size_t kVectorBytes = 64;
using Native = __m512i;
constexpr bool kOneRowLoaded = false;
inline __m512i positive_words(__m512i a) { return _mm512_max_epi16(a, _mm512_setzero_si512()); }
template <int n>
inline __m512i shift_words(__m512i a, __m512i b) {
  struct Index {
    alignas(64) uint16_t w[32];
  };
  static constexpr Index kIndex = [] {
    Index x{};
    for (int i = 0; i < 32; ++i) x.w[i] = uint16_t(i + n);
    return x;
  }();
  return _mm512_permutex2var_epi16(a, _mm512_load_si512(kIndex.w), b);
}
#include "lib/filter_columns.inc"
}  // namespace avx512_columns
VGAKIT_TARGET_END
#endif

// Whether a kernel takes the column form on explicit vectors of `vector_bytes`: not the
// differences of two bytes, which kernel_rows takes as such; with 64-byte vectors only
// where it has more taps than rows it reads, so that a row's even and odd sums serve more
// than one tap (where they serve one, the compiler's loop is the faster:
// docs/performance.md).
constexpr bool by_columns(const int8_t* k, size_t vector_bytes) {
  if (difference_of(k).plus >= 0) return false;
  int taps = 0, rows = 0;
  for (int r = 0; r < 3; ++r) {
    bool read = false;
    for (int c = 0; c < 3; ++c)
      if (k[3 * r + c] != 0) ++taps, read = true;
    rows += read;
  }
  return vector_bytes < 64 || taps > rows;
}

// Each instruction set's instance of the rows, as a template of kernel and step.
struct PortableIsa {
  template <int kKernel, size_t kStep>
  static void Rows(const uint8_t* src, uint8_t* dst, size_t row, size_t rows) {
    kernel_rows<kKernel, kStep>(src, dst, row, rows);
  }
};

#if defined(__x86_64__) || defined(__i386__)
// The rows of a kernel on the explicit vectors of `Columns` where by_columns takes it (and
// the row holds two blocks), else on the compiler's loops; inlined into each wider
// instruction set's Rows, which gives it that set's target.
template <template <int, size_t> class Columns, size_t kVectorBytes, int kKernel, size_t kStep>
[[gnu::always_inline]] inline void rows_on_vectors(const uint8_t* src, uint8_t* dst, size_t row,
                                                   size_t rows) {
  using C = Columns<kKernel, kStep>;
  if constexpr (by_columns(&Filters[10 * kKernel], kVectorBytes))
    if (row - 2 * kStep >= 2 * C::kWords) return C::rows(src, dst, row, rows);
  kernel_rows<kKernel, kStep>(src, dst, row, rows);
}

struct Avx2Isa {
  template <int kKernel, size_t kStep>
  __attribute__((target("avx2"))) static void Rows(const uint8_t* src, uint8_t* dst,
                                                   size_t row, size_t rows) {
    rows_on_vectors<avx2_columns::Columns, avx2_columns::kVectorBytes, kKernel, kStep>(
        src, dst, row, rows);
  }
};

struct Avx512Isa {
  template <int kKernel, size_t kStep>
  VGAKIT_AVX512_WIDE static void Rows(
      const uint8_t* src, uint8_t* dst, size_t row, size_t rows) {
    rows_on_vectors<avx512_columns::Columns, avx512_columns::kVectorBytes, kKernel, kStep>(
        src, dst, row, rows);
  }
};
#endif

template <class Isa, size_t kStep, int... kKernels>
constexpr Table make_table(std::integer_sequence<int, kKernels...>) {
  return {{&Isa::template Rows<kKernels, kStep>...}};
}

// Both steps' tables of one instruction set.
template <class Isa>
const Table& table_of(int step_index) {
  static constexpr Table tables[2] = {
      make_table<Isa, 1>(std::make_integer_sequence<int, kKernelCount>()),
      make_table<Isa, 3>(std::make_integer_sequence<int, kKernelCount>())};
  return tables[step_index];
}

}  // namespace

const Table& Portable(int step_index) { return table_of<PortableIsa>(step_index); }
#if defined(__x86_64__) || defined(__i386__)
const Table& Avx2(int step_index) { return table_of<Avx2Isa>(step_index); }
const Table& Avx512(int step_index) { return table_of<Avx512Isa>(step_index); }
#endif

}  // namespace vgakit::filter_rows
