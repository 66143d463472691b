// Both 256-colour filters against a plain reference and against results worked out by hand
// from the kernels' weights.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lib/filter.h"
#include "lib/filtern2.h"
#include "tests/support/filter_reference.h"
#include "tests/support/kernel_table.h"
#include "tests/support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Reference(const Bytes& src, int w, int h, int kernel) {
  return filter_reference::Filter(src, w, h, kernel);
}

// A positive value stores its low eight bits, anything else 0.
uint8_t Stored(int q) { return q > 0 ? uint8_t(q % 256) : 0; }

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(gen());
  return b;
}

class FilterTest : public ::testing::Test {
 protected:
  explicit FilterTest(const host::MachineOptions& o = testing_support::headless_options())
      : fixture_(o) {}

  // A picture whose block comes from the heap, holding `bytes`.
  Picture Make(uint16_t w, uint16_t h, const Bytes& bytes) {
    Picture p{w, h, far_ptr<uint8_t>(farmalloc(bytes.size())), nullptr};
    EXPECT_TRUE(p.picture) << "test picture not allocated";
    Put(p, bytes);
    return p;
  }
  static void Put(const Picture& p, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) p.picture[uint16_t(i)] = bytes[i];
  }
  static Bytes Get(const Picture& p) {
    Bytes b(size_t(p.x) * p.y);
    for (size_t i = 0; i < b.size(); ++i) b[i] = p.picture[uint16_t(i)];
    return b;
  }
  // The result of the allocating filter (empty when it failed).
  Bytes ByFilter(const Picture& src, uint16_t filt) {
    Picture dest{};
    if (vgakit::filter::Filter(src, dest, filt) != 0) return {};
    Bytes b = Get(dest);
    farfree(dest.picture);
    return b;
  }
  // The result of the caller-prepared filter (empty when it refused).
  Bytes ByFiltern2(const Picture& src, uint16_t filt) {
    Picture dest = Make(src.x, src.y, Bytes(size_t(src.x) * src.y, 0xA5));
    Bytes b;
    if (vgakit::filtern2::Filter(src, dest, filt) == 0) b = Get(dest);
    farfree(dest.picture);
    return b;
  }

  testing_support::MachineFixture fixture_;
};

// A uniform picture of value v: the interior is the coefficient sum times v over the
// divisor. Kernels 0..8 and 26..33 sum to their divisor, 23 sums to 2, the rest to 0.
TEST_F(FilterTest, UniformPictureEveryKernel) {
  const uint16_t w = 5, h = 4;
  for (int kernel = 0; kernel < kKernelCount; ++kernel) {
    for (int v : {0, 1, 37, 128, 200, 255}) {
      int interior;
      if (kernel <= 8 || (kernel >= 26 && kernel <= 33)) interior = v;
      else if (kernel == 23) interior = Stored(2 * v);
      else interior = 0;
      Bytes expected(w * h, uint8_t(v));
      for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) expected[y * w + x] = uint8_t(interior);
      Picture src = Make(w, h, Bytes(w * h, uint8_t(v)));
      SCOPED_TRACE(testing::Message() << "kernel " << kernel << " v " << v);
      EXPECT_EQ(ByFilter(src, uint16_t(10 * kernel)), expected);
      EXPECT_EQ(ByFiltern2(src, uint16_t(10 * kernel)), expected);
      farfree(src.picture);
    }
  }
}

// The library's table, value by value, against the kernels as typed out for the tests.
TEST(KernelTable, HoldsTheKernelsAsTyped) {
  for (int kernel = 0; kernel < kernel_table::kKernels; ++kernel)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(Filters[10 * kernel + i], kernel_table::kKernel[kernel][i])
          << "kernel " << kernel << " element " << i;
}

