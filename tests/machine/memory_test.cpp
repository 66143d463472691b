// Far pointers, the programs' heap, the data segment and the generator.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

using testing_support::MachineFixture;

TEST(FarPointer, OffsetsWrapInsideTheirSegment) {
  MachineFixture f;
  far_ptr<uint8_t> p = MK_FP<uint8_t>(0x3000, 0xFFFE);
  EXPECT_EQ(FP_SEG(p), 0x3000);
  EXPECT_EQ(FP_OFF(p), 0xFFFE);
  p[0] = 1, p[1] = 2, p[2] = 3;  // p[2] is offset 0 of the same segment
  machine::Memory& mem = f.machine().memory();
  EXPECT_EQ(mem.read8(0x3000, 0xFFFE), 1);
  EXPECT_EQ(mem.read8(0x3000, 0xFFFF), 2);
  EXPECT_EQ(mem.read8(0x3000, 0x0000), 3);
  EXPECT_EQ(mem.read8(0x4000, 0x0000), 0);  // not the next 64 KB
  EXPECT_EQ(FP_OFF(p + 2), 0);
  EXPECT_EQ(FP_SEG(p + 2), 0x3000);
  far_ptr<uint16_t> w = MK_FP<uint16_t>(0x3000, 0xFFFE);
  EXPECT_EQ(FP_OFF(w + 1), 0);  // 2 bytes on
  EXPECT_EQ(FP_OFF(p - 0xFFFF), 0xFFFF);
  // Overlapping segment:offset pairs reach the same byte.
  EXPECT_EQ(*MK_FP<uint8_t>(0x3001, 0x0000 + 0xFFFE - 0x10), 1);
  // The highest address a pair can form is inside the address space.
  far_ptr<uint8_t> top = MK_FP<uint8_t>(0xFFFF, 0xFFFF);
  top[0] = 5;
  EXPECT_EQ(top.linear(), 0x10FFEFu);
  EXPECT_EQ(*f.machine().memory().at(0x10FFEF), 5);
}

// The far block copy and fill against the byte-by-byte walk through far pointers: runs inside
// a segment, runs whose destination or source wraps at 64 KB, a whole segment, and nothing.
// The 64 KB after the destination segment must stay untouched: a wrap goes back to offset 0.
TEST(FarPointer, BlockCopyAndFillWrapInsideTheirSegment) {
  MachineFixture f;
  uint8_t* linear = f.machine().memory().at(0);
  constexpr uint16_t kDest = 0x3000, kSrc = 0x5000;
  constexpr uint32_t kDestAt = uint32_t(kDest) << 4, kSrcAt = uint32_t(kSrc) << 4;
  constexpr uint8_t kUntouched = 0xEE, kFill = 0x5A;
  auto source_byte = [](uint32_t i) { return uint8_t(i * 7 + (i >> 8) + 1); };
  struct Case {
    const char* what;
    uint16_t dest_off, src_off;
    uint32_t n;
  } cases[] = {
      {"inside both segments", 0x0100, 0x0200, 300},
      {"the destination wraps", 0xFFF0, 0x0000, 0x30},
      {"the source wraps", 0x0010, 0xFFFF, 2},
      {"both wrap, at different bytes", 0xFFF8, 0xFFE0, 0x40},
      {"a whole segment from its middle", 0x8000, 0x1234, 0x10000},
      {"no bytes", 0xFFFF, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 0x10000; ++i) linear[kSrcAt + i] = source_byte(i);
    for (bool fill : {false, true}) {
      std::memset(linear + kDestAt, kUntouched, 0x20000);
      far_ptr<void> dest = MK_FP(kDest, c.dest_off);
      far_ptr<void> got = fill ? _fmemset(dest, kFill, c.n)
                               : _fmemcpy(dest, MK_FP(kSrc, c.src_off), c.n);
      EXPECT_TRUE(got == dest);
      std::vector<uint8_t> want(0x10000, kUntouched);
      for (uint32_t i = 0; i < c.n; ++i)
        want[uint16_t(c.dest_off + i)] = fill ? kFill : source_byte(uint16_t(c.src_off + i));
      for (uint32_t i = 0; i < 0x10000; ++i)
        ASSERT_EQ(linear[kDestAt + i], want[i]) << (fill ? "fill" : "copy") << ", offset " << i;
      for (uint32_t i = 0x10000; i < 0x20000; ++i)
        ASSERT_EQ(linear[kDestAt + i], kUntouched) << (fill ? "fill" : "copy") << ", past the segment";
    }
  }
}

