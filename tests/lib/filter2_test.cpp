// The true-colour filters against the plain 256-colour reference applied to each channel
// alone, and against results worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "lib/filter2.h"
#include "lib/filter3.h"
#include "tests/support/filter_reference.h"
#include "tests/support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(gen());
  return b;
}

class TrueColourFilter : public ::testing::Test {
 protected:
  // A picture on the programs' heap holding `bytes`.
  Picture Make(uint16_t w, uint16_t h, const Bytes& bytes) {
    Picture p{w, h, farmalloc(uint32_t(w) * h * 3), far_ptr<uint8_t>(0x1234, 0x5678)};
    EXPECT_TRUE(p.picture);
    Put(p.picture, bytes);
    return p;
  }
  static void Put(far_ptr<uint8_t> at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) at[uint16_t(i)] = bytes[i];
  }
  static Bytes Get(const Picture& p) {
    Bytes b(size_t(p.x) * p.y * 3);
    for (size_t i = 0; i < b.size(); ++i) b[i] = p.picture[uint16_t(i)];
    return b;
  }
  // filter2 and filter3 on the same source; both results.
  std::pair<Bytes, Bytes> Both(uint16_t w, uint16_t h, const Bytes& src, uint16_t filt) {
    Picture s = Make(w, h, src);
    Picture d2{};
    EXPECT_EQ(vgakit::filter2::Filter(s, d2, filt), 0);
    EXPECT_EQ(d2.x, w);
    EXPECT_EQ(d2.y, h);
    Picture d3 = Make(w, h, Bytes(src.size(), 0xA5));
    vgakit::filter3::Filter(s, d3, filt);
    std::pair<Bytes, Bytes> result{Get(d2), Get(d3)};
    farfree(s.picture), farfree(d2.picture), farfree(d3.picture);
    return result;
  }
  testing_support::MachineFixture f;
};

TEST_F(TrueColourFilter, BothVariantsEqualTheReferenceForEveryKernel) {
  struct Size {
    uint16_t w, h;
  } sizes[] = {{160, 120}, {17, 9}, {3, 3}, {4, 11}};
  for (const Size& sz : sizes) {
    for (uint16_t filt = 0; filt <= 370; filt += 10) {
      SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " Filt " << filt);
      Bytes src = RandomBytes(size_t(sz.w) * sz.h * 3, filt * 1000u + sz.w);
      auto [r2, r3] = Both(sz.w, sz.h, src, filt);
      Bytes want = filter_reference::FilterRGB(src, sz.w, sz.h, filt);
      EXPECT_EQ(r2, want);
      EXPECT_EQ(r3, want);
    }
  }
}

TEST_F(TrueColourFilter, ChannelsNeverMix) {
  const uint16_t w = 12, h = 10;
  for (int live = 0; live < 3; ++live) {
    Bytes src(size_t(w) * h * 3, 0);
    Bytes noise = RandomBytes(src.size(), 7 + live);
    for (size_t p = 0; p < size_t(w) * h; ++p) src[3 * p + live] = noise[p];
    for (uint16_t filt = 0; filt <= 370; filt += 10) {
      auto [r2, r3] = Both(w, h, src, filt);
      for (size_t i = 0; i < src.size(); ++i) {
        if (int(i % 3) == live) continue;
        ASSERT_EQ(r2[i], 0) << "channel " << i % 3 << " Filt " << filt;
        ASSERT_EQ(r3[i], 0) << "channel " << i % 3 << " Filt " << filt;
      }
    }
  }
}

// Black pictures with one grey or white pixel; the bytes that some neighbours get, by hand.
TEST_F(TrueColourFilter, SinglePixelResultsWorkedByHand) {
  struct Case {
    uint16_t filt;
    uint8_t value;
    int dx, dy;     // the pixel looked at, relative to the lit pixel
    uint8_t want;   // each of its three bytes
  } cases[] = {
      // Kernel 5: the centre is 9 x 255 = 2295, low eight bits 247; neighbours -255 -> 0.
      {50, 255, 0, 0, 247},  {50, 255, -1, -1, 0}, {50, 255, 1, 0, 0}, {50, 255, 0, 1, 0},
      // Kernel 35 (1 0 -1 / 2 0 -2 / 1 0 -1): the lit pixel is the lower-right neighbour
      // (-1) of (-1, -1), the lower-left one (+1) of (+1, -1), the left one (+2) of (+1, 0).
      {350, 100, -1, -1, 0}, {350, 100, 1, -1, 100}, {350, 100, 1, 0, 200},
      {350, 100, -1, 0, 0},  {350, 100, 0, 0, 0},
  };
  const uint16_t w = 9, h = 8;
  const int u = 4, v = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Filt " << c.filt << " at " << c.dx << "," << c.dy);
    Bytes src(size_t(w) * h * 3, 0);
    for (int ch = 0; ch < 3; ++ch) src[3 * (v * w + u) + ch] = c.value;
    auto [r2, r3] = Both(w, h, src, c.filt);
    size_t at = 3 * size_t((v + c.dy) * w + (u + c.dx));
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(r2[at + ch], c.want);
      EXPECT_EQ(r3[at + ch], c.want);
    }
  }
}

