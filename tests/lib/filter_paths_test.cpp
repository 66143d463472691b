// Every path of the filters' pixel loop (the constant kernels, for the portable instruction
// set and each wider vector unit the host has) against the plain loop that reads the kernel
// from the table, byte for byte: all 38 kernels, one and three bytes per pixel, the demos'
// sizes and odd widths that leave every overlap of the last block, pictures that drive the
// 16-bit sum to its extremes, and blocks whose offsets wrap or that overlap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/filter_core.h"
#include "lib/filters_table.h"
#include "lib/vector_path.h"
#include "tests/support/filter_reference.h"
#include "tests/support/machine_fixture.h"

namespace {

using vgakit::filter_core::Path;
using vgakit::filter_core::path_name;
using Bytes = std::vector<uint8_t>;

// Pictures that reach the largest and smallest sums as well as random ones.
Bytes Pattern(size_t n, int kind, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: b[i] = uint8_t(gen()); break;
      case 1: b[i] = (gen() & 1) ? 255 : 0; break;  // every neighbourhood of 0 and 255
      case 2: b[i] = uint8_t(255 - (gen() & 3)); break;  // near the top everywhere
    }
  }
  return b;
}

class FilterPaths : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (!vgakit::filter_core::path_runs(GetParam()))
      GTEST_SKIP() << "this host does not run the " << path_name(GetParam()) << " path";
    previous_ = vgakit::filter_core::set_path(GetParam());
  }
  void TearDown() override { vgakit::filter_core::set_path(previous_); }

  // apply on `path`, from `src` put at `from` into `to` (both in the programs' memory); the
  // bytes read back through `to`.
  static Bytes Run(Path path, far_ptr<uint8_t> from, far_ptr<uint8_t> to, uint16_t w,
                   uint16_t h, uint16_t bpp, const Bytes& src, uint16_t filt) {
    Put(from, src);
    const Path before = vgakit::filter_core::set_path(path);
    vgakit::filter_core::apply(from, to, w, h, bpp, filt);
    vgakit::filter_core::set_path(before);
    return Get(to, src.size());
  }
  // The results of the tested path and of the plain one.
  std::pair<Bytes, Bytes> Both(far_ptr<uint8_t> from, far_ptr<uint8_t> to, uint16_t w,
                               uint16_t h, uint16_t bpp, const Bytes& src, uint16_t filt) {
    Bytes fast = Run(GetParam(), from, to, w, h, bpp, src, filt);
    return {fast, Run(Path::plain, from, to, w, h, bpp, src, filt)};
  }
  static void Put(far_ptr<uint8_t> at, const Bytes& b) {
    for (size_t i = 0; i < b.size(); ++i) at[uint16_t(i)] = b[i];
  }
  static Bytes Get(far_ptr<uint8_t> at, size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = at[uint16_t(i)];
    return b;
  }

  testing_support::MachineFixture fixture_;
  Path previous_ = Path::plain;
};

TEST_P(FilterPaths, EveryKernelEqualsThePlainLoop) {
  const struct {
    uint16_t w, h, bpp;
  } sizes[] = {{320, 200, 1}, {160, 120, 3}, {3, 3, 1}, {3, 3, 3}, {4, 5, 1}, {5, 4, 3},
               {17, 9, 1}, {33, 7, 3}, {67, 6, 1}, {65, 5, 3}, {131, 4, 1}, {317, 11, 3},
               // rows of a 512-byte strip and a few bytes more: the last strip moved back
               {522, 3, 1}, {175, 3, 3}};
  far_ptr<uint8_t> a = farmalloc(65535), b = farmalloc(65535);
  ASSERT_TRUE(a && b);
  for (auto s : sizes) {
    const size_t n = size_t(s.w) * s.h * s.bpp;
    for (int kind = 0; kind < 3; ++kind) {
      const Bytes src = Pattern(n, kind, s.w * 31u + s.h + kind);
      for (int kernel = 0; kernel < kKernelCount; ++kernel) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " x " << s.bpp << ", pattern "
                                        << kind << ", kernel " << kernel);
        auto [fast, plain] = Both(a, b, s.w, s.h, s.bpp, src, uint16_t(10 * kernel));
        ASSERT_EQ(fast, plain);
      }
    }
  }
  // Every width from 3 to 200 bytes on a few kernels of each kind: rows too short for a
  // 64-byte block, exactly one, and every overlap of the last block with the one before.
  // The loops that run on from one row into the next (their blocks then cover the rows'
  // first and last pixels too) see, with three rows, every length of that run from one
  // block to three and so each number of blocks before the last; with four, runs across a
  // row's end.
  for (uint16_t bpp : {1, 3}) {
    for (uint16_t h : {3, 4}) {
      for (uint16_t w = 3; w * bpp <= 200; ++w) {
        const Bytes src = Pattern(size_t(w) * h * bpp, 0, w + bpp + h);
        for (int kernel : {0, 3, 8, 9, 10, 14, 23, 35}) {
          SCOPED_TRACE(testing::Message() << w << " x " << h << " x " << bpp << ", kernel "
                                          << kernel);
          auto [fast, plain] = Both(a, b, w, h, bpp, src, uint16_t(10 * kernel));
          ASSERT_EQ(fast, plain);
        }
      }
    }
  }
}