// One pixel of 255 at (3, 3) of a 7 x 7 picture of 0: coefficient 3r + s lands on the
// pixel at (3 + 1 - s, 3 + 1 - r) as coefficient x 255 / divisor; every other pixel is 0.
TEST_F(FilterTest, SingleBrightPixelEveryKernel) {
  const uint16_t n = 7;
  Bytes bytes(n * n, 0);
  bytes[3 * n + 3] = 255;
  Picture src = Make(n, n, bytes);
  for (int kernel = 0; kernel < kKernelCount; ++kernel) {
    const int8_t* k = kernel_table::kKernel[kernel];
    Bytes expected(n * n, 0);
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s)
        expected[(4 - r) * n + (4 - s)] = Stored(k[3 * r + s] * 255 / k[9]);
    SCOPED_TRACE(testing::Message() << "kernel " << kernel);
    EXPECT_EQ(ByFilter(src, uint16_t(10 * kernel)), expected);
    EXPECT_EQ(ByFiltern2(src, uint16_t(10 * kernel)), expected);
  }
}

// The one interior pixel of a 3 x 3 picture, worked out by hand.
TEST_F(FilterTest, HandWorkedNeighbourhoods) {
  struct Case {
    uint16_t filt;
    Bytes nine;
    uint8_t centre;
    const char* why;
  };
  const Case cases[] = {
      {0, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 0, "8 / 9 truncates to 0"},
      {0, {255, 255, 255, 255, 255, 255, 255, 255, 255}, 255, "2295 / 9 = 255"},
      {10, {0, 0, 0, 0, 9, 0, 0, 0, 0}, 1, "18 / 10 truncates to 1"},
      {20, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 85, "1020 / 12"},
      {20, {255, 255, 255, 255, 0, 255, 255, 255, 255}, 170, "2040 / 12"},
      {30, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 153, "3060 / 20"},
      {40, {3, 3, 3, 3, 7, 3, 3, 3, 3}, 4, "(12 + 24 + 28) / 16"},
      {50, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 247, "2295 stores 2295 - 2048"},
      {50, {255, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "-255 stores 0"},
      {70, {255, 0, 255, 0, 255, 0, 255, 0, 255}, 247, "4 x 255 + 5 x 255 = 2295"},
      {80, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 62, "5100 / 16 = 318 stores 62"},
      {80, {0, 0, 0, 0, 13, 0, 0, 0, 0}, 16, "260 / 16 truncates to 16"},
      {80, {0, 255, 0, 0, 12, 0, 0, 0, 0}, 0, "(240 - 255) / 16 is 0"},
      {90, {0, 100, 0, 0, 50, 0, 0, 0, 0}, 0, "50 - 100 stores 0"},
      {90, {0, 50, 0, 0, 100, 0, 0, 0, 0}, 50, "100 - 50"},
      {130, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 248, "2040 stores 248"},
      {230, {200, 200, 200, 200, 200, 200, 200, 200, 200}, 144, "400 stores 144"},
      {340, {255, 255, 255, 0, 0, 0, 0, 0, 0}, 252, "1020 stores 252"},
      {340, {0, 0, 0, 0, 0, 0, 255, 255, 255}, 0, "-1020 stores 0"},
      {350, {10, 0, 0, 20, 0, 0, 10, 0, 0}, 60, "10 + 2 x 20 + 10 from the left column"},
      {360, {0, 0, 0, 0, 0, 0, 255, 255, 255}, 253, "765 stores 253"},
      {370, {255, 0, 0, 255, 0, 0, 255, 0, 0}, 253, "765 stores 253"},
  };
  for (const Case& c : cases) {
    Picture src = Make(3, 3, c.nine);
    Bytes expected = c.nine;
    expected[4] = c.centre;
    SCOPED_TRACE(testing::Message() << "Filt " << c.filt << ": " << c.why);
    EXPECT_EQ(ByFilter(src, c.filt), expected);
    EXPECT_EQ(ByFiltern2(src, c.filt), expected);
    farfree(src.picture);
  }
}

// Kernel 2 on a 320 x 200 picture whose frame differs from its inside: the frame stays.
TEST_F(FilterTest, BorderCopied) {
  const uint16_t w = 320, h = 200;
  Bytes bytes(w * h, 50);
  for (int x = 0; x < w; ++x) bytes[x] = uint8_t(x), bytes[(h - 1) * w + x] = uint8_t(255 - x);
  for (int y = 0; y < h; ++y) bytes[y * w] = uint8_t(3 * y), bytes[y * w + w - 1] = uint8_t(7 * y);
  Picture src = Make(w, h, bytes);
  for (const Bytes& out : {ByFilter(src, 20), ByFiltern2(src, 20)}) {
    ASSERT_EQ(out.size(), bytes.size());
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(out[x], bytes[x]) << "top row, column " << x;
      EXPECT_EQ(out[(h - 1) * w + x], bytes[(h - 1) * w + x]) << "bottom row, column " << x;
    }
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(out[y * w], bytes[y * w]) << "left column, row " << y;
      EXPECT_EQ(out[y * w + w - 1], bytes[y * w + w - 1]) << "right column, row " << y;
    }
    EXPECT_EQ(out[100 * w + 100], 50) << "an inside pixel far from the frame";
  }
}

