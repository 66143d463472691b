// Malformed files: every one must give a result code 0 to 5, write nothing outside the
// blocks the picture holds, leave the heap holding exactly those blocks, and end.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lib/bmp.h"
#include "tests/lib/bmp_fixture.h"
#include "tests/lib/bmp_heap_check.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace bmp_fixture;

class Robust : public ::testing::Test {
 protected:
  // Loads `file` and checks what any load must leave behind; frees the picture's blocks.
  void load(const Bytes& file, const std::string& what) {
    SCOPED_TRACE(what);
    // A fresh file each time: rewriting one in place makes the file system flush it.
    std::remove(path_.c_str());
    ASSERT_TRUE(testing_support::write_file(path_, file));
    paint_heap();
    Picture P{};
    int16_t code = LoadBMP(path_.c_str(), P);
    ASSERT_GE(code, 0);
    ASSERT_LE(code, 5);
    ++codes_[code];
    machine::Heap& heap = f_.machine().heap();
    bool eight_bit = code == 0 && !P.palette.is_null();
    uint32_t pixel_bytes = uint32_t(P.x) * P.y * (code == 0 && !eight_bit ? 3 : 1);
    size_t blocks = code == 0 ? (eight_bit ? 2 : 1) : code == 4 ? 1 : 0;
    EXPECT_EQ(heap.live_blocks(), blocks) << "code " << code;
    EXPECT_EQ(P.picture.is_null(), code != 0 && code != 4) << "code " << code;
    EXPECT_EQ(heap_damage(P, code == 0 || code == 4 ? pixel_bytes : 0, eight_bit), "");
    if (P.picture) farfree(P.picture);
    if (P.palette) farfree(P.palette);
    EXPECT_EQ(heap.in_use(), 0u);
  }

  testing_support::MachineFixture f_;
  std::string path_ = testing_support::make_temp_dir() + "/bad.bmp";
  int codes_[6] = {};
};

// Small valid files of every kind the loader reads.
std::vector<Bytes> valid_files() {
  Bytes px(5 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 17);
  Bytes rgb(5 * 3 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 5);
  Bytes info24 = file_header(), core24 = file_header();
  append(info24, info_header(5, 3, 24));
  append(info24, rows(rgb, 5, 3, 3));
  append(core24, core_header(5, 3, 24));
  append(core24, rows(rgb, 5, 3, 3));
  // Every RLE8 record: run, absolute run (odd, with its pad byte), delta, end of line,
  // end of bitmap.
  Bytes stream = {0x03, 0x07, 0x00, 0x03, 1, 2, 3, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x01,
                  0x02, 0x09, 0x00, 0x04, 4, 5, 6, 7, 0x07, 0x01, 0x00, 0x01};
  return {picture8(5, 3, px), picture8(5, 3, px, false), info24, core24,
          file8(7, 4, stream, true, 1)};
}

TEST_F(Robust, TruncatedAtEveryLength) {
  for (const Bytes& file : valid_files())
    for (size_t n = 0; n <= file.size(); ++n)
      load(Bytes(file.begin(), file.begin() + n), "cut at " + std::to_string(n));
  EXPECT_GT(codes_[0], 0);
  EXPECT_GT(codes_[5], 0);
}

TEST_F(Robust, RandomMutations) {
  std::mt19937 random(20240601);
  const std::vector<Bytes> files = valid_files();
  for (int round = 0; round < 3000; ++round) {
    Bytes file = files[round % files.size()];
    int changes = 1 + int(random() % 6);
    for (int k = 0; k < changes; ++k) {
      // Mostly the headers (the first 54 bytes), sometimes anywhere.
      size_t at = random() % 4 ? random() % 54 : random() % file.size();
      file[at] = uint8_t(random());
    }
    if (random() % 8 == 0) file.resize(random() % file.size());
    load(file, "mutation round " + std::to_string(round));
  }
  for (int code : {0, 2, 3, 5}) EXPECT_GT(codes_[code], 0) << code;
}

TEST_F(Robust, HostileRle8Streams) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    uint32_t w = 1 + random() % 40, h = 1 + random() % 40;
    Bytes stream(random() % 120);
    for (uint8_t& b : stream) {
      // Small values often, so that escapes, deltas and short runs come up.
      b = random() % 3 ? uint8_t(random() % 4) : uint8_t(random());
    }
    load(file8(w, h, stream, true, 1 + random() % 3),
         "stream round " + std::to_string(round));
  }
  // All escape codes: absolute runs, deltas and runs at the largest sizes.
  for (int c = 0; c < 256; ++c)
    load(file8(9, 5, {0x00, uint8_t(c), 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0xFF, 0x00}, true, 1),
         "escape " + std::to_string(c));
}

TEST_F(Robust, HugeAndZeroSizesOddHeadersAndBitCounts) {
  const uint32_t sizes[] = {0, 1, 2, 3, 255, 256, 257, 4369, 21845, 21846, 65535, 65536,
                            0x7FFFFFFF, 0xFFFFFFFF};
  for (uint32_t w : sizes)
    for (uint32_t h : sizes)
      for (uint16_t bits : {8, 24})
        for (uint32_t compression : {0u, 1u}) {
          std::string what = std::to_string(w) + "x" + std::to_string(h) + " bits " +
                             std::to_string(bits) + " comp " + std::to_string(compression);
          Bytes info = file_header();
          append(info, info_header(w, h, bits, compression));
          append(info, Bytes(1024 + 64, 0x01));
          load(info, "info " + what);
          Bytes core = file_header();
          append(core, core_header(uint16_t(w), uint16_t(h), bits));
          append(core, Bytes(768 + 64, 0x01));
          load(core, "core " + what);
        }
  for (uint32_t size : {0u, 1u, 11u, 13u, 39u, 41u, 56u, 64u, 108u, 124u, 0xFFFFFFFFu}) {
    Bytes f = file_header();
    append(f, info_header(4, 4, 8, 0, 0, size));
    load(f, "header size " + std::to_string(size));
  }
  for (uint32_t bits = 0; bits <= 0xFFFF; bits += bits < 40 ? 1 : 4093) {
    Bytes f = file_header();
    append(f, info_header(4, 4, uint16_t(bits)));
    load(f, "bit count " + std::to_string(bits));
  }
}

}  // namespace