TEST_F(TrueColourFilter, Filter3OverwritesEveryByteOfTheDestination) {
  const uint16_t w = 21, h = 13;
  Bytes src = RandomBytes(size_t(w) * h * 3, 99);
  for (uint16_t filt : {0, 50, 230, 370}) {
    Bytes want = filter_reference::FilterRGB(src, w, h, filt);
    // Two different fillings: a byte left unwritten shows in at least one of them.
    for (uint32_t junk_seed : {1u, 2u}) {
      Picture s = Make(w, h, src);
      Picture d = Make(w, h, RandomBytes(src.size(), junk_seed));
      vgakit::filter3::Filter(s, d, filt);
      EXPECT_EQ(Get(d), want) << "Filt " << filt << " junk " << junk_seed;
    }
  }
}

TEST_F(TrueColourFilter, PicturesWithoutInteriorAreCopied) {
  struct Size {
    uint16_t w, h;
  } sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 7}, {7, 2}, {1, 2}};
  for (const Size& sz : sizes) {
    Bytes src = RandomBytes(size_t(sz.w) * sz.h * 3, sz.w * 10u + sz.h);
    for (uint16_t filt = 0; filt <= 370; filt += 10) {
      auto [r2, r3] = Both(sz.w, sz.h, src, filt);
      EXPECT_EQ(r2, src) << sz.w << "x" << sz.h << " Filt " << filt;
      EXPECT_EQ(r3, src) << sz.w << "x" << sz.h << " Filt " << filt;
    }
  }
}

TEST_F(TrueColourFilter, Filter2HandsOverANewBlockAndLeavesTheRestAlone) {
  Picture s = Make(5, 4, RandomBytes(60, 3));
  far_ptr<uint8_t> earlier = farmalloc(16);
  Picture d{77, 88, earlier, far_ptr<uint8_t>(0x4321, 0x10)};
  size_t blocks = f.machine().heap().live_blocks();
  ASSERT_EQ(vgakit::filter2::Filter(s, d, 40), 0);
  EXPECT_EQ(f.machine().heap().live_blocks(), blocks + 1);  // the earlier block stays
  EXPECT_FALSE(d.picture == earlier);
  EXPECT_EQ(d.picture.off, 0);
  EXPECT_EQ(d.x, 5);
  EXPECT_EQ(d.y, 4);
  EXPECT_TRUE(d.palette == far_ptr<uint8_t>(0x4321, 0x10));
}

TEST(TrueColourFilterHeap, Filter2ReportsAnExhaustedHeap) {
  auto o = testing_support::headless_options();
  o.heap_bytes = 160 * 120 * 3 + 16;  // room for the source only
  testing_support::MachineFixture f(o);
  Picture s{160, 120, farmalloc(160 * 120 * 3), nullptr};
  ASSERT_TRUE(s.picture);
  Picture d{3, 4, far_ptr<uint8_t>(0x3000, 0), far_ptr<uint8_t>(0x3100, 0)};
  EXPECT_EQ(vgakit::filter2::Filter(s, d, 0), 1);
  EXPECT_TRUE(d.picture == nullptr);
  EXPECT_EQ(d.x, 3);
  EXPECT_EQ(d.y, 4);
  EXPECT_TRUE(d.palette == far_ptr<uint8_t>(0x3100, 0));
  EXPECT_EQ(f.machine().heap().live_blocks(), 1u);
}