// One or two pixels wide or high: border pixels only, so an exact copy.
TEST_F(FilterTest, ThinPicturesAreCopied) {
  const struct {
    uint16_t w, h;
  } sizes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 9}, {9, 1}, {2, 9}, {9, 2}, {320, 2}, {2, 200}};
  for (auto s : sizes) {
    Bytes bytes = Random(size_t(s.w) * s.h, s.w * 1000u + s.h);
    Picture src = Make(s.w, s.h, bytes);
    for (uint16_t filt : {0, 50, 130, 230, 340}) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", Filt " << filt);
      EXPECT_EQ(ByFilter(src, filt), bytes);
      EXPECT_EQ(ByFiltern2(src, filt), bytes);
    }
    farfree(src.picture);
  }
}

// A picture with no pixels: both filters succeed and write nothing.
TEST_F(FilterTest, EmptyPictures) {
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{0, 0}, {0, 5}, {5, 0}}) {
    Picture src = Make(w, h, Bytes(1, 9));
    Picture dest{};
    EXPECT_EQ(vgakit::filter::Filter(src, dest, 20), 0);
    EXPECT_TRUE(dest.picture);
    EXPECT_EQ(dest.x, w);
    EXPECT_EQ(dest.y, h);
    Picture prepared = Make(w, h, Bytes(1, 7));
    EXPECT_EQ(vgakit::filtern2::Filter(src, prepared, 20), 0);
    EXPECT_EQ(prepared.picture[0], 7);
  }
}

// Random pictures: both variants give the reference's bytes for every kernel.
TEST_F(FilterTest, BothVariantsMatchReference) {
  const struct {
    uint16_t w, h;
  } sizes[] = {{3, 3}, {4, 3}, {3, 4}, {17, 9}, {320, 200}, {255, 257}, {65535, 1}, {1, 65535}};
  for (auto s : sizes) {
    Bytes bytes = Random(size_t(s.w) * s.h, s.w + 7u * s.h);
    Picture src = Make(s.w, s.h, bytes);
    for (int kernel = 0; kernel < kKernelCount; ++kernel) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", kernel " << kernel);
      Bytes expected = Reference(bytes, s.w, s.h, kernel);
      EXPECT_EQ(ByFilter(src, uint16_t(10 * kernel)), expected);
      EXPECT_EQ(ByFiltern2(src, uint16_t(10 * kernel)), expected);
    }
    farfree(src.picture);
  }
}

