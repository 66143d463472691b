#include "lib/filter_rows.h"

#include <utility>

namespace vgakit::filter_rows {

namespace {

// Each instruction set's instance of const_rows, as a template of kernel and step.
struct PortableIsa {
  template <int kKernel, size_t kStep>
  static void Rows(const uint8_t* src, uint8_t* dst, size_t row, size_t rows) {
    kernel_rows<kKernel, kStep>(src, dst, row, rows);
  }
};

#if defined(__x86_64__) || defined(__i386__)
struct Avx2Isa {
  template <int kKernel, size_t kStep>
  __attribute__((target("avx2"))) static void Rows(const uint8_t* src, uint8_t* dst,
                                                   size_t row, size_t rows) {
    kernel_rows<kKernel, kStep>(src, dst, row, rows);
  }
};

struct Avx512Isa {
  template <int kKernel, size_t kStep>
  __attribute__((target("avx512bw,prefer-vector-width=512"))) static void Rows(const uint8_t* src, uint8_t* dst,
                                                       size_t row, size_t rows) {
    kernel_rows<kKernel, kStep>(src, dst, row, rows);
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