// Window A is a view of video memory: a copy or fill that runs into it or out of it from the
// bytes around it reaches video memory for its window part and the address space for the rest.
TEST(FarPointer, BlockCopyAndFillAcrossTheEdgesOfWindowA) {
  MachineFixture f;
  f.machine().vga().set_window_position(0x20000);
  const struct {
    const char* what;
    far_ptr<uint8_t> dest, src;
  } cases[] = {
      {"into the window's start", MK_FP<uint8_t>(0x9F00, 0x0F80), MK_FP<uint8_t>(0x3000, 0)},
      {"out of the window's end", MK_FP<uint8_t>(0xAFF0, 0x0080), MK_FP<uint8_t>(0x3000, 0)},
      {"from across the window's start", MK_FP<uint8_t>(0x3000, 0), MK_FP<uint8_t>(0x9FF0, 0x80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool fill : {false, true}) {
      for (uint16_t i = 0; i < 0x200; ++i) c.src[i] = uint8_t(i * 3 + 1), c.dest[i] = 0;
      if (fill) _fmemset(c.dest, 0x5A, 0x200);
      else _fmemcpy(c.dest, c.src, 0x200);
      for (uint16_t i = 0; i < 0x200; ++i)
        ASSERT_EQ(c.dest[i], fill ? 0x5A : uint8_t(i * 3 + 1))
            << (fill ? "fill" : "copy") << ", byte " << i;
    }
  }
  // The second case's window part is video memory at the window position: its first 0x80
  // bytes, up to the window's end.
  const uint8_t* vram = f.machine().vga().video_memory();
  EXPECT_EQ(vram[0x2FF7F], 0);
  EXPECT_EQ(vram[0x2FF80], 0x5A);
  EXPECT_EQ(vram[0x2FFFF], 0x5A);
}

TEST(Heap, BlocksStartAtOffsetZeroAndDoNotOverlap) {
  MachineFixture f;
  std::vector<far_ptr<uint8_t>> blocks;
  for (uint32_t size : {1u, 15u, 16u, 17u, 64000u, 65535u, 3u}) {
    far_ptr<uint8_t> b = farmalloc(size);
    ASSERT_TRUE(b) << size;
    EXPECT_EQ(FP_OFF(b), 0);
    for (uint32_t i = 0; i < size; ++i) b[uint16_t(i)] = uint8_t(blocks.size() + 1);
    blocks.push_back(b);
  }
  const uint32_t sizes[] = {1, 15, 16, 17, 64000, 65535, 3};
  for (size_t k = 0; k < blocks.size(); ++k)
    for (uint32_t i = 0; i < sizes[k]; ++i)
      ASSERT_EQ(blocks[k][uint16_t(i)], k + 1) << "block " << k << " byte " << i;
  for (auto b : blocks) farfree(b);
  EXPECT_EQ(f.machine().heap().in_use(), 0u);
}

TEST(Heap, ExhaustionAndRelease) {
  struct Case {
    uint32_t heap;
    std::vector<uint32_t> sizes;
    std::vector<bool> ok;
  } cases[] = {
      {0, {1}, {false}},
      {0, {0}, {false}},
      {16, {16, 1}, {true, false}},
      {32, {17, 1}, {true, false}},  // blocks are whole 16-byte paragraphs
      {64000, {64000, 1}, {true, false}},
      {64000, {64001}, {false}},
      {128000, {64000, 64000, 16}, {true, true, false}},
      // the default: what conventional memory leaves above the program
      {host::kMaxHeapBytes,
       {64000, 64000, 64000, 64000, 64000, 64000, 64000, 64000, 64000, 12288, 1},
       {true, true, true, true, true, true, true, true, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heap);
    auto o = testing_support::headless_options();
    o.heap_bytes = c.heap;
    MachineFixture f(o);
    for (size_t i = 0; i < c.sizes.size(); ++i)
      EXPECT_EQ(bool(farmalloc(c.sizes[i])), c.ok[i]) << "allocation " << i;
  }
}

TEST(Heap, ReleasedSpaceIsUsedAgain) {
  auto o = testing_support::headless_options();
  o.heap_bytes = 3 * 64000;
  MachineFixture f(o);
  far_ptr<void> a = farmalloc(64000), b = farmalloc(64000), c = farmalloc(64000);
  ASSERT_TRUE(a && b && c);
  EXPECT_FALSE(farmalloc(16));
  farfree(b);
  far_ptr<void> d = farmalloc(64000);
  EXPECT_EQ(FP_SEG(d), FP_SEG(b));  // the hole in the middle
  EXPECT_FALSE(farmalloc(16));
  farfree(nullptr);                      // nothing
  farfree(MK_FP(FP_SEG(a), 16));         // not a block: nothing
  farfree(MK_FP(uint16_t(FP_SEG(a) + 1), 0));
  EXPECT_FALSE(farmalloc(16));
  farfree(a), farfree(c), farfree(d);
  EXPECT_TRUE(farmalloc(3 * 64000));
}

TEST(DataSegment, BlocksTheBiosCanReach) {
  MachineFixture f;
  far_ptr<uint8_t> a = farstatic(256), b = farstatic(512);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(FP_SEG(a), FP_SEG(b));
  EXPECT_GE(FP_OFF(b), FP_OFF(a) + 256);
  EXPECT_EQ(FP_OFF(b) % 16, 0);
  for (uint16_t i = 0; i < 256; ++i) EXPECT_EQ(a[i], 0);
  // Not part of the heap, and it never overlaps a heap block.
  far_ptr<uint8_t> h = farmalloc(16);
  EXPECT_GE(h.linear(), b.linear() + 512);
  // The segment fills up.
  int more = 0;
  while (farstatic(4096)) ++more;
  EXPECT_LE(more, 16);
  EXPECT_FALSE(farstatic(4096));
}

TEST(DataSegment, ASegmentFilledToItsLastByteIsFull) {
  MachineFixture f;
  far_ptr<uint8_t> a = farstatic(0x8000), b = farstatic(0x8000);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(FP_OFF(a), 0);
  EXPECT_EQ(FP_OFF(b), 0x8000);
  a[0] = 7;
  // Nothing is left: a further block would overlap the first one.
  EXPECT_FALSE(farstatic(16));
  EXPECT_FALSE(farstatic(0));
  EXPECT_EQ(a[0], 7);
}

TEST(Generator, SequenceOfTheLinearCongruence) {
  // state = state * 22695477 + 1 (mod 2^32); the result is bits 16..30.
  struct Case {
    uint32_t seed;
    int values[4];
  } cases[] = {
      {0, {0, 346, 130, 10982}},
      {1, {346, 130, 10982, 1090}},
      {12345, {15301, 24996, 10921, 23577}},
  };
  for (const auto& c : cases) {
    dos::srand(c.seed);
    for (int v : c.values) EXPECT_EQ(dos::rand(), v) << "seed " << c.seed;
  }
}

}  // namespace