// A Filt between or beyond the kernels selects the kernel it falls in, the last one beyond
// 370, as in the 256-colour filters.
TEST_F(TrueColourFilter, OtherKernelOffsetsSelectTheKernelTheyFallIn) {
  struct Case {
    uint16_t filt, kernel_filt;
  } cases[] = {{5, 0}, {19, 10}, {369, 360}, {375, 370}, {380, 370}, {0xFFFF, 370}};
  const uint16_t w = 9, h = 7;
  Bytes src = RandomBytes(size_t(w) * h * 3, 21);
  for (const Case& c : cases) {
    auto [r2, r3] = Both(w, h, src, c.filt);
    Bytes want = filter_reference::FilterRGB(src, w, h, c.kernel_filt);
    EXPECT_EQ(r2, want) << "Filt " << c.filt;
    EXPECT_EQ(r3, want) << "Filt " << c.filt;
  }
}

// Pictures the callers never pass: filter3 writes nothing at all, filter2 allocates
// nothing and only nulls Dest.picture, as for an exhausted heap.
TEST_F(TrueColourFilter, RefusesMismatchedSizesSharedBlocksAndOversizedPictures) {
  struct Case {
    uint16_t sw, sh, dw, dh;
    bool same_block;
  } cases[] = {
      {6, 5, 5, 5, false}, {6, 5, 6, 6, false}, {6, 5, 6, 5, true},
      {151, 145, 151, 145, false},  // 65685 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh);
    Picture s{c.sw, c.sh, farmalloc(uint32_t(c.sw) * c.sh * 3), nullptr};
    Picture d{c.dw, c.dh, s.picture, nullptr};
    if (!c.same_block) d.picture = farmalloc(uint32_t(c.dw) * c.dh * 3);
    ASSERT_TRUE(s.picture && d.picture);
    // At most the 65536 bytes that 16-bit offsets reach.
    Put(s.picture, RandomBytes(std::min<uint32_t>(uint32_t(c.sw) * c.sh * 3, 0x10000), 5));
    Bytes before = RandomBytes(std::min<uint32_t>(uint32_t(c.dw) * c.dh * 3, 0x10000), 6);
    Put(d.picture, before);
    vgakit::filter3::Filter(s, d, 50);
    EXPECT_EQ(d.x, c.dw);
    EXPECT_EQ(d.y, c.dh);
    Bytes after(before.size());
    for (size_t i = 0; i < after.size(); ++i) after[i] = d.picture[uint16_t(i)];
    EXPECT_EQ(after, before);
    if (c.sw * 3 * c.sh <= 0xFFFF) continue;  // filter2 sizes and allocates Dest itself
    size_t blocks = f.machine().heap().live_blocks();
    EXPECT_EQ(vgakit::filter2::Filter(s, d, 50), 1);
    EXPECT_TRUE(d.picture == nullptr);
    EXPECT_EQ(d.x, c.dw);
    EXPECT_EQ(d.y, c.dh);
    EXPECT_EQ(f.machine().heap().live_blocks(), blocks);
  }
}

// Blocks whose 16-bit offsets wrap inside their segment, and filter2 with Source being Dest:
// the result is the filter of the source bytes as the far pointers address them.
TEST_F(TrueColourFilter, WrappedBlocksAndFilter2OnOneRecord) {
  const uint16_t w = 40, h = 30;  // 3600 bytes
  Bytes src = RandomBytes(size_t(w) * h * 3, 11);
  const uint16_t filt = 130;
  Bytes want = filter_reference::FilterRGB(src, w, h, filt);

  far_ptr<uint8_t> seg_a = farmalloc(0x10000), seg_b = farmalloc(0x10000);
  ASSERT_TRUE(seg_a && seg_b);
  Picture s{w, h, far_ptr<uint8_t>(seg_a.seg, 0xF800), nullptr};  // wraps after 2048 bytes
  Put(s.picture, src);
  for (uint32_t i = 0; i < 0x10000; ++i) seg_b[uint16_t(i)] = 0x5A;
  Picture d{w, h, far_ptr<uint8_t>(seg_b.seg, 0xFF00), nullptr};
  vgakit::filter3::Filter(s, d, filt);
  EXPECT_EQ(Get(d), want);
  // Outside the block, from its end (offset 3600 - 256) round to its start, nothing changed.
  for (uint16_t i = uint16_t(w * h * 3 - 0x100); i < 0xFF00; ++i) ASSERT_EQ(seg_b[i], 0x5A) << i;

  Picture d2{};
  ASSERT_EQ(vgakit::filter2::Filter(s, d2, filt), 0);
  EXPECT_EQ(Get(d2), want);

  Picture again = Make(w, h, src);
  far_ptr<uint8_t> old = again.picture;
  ASSERT_EQ(vgakit::filter2::Filter(again, again, filt), 0);
  EXPECT_FALSE(again.picture == old);
  EXPECT_EQ(Get(again), want);
}

}  // namespace