// The plain loop itself against the reference, so that the comparison above holds the
// paths to the filters' own rule.
TEST_P(FilterPaths, PlainLoopEqualsTheReference) {
  far_ptr<uint8_t> a = farmalloc(65535), b = farmalloc(65535);
  ASSERT_TRUE(a && b);
  const Bytes src = Pattern(size_t(29) * 7 * 3, 0, 5);
  for (int kernel = 0; kernel < kKernelCount; ++kernel) {
    SCOPED_TRACE(testing::Message() << "kernel " << kernel);
    auto [fast, plain] = Both(a, b, 29, 7, 3, src, uint16_t(10 * kernel));
    EXPECT_EQ(plain, filter_reference::FilterRGB(src, 29, 7, 10 * kernel));
    EXPECT_EQ(fast, plain);
  }
}

// A source and a destination whose 16-bit offsets wrap inside their segments, and blocks
// that share bytes: the result is that of filtering a copy, on every path.
TEST_P(FilterPaths, WrappedAndOverlappingBlocks) {
  far_ptr<uint8_t> a = farmalloc(65535), b = farmalloc(65535);
  ASSERT_TRUE(a && b);
  const struct {
    const char* what;
    far_ptr<uint8_t> from, to;
  } cases[] = {
      {"source wraps", far_ptr<uint8_t>(a.seg, 0xE000), far_ptr<uint8_t>(b.seg, 0)},
      {"destination wraps", far_ptr<uint8_t>(a.seg, 0), far_ptr<uint8_t>(b.seg, 0xC001)},
      {"destination 5 bytes on", far_ptr<uint8_t>(a.seg, 0x100), far_ptr<uint8_t>(a.seg, 0x105)},
      {"destination 700 bytes back", far_ptr<uint8_t>(a.seg, 0x1000),
       far_ptr<uint8_t>(a.seg, 0x1000 - 700)},
      {"the same block", far_ptr<uint8_t>(a.seg, 0x40), far_ptr<uint8_t>(a.seg, 0x40)},
      // Window A is a view of video memory, not the bytes of the address space around it.
      {"source across the start of window A", far_ptr<uint8_t>(0x9F00, 0),
       far_ptr<uint8_t>(b.seg, 0)},
      {"destination across the end of window A", far_ptr<uint8_t>(a.seg, 0),
       far_ptr<uint8_t>(0xAF00, 0x0800)},
  };
  fixture_.machine().vga().set_window_position(0x30000);
  for (const auto& c : cases) {
    for (uint16_t bpp : {1, 3}) {
      const uint16_t w = bpp == 1 ? 161 : 53, h = 119;
      const Bytes src = Pattern(size_t(w) * h * bpp, 0, bpp);
      for (int kernel : {0, 4, 5, 11, 17, 34}) {
        SCOPED_TRACE(testing::Message() << c.what << ", bpp " << bpp << ", kernel " << kernel);
        const Bytes expected = bpp == 1 ? filter_reference::Filter(src, w, h, kernel)
                                        : filter_reference::FilterRGB(src, w, h, 10 * kernel);
        auto [fast, plain] = Both(c.from, c.to, w, h, bpp, src, uint16_t(10 * kernel));
        EXPECT_EQ(plain, expected);
        ASSERT_EQ(fast, plain);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, FilterPaths,
                         ::testing::Values(Path::portable, Path::avx2, Path::avx512),
                         [](const auto& info) { return std::string(path_name(info.param)); });

}  // namespace

namespace {

// The path chosen for hosts of each kind, with and without VGAKIT_FILTER_PATH.
TEST(VectorPathChoice, ForEachKindOfHost) {
  using vgakit::vector_path::choose_path;
  using vgakit::vector_path::Features;
  const std::string portable = path_name(Path::portable);
  struct Case {
    Features host;  // avx2, avx512bw, splits 32-byte operations
    const char* asked;
    Path chosen;
  } cases[] = {
      {{false, false, false}, nullptr, Path::portable},
      {{true, false, false}, nullptr, Path::avx2},
      {{true, false, true}, nullptr, Path::portable},  // 16 bytes beat two halves of 32
      {{true, true, false}, nullptr, Path::avx512},
      {{true, true, true}, nullptr, Path::avx512},
      {{true, true, false}, "plain", Path::plain},
      {{true, true, false}, portable.c_str(), Path::portable},
      {{true, true, false}, "avx2", Path::avx2},
      {{true, false, true}, "avx2", Path::avx2},        // asked for, so taken
      {{true, false, false}, "avx512", Path::avx2},     // not one the host runs
      {{false, false, false}, "avx2", Path::portable},
      {{true, true, false}, "fastest", Path::avx512},   // not a path's name
      {{true, true, false}, "", Path::avx512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked ? c.asked : "(not set)") + " on avx2 " +
                 std::to_string(c.host.avx2) + " avx512bw " + std::to_string(c.host.avx512bw) +
                 " split " + std::to_string(c.host.splits_256));
    EXPECT_EQ(choose_path(c.host, c.asked), c.chosen);
  }
}

}  // namespace