// Blocks whose 16-bit offsets wrap inside their segment are read and written as such.
TEST_F(FilterTest, OffsetsWrapInsideTheSegment) {
  const uint16_t w = 160, h = 120;  // 19200 bytes
  Bytes bytes = Random(w * h, 42);
  far_ptr<uint8_t> a = farmalloc(65535), b = farmalloc(65535);
  ASSERT_TRUE(a && b);
  for (uint32_t off = 0; off < 65535; ++off) b[uint16_t(off)] = 0xEE;
  Picture src{w, h, far_ptr<uint8_t>(a.seg, 0xE000), nullptr};  // wraps after 8192 bytes
  Put(src, bytes);
  Picture dest{w, h, far_ptr<uint8_t>(b.seg, 0xC000), nullptr};  // wraps after 16384 bytes
  for (int kernel : {2, 5, 34, 35}) {
    SCOPED_TRACE(testing::Message() << "kernel " << kernel);
    Bytes expected = Reference(bytes, w, h, kernel);
    EXPECT_EQ(ByFilter(src, uint16_t(10 * kernel)), expected);
    ASSERT_EQ(vgakit::filtern2::Filter(src, dest, uint16_t(10 * kernel)), 0);
    EXPECT_EQ(Get(dest), expected);
  }
  // Nothing between the wrapped end of the destination and its start was written.
  for (uint32_t off = 0xC000 + w * h - 0x10000; off < 0xC000; ++off)
    ASSERT_EQ(b[uint16_t(off)], 0xEE) << "offset " << off;
}

// A Filt that is not a multiple of 10 from 0 to 370 selects the kernel it falls in, and
// the last kernel beyond 370: no offset reads outside the table.
TEST_F(FilterTest, FiltOutsideTheKernelsIsClamped) {
  const struct {
    uint16_t filt;
    int kernel;
  } cases[] = {{1, 0}, {9, 0}, {15, 1}, {345, 34}, {369, 36}, {371, 37}, {379, 37}, {380, 37}, {65535, 37}};
  Bytes bytes = Random(11 * 13, 7);
  Picture src = Make(11, 13, bytes);
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "Filt " << c.filt);
    Bytes expected = Reference(bytes, 11, 13, c.kernel);
    EXPECT_EQ(ByFilter(src, c.filt), expected);
    EXPECT_EQ(ByFiltern2(src, c.filt), expected);
  }
}

// The allocating filter's record: a new block, Source's size, the palette untouched.
TEST_F(FilterTest, AllocatingFilterSetsDestRecord) {
  Bytes bytes = Random(6 * 5, 3);
  Picture src = Make(6, 5, bytes);
  const far_ptr<uint8_t> palette(0x2345, 6);
  Picture dest{3, 4, far_ptr<uint8_t>(0x1234, 0), palette};
  size_t blocks = fixture_.machine().heap().live_blocks();
  ASSERT_EQ(vgakit::filter::Filter(src, dest, 50), 0);
  EXPECT_EQ(dest.x, 6);
  EXPECT_EQ(dest.y, 5);
  EXPECT_TRUE(dest.picture);
  EXPECT_FALSE(dest.picture == src.picture);
  EXPECT_FALSE(dest.picture == far_ptr<uint8_t>(0x1234, 0));
  EXPECT_TRUE(dest.palette == palette);
  EXPECT_EQ(fixture_.machine().heap().live_blocks(), blocks + 1);
  EXPECT_EQ(Get(dest), Reference(bytes, 6, 5, 5));
  EXPECT_EQ(Get(src), bytes) << "the source is only read";
}

// The allocating filter may write into the record it reads: it reads the old block.
TEST_F(FilterTest, AllocatingFilterIntoItsOwnSource) {
  Bytes bytes = Random(20 * 10, 5);
  Picture p = Make(20, 10, bytes);
  const far_ptr<uint8_t> old = p.picture;
  ASSERT_EQ(vgakit::filter::Filter(p, p, 20), 0);
  EXPECT_FALSE(p.picture == old);
  EXPECT_EQ(Get(p), Reference(bytes, 20, 10, 2));
}

// More than 65535 pixels cannot be one block: the allocating filter fails as for an
// exhausted heap.
TEST_F(FilterTest, AllocatingFilterRefusesTooManyPixels) {
  Picture src{256, 256, far_ptr<uint8_t>(farmalloc(16)), nullptr};
  Picture dest{7, 9, far_ptr<uint8_t>(0x1234, 0), far_ptr<uint8_t>(0x2345, 6)};
  size_t blocks = fixture_.machine().heap().live_blocks();
  EXPECT_EQ(vgakit::filter::Filter(src, dest, 20), 1);
  EXPECT_FALSE(dest.picture);
  EXPECT_EQ(dest.x, 7);
  EXPECT_EQ(dest.y, 9);
  EXPECT_EQ(fixture_.machine().heap().live_blocks(), blocks);
}

host::MachineOptions SmallHeap() {
  host::MachineOptions o = testing_support::headless_options();
  o.heap_bytes = 160;  // room for the 112-byte source, not for its copy
  return o;
}

class FilterSmallHeapTest : public FilterTest {
 protected:
  FilterSmallHeapTest() : FilterTest(SmallHeap()) {}
};

TEST_F(FilterSmallHeapTest, ExhaustedHeap) {
  Picture src = Make(10, 10, Random(100, 1));
  const far_ptr<uint8_t> palette(0x2345, 6);
  Picture dest{7, 9, far_ptr<uint8_t>(0x1234, 0), palette};
  EXPECT_EQ(vgakit::filter::Filter(src, dest, 20), 1);
  EXPECT_FALSE(dest.picture);
  EXPECT_EQ(dest.x, 7);
  EXPECT_EQ(dest.y, 9);
  EXPECT_TRUE(dest.palette == palette);
  EXPECT_EQ(fixture_.machine().heap().live_blocks(), 1u);
}

// The caller-prepared filter writes only pixel bytes, allocates nothing, and refuses a
// destination it cannot fill exactly.
TEST_F(FilterTest, PreparedFilterTouchesOnlyPixels) {
  Bytes bytes = Random(8 * 6, 9);
  Picture src = Make(8, 6, bytes);
  const far_ptr<uint8_t> palette(0x2345, 6);
  Picture dest = Make(8, 6, Bytes(48, 0));
  dest.palette = palette;
  const Picture before = dest;
  size_t blocks = fixture_.machine().heap().live_blocks();
  EXPECT_EQ(vgakit::filtern2::Filter(src, dest, 130), 0);
  EXPECT_EQ(dest.x, before.x);
  EXPECT_EQ(dest.y, before.y);
  EXPECT_TRUE(dest.picture == before.picture);
  EXPECT_TRUE(dest.palette == palette);
  EXPECT_EQ(fixture_.machine().heap().live_blocks(), blocks);
  EXPECT_EQ(Get(dest), Reference(bytes, 8, 6, 13));
}

TEST_F(FilterTest, PreparedFilterRefusesMismatchedDest) {
  Bytes bytes = Random(8 * 6, 11);
  Picture src = Make(8, 6, bytes);
  const far_ptr<uint8_t> block = farmalloc(65535);
  ASSERT_TRUE(block);
  const struct {
    const char* what;
    Picture dest;
  } cases[] = {
      {"narrower", {7, 6, block, nullptr}},
      {"wider", {9, 6, block, nullptr}},
      {"shorter", {8, 5, block, nullptr}},
      {"same count, other shape", {6, 8, block, nullptr}},
      {"no block", {8, 6, nullptr, nullptr}},
      {"the source's block", {8, 6, src.picture, nullptr}},
      {"a block overlapping the source's", {8, 6, src.picture + 10, nullptr}},
      {"a block the source's overlaps", {8, 6, far_ptr<uint8_t>(src.picture.seg, 0xFFF0), nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint16_t i = 0; i < 100; ++i) block[i] = 0xEE;
    Picture dest = c.dest;
    EXPECT_EQ(vgakit::filtern2::Filter(src, dest, 20), 1);
    EXPECT_EQ(dest.x, c.dest.x);
    EXPECT_EQ(dest.y, c.dest.y);
    EXPECT_TRUE(dest.picture == c.dest.picture);
    for (uint16_t i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0xEE) << "byte " << i;
    EXPECT_EQ(Get(src), bytes);
  }
  // Equal sizes of more than 65535 pixels are refused too.
  Picture big_src{256, 256, block, nullptr};
  Picture big_dest{256, 256, far_ptr<uint8_t>(farmalloc(16)), nullptr};
  EXPECT_EQ(vgakit::filtern2::Filter(big_src, big_dest, 20), 1);
}

}  // namespace
