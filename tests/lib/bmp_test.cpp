// The loader, case by case from small files written here: header kinds, padding, colour
// conversion, byte order, every RLE8 record, result codes, truncation and clipping.
#include "lib/bmp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/lib/bmp_fixture.h"
#include "tests/lib/bmp_heap_check.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using bmp_fixture::Bytes;
using namespace bmp_fixture;

// A picture with w * h pixels numbered 1, 2, 3, ... (mod 256), top row first.
Bytes numbered(uint32_t count, int start = 1) {
  Bytes b(count);
  for (uint32_t i = 0; i < count; ++i) b[i] = uint8_t(start + i);
  return b;
}

// The palette the test colour table must become: red, green, blue divided by four.
Bytes table_palette() {
  Bytes p;
  for (int i = 0; i < 256; ++i) {
    Colour c = table_colour(i);
    p.push_back(c.red / 4), p.push_back(c.green / 4), p.push_back(c.blue / 4);
  }
  return p;
}

Bytes file24(uint32_t w, uint32_t h, const Bytes& rgb_top_first, bool info = true) {
  // The file stores blue, green, red: reverse every triple.
  Bytes bgr = rgb_top_first;
  for (size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  Bytes b = file_header();
  append(b, info ? info_header(w, h, 24) : core_header(uint16_t(w), uint16_t(h), 24));
  append(b, rows(bgr, w, h, 3));
  return b;
}

Bytes rle(uint32_t w, uint32_t h, const Bytes& stream) { return file8(w, h, stream, true, 1); }

Bytes cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

constexpr int kUntouched = -1;  // P keeps its sentinel values

struct Case {
  std::string name;
  Bytes file;               // empty with missing: no file at all
  int16_t code;
  int x = kUntouched, y = kUntouched;
  Bytes pixels;             // expected pixel block (code 0)
  Bytes palette;            // expected palette (8-bit, code 0); empty: palette not set
  uint32_t heap = 0;        // heap capacity, 0: the default
  bool missing = false;
};

std::vector<Case> cases() {
  std::vector<Case> t;
  const Bytes pal = table_palette();
  auto ok8 = [&](std::string name, Bytes file, int w, int h, Bytes pixels) {
    t.push_back({std::move(name), std::move(file), 0, w, h, std::move(pixels), pal});
  };
  // A failing load: `x`, `y` as P must hold them afterwards.
  auto err = [&](std::string name, Bytes file, int16_t code, int x = kUntouched,
                 int y = kUntouched, uint32_t heap = 0) {
    t.push_back({std::move(name), std::move(file), code, x, y, {}, {}, heap, false});
  };
  auto ok24 = [&](std::string name, Bytes file, int w, int h, Bytes pixels) {
    t.push_back({std::move(name), std::move(file), 0, w, h, std::move(pixels), {}});
  };

  // Uncompressed 256-colour files: both header kinds, padding 0 to 3 bytes per row.
  for (int w : {1, 2, 3, 4, 5, 318}) {
    ok8("info 8-bit width " + std::to_string(w), picture8(w, 3, numbered(w * 3)), w, 3,
        numbered(w * 3));
    ok8("core 8-bit width " + std::to_string(w), picture8(w, 3, numbered(w * 3), false), w, 3,
        numbered(w * 3));
  }
  // The colour table is at offset 54 and the pixels at offset 1078 (794 after a core header).
  ok8("320 x 200 8-bit", picture8(320, 200, numbered(64000, 7)), 320, 200, numbered(64000, 7));
  ok8("core header pixels from offset 794", picture8(2, 2, numbered(4), false), 2, 2,
      numbered(4));
  {
    Bytes f = picture8(3, 2, numbered(6));
    f[0] = 'X', f[1] = 'Y';
    ok8("no BM signature", f, 3, 2, numbered(6));
    Bytes u = file_header();
    append(u, info_header(3, 2, 8, 0, 16));
    append(u, colour_table(true));
    append(u, rows(numbered(6), 3, 2, 1));
    ok8("biClrUsed 16 still reads 256 entries", u, 3, 2, numbered(6));
  }

  // 24-bit files: 15 + 1, 18 + 2, 12 + 0 bytes per row; the file's 10, 20, 30 become 30, 20, 10.
  for (int w : {4, 5, 6, 7}) {
    Bytes rgb = numbered(w * 2 * 3, 10);
    ok24("info 24-bit width " + std::to_string(w), file24(w, 2, rgb), w, 2, rgb);
    ok24("core 24-bit width " + std::to_string(w), file24(w, 2, rgb, false), w, 2, rgb);
  }
  {
    Bytes f = file_header();
    append(f, info_header(1, 1, 24));
    append(f, {10, 20, 30, 0});
    ok24("24-bit byte order", f, 1, 1, {30, 20, 10});
  }
  {
    // The largest blocks: 65535 pixels of 8 bits, 21845 of 24 bits.
    ok8("8-bit 255 x 257", picture8(255, 257, numbered(65535)), 255, 257, numbered(65535));
    Bytes rgb = numbered(21845 * 3);
    ok24("24-bit 4369 x 5", file24(4369, 5, rgb), 4369, 5, rgb);
  }

  // RLE8, the records of the format.
  ok8("RLE8 run 03 05", rle(3, 1, {0x03, 0x05}), 3, 1, {5, 5, 5});
  // Absolute runs of 3 (the shortest: 00 01 and 00 02 are escapes) to 255 pixels, then a run
  // of one 9: an odd run is followed by a pad byte that is dropped, an even run by none.
  for (int n : {3, 4, 5, 6, 255}) {
    Bytes stream = {0x00, uint8_t(n)};
    append(stream, numbered(n));
    if (n % 2 == 1) stream.push_back(0x00);
    append(stream, {0x01, 0x09});
    Bytes pixels = numbered(n);
    pixels.push_back(9);
    ok8("RLE8 absolute run of " + std::to_string(n), rle(n + 1, 1, stream), n + 1, 1, pixels);
  }
  // Bottom row first: 7 at (0, 2), the delta 00 02 04 01 to (5, 1), 9 there, then row 0.
  ok8("RLE8 delta moves right and up",
      rle(6, 3, {0x01, 0x07, 0x00, 0x02, 0x04, 0x01, 0x01, 0x09, 0x02, 0x03, 0x04, 0x04}), 6, 3,
      {3, 3, 4, 4, 4, 4, /**/ 0, 0, 0, 0, 0, 9, /**/ 7, 0, 0, 0, 0, 0});
  ok8("RLE8 end of line after a full row does nothing",
      rle(2, 2, {0x02, 0x04, 0x00, 0x00, 0x02, 0x06}), 2, 2, {6, 6, 4, 4});
  ok8("RLE8 end of bitmap does nothing", rle(2, 2, {0x02, 0x04, 0x00, 0x01, 0x02, 0x06}), 2, 2,
      {6, 6, 4, 4});
  ok8("RLE8 pixels never written stay 0", rle(3, 2, {0x01, 0x05, 0x00, 0x02, 0x00, 0x05}), 3, 2,
      {0, 0, 0, 5, 0, 0});
  ok8("RLE8 stops after row 0; the rest is not read",
      rle(1, 1, {0x01, 0x05, 0x00, 0x02, 0x07, 0x00, 0xFF}), 1, 1, {5});

  // RLE8 clipping: nothing lands beyond the row or the block.
  ok8("RLE8 run past the row end is clipped", rle(3, 2, {0x05, 0x08, 0x03, 0x01}), 3, 2,
      {1, 1, 1, 8, 8, 8});
  ok8("RLE8 absolute run past the row end is clipped",
      rle(2, 2, {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x02, 0x09}), 2, 2, {9, 9, 1, 2});
  ok8("RLE8 delta past the row end goes to the next row",
      rle(4, 2, {0x00, 0x02, 0x09, 0x00, 0x02, 0x05, 0x02, 0x06}), 4, 2,
      {5, 5, 6, 6, 0, 0, 0, 0});
  ok8("RLE8 delta past row 0 ends the decoding",
      rle(2, 2, {0x01, 0x03, 0x00, 0x02, 0x00, 0x05, 0x02, 0x07}), 2, 2, {0, 0, 3, 0});
  ok8("RLE8 run past the last row's end stays in the block",
      rle(3, 1, {0xFF, 0x04}), 3, 1, {4, 4, 4});

  // Truncated files load with code 0; every byte past the end reads as 255.
  {
    Bytes f = picture8(4, 2, numbered(8));
    ok8("cut in the pixels", cut(f, 1078 + 3), 4, 2, {255, 255, 255, 255, 5, 6, 7, 255});
    Bytes p = pal;
    for (size_t i = 3 * 10; i < 768; ++i) p[i] = 255;
    t.push_back({"cut in the colour table", cut(f, 54 + 4 * 10), 0, 4, 2, Bytes(8, 255), p, 0, false});
    // The compression field reads as 0xFFFFFFFF (RLE8); every pair is then a run of 255.
    t.push_back({"cut after the bit count", cut(f, 30), 0, 4, 2, Bytes(8, 255), Bytes(768, 255), 0,
                 false});
    ok8("RLE8 cut after a run", cut(rle(4, 2, {0x01, 0x03, 0x00}), 1078 + 2), 4, 2,
        {255, 255, 255, 255, 3, 255, 255, 255});
    ok8("RLE8 cut inside an absolute run", cut(rle(4, 1, {0x00, 0x04, 0x01, 0x02}), 1078 + 4), 4,
        1, {1, 2, 255, 255});
    ok24("24-bit cut in the pixels", cut(file24(2, 1, {1, 2, 3, 4, 5, 6}), 54 + 4), 2, 1,
         {1, 2, 3, 255, 255, 6});
    err("cut in the header size", cut(f, 16), 5);
  }
  {
    // Cut 5000 bytes into the pixels, past the first 4 KB the loader buffers and inside a row:
    // the bytes before the cut are the file's, every later one 255.
    const Bytes indices = numbered(65535);  // 255 x 257: rows of 255 + 1 padding bytes
    Bytes expected8(indices.size(), 255);
    for (size_t k = 0; k < 5000; ++k) {
      const size_t row = 256 - k / 256, column = k % 256;
      if (column < 255) expected8[row * 255 + column] = indices[row * 255 + column];
    }
    ok8("8-bit cut in a later buffer", cut(picture8(255, 257, indices), 1078 + 5000), 255, 257,
        expected8);
    const Bytes rgb = numbered(21845 * 3);  // 4369 x 5: rows of 13107 + 1 padding bytes
    Bytes expected24(rgb.size(), 255);
    for (size_t k = 0; k < 5000; ++k) {  // the bottom row, blue green red per pixel
      const size_t at = 4 * 13107 + 3 * (k / 3) + (2 - k % 3);
      expected24[at] = rgb[at];
    }
    ok24("24-bit cut in a later buffer", cut(file24(4369, 5, rgb), 54 + 5000), 4369, 5, expected24);
  }

  // Zero sizes load with nothing to read; no pixel is written.
  ok8("width 0", picture8(0, 5, {}), 0, 5, {});
  ok8("height 0", picture8(5, 0, {}), 5, 0, {});
  ok8("RLE8 width 0", rle(0, 3, {0x02, 0x05}), 0, 3, {});
  ok24("24-bit height 0", file24(3, 0, {}), 3, 0, {});

  // Result codes.
  t.push_back({"missing file", {}, 1, kUntouched, kUntouched, {}, {}, 0, true});
  for (uint16_t bits : {1, 4, 16, 32, 0}) {
    Bytes f = file_header();
    append(f, info_header(3, 2, bits));
    append(f, colour_table(true));
    err("bit count " + std::to_string(bits), f, 2, 3, 2);
    Bytes c = file_header();
    append(c, core_header(3, 2, bits));
    err("core bit count " + std::to_string(bits), c, 2, 3, 2);
  }
  for (uint32_t size : {108u, 124u, 0u, 41u, 64u}) {
    Bytes f = file_header();
    append(f, info_header(3, 2, 8, 0, 0, size));
    err("header size " + std::to_string(size), f, 5);
  }
  err("8-bit block over 65535 bytes", picture8(256, 256, Bytes(65536, 1)), 3, 256, 256);
  err("24-bit block over 65535 bytes", file24(148, 148, Bytes(148 * 148 * 3)), 3, 148, 148);
  err("huge width", file8(0xFFFF, 0xFFFF, {}), 3, 0xFFFF, 0xFFFF);
  {
    // 3 * 21846 * 65535 wraps to 65534 in 32 bits.
    Bytes f = file_header();
    append(f, info_header(21846, 65535, 24));
    err("24-bit size beyond 32 bits", f, 3, 21846, 65535);
  }
  err("heap too small for the pixels", picture8(32, 4, numbered(128)), 3, 32, 4, 100);
  // 128 pixel bytes fit in 8 paragraphs; the palette needs 48 more.
  err("heap too small for the palette", picture8(32, 4, numbered(128)), 4, 32, 4, 128 + 16);
  return t;
}

// The files the cases are made of put the pixels where the loader starts reading them.
TEST(LoadBMP, CaseFilesHoldThePixelsAfterTheColourTable) {
  EXPECT_EQ(picture8(320, 200, numbered(64000, 7)).size(), 1078u + 64000u);
  EXPECT_EQ(picture8(2, 2, numbered(4), false).size(), 794u + 8u);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LoadBMPCase : public ::testing::TestWithParam<Case> {};

// Each case a test of its own, named after it: "RLE8 run 03 05" runs as RLE8_run_03_05.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(LoadBMP, LoadBMPCase, ::testing::ValuesIn(cases()), case_name);

TEST_P(LoadBMPCase, Loads) {
  const Case& c = GetParam();
  auto options = testing_support::headless_options();
  if (c.heap) options.heap_bytes = c.heap;
  testing_support::MachineFixture f(options);
  std::string path = testing_support::make_temp_dir() + "/case.bmp";
  if (!c.missing) {
    ASSERT_TRUE(testing_support::write_file(path, c.file));
  }
  paint_heap();

  const far_ptr<uint8_t> sentinel(0x1234, 0x10);
  Picture P{0x5555, 0x6666, sentinel, sentinel};
  int16_t code = LoadBMP(path.c_str(), P);
  ASSERT_EQ(code, c.code);
  EXPECT_EQ(P.x, c.x == kUntouched ? 0x5555 : c.x);
  EXPECT_EQ(P.y, c.y == kUntouched ? 0x6666 : c.y);

  auto& heap = f.machine().heap();
  switch (code) {
    case 0: {
      ASSERT_EQ(P.picture.off, 0);
      ASSERT_EQ(c.pixels.size(), size_t(P.x) * P.y * (c.palette.empty() ? 3 : 1));
      Bytes got(P.picture.host(), P.picture.host() + c.pixels.size());
      EXPECT_EQ(got, c.pixels);
      if (c.palette.empty()) {
        EXPECT_EQ(P.palette, sentinel);
        EXPECT_EQ(heap.live_blocks(), 1u);
      } else {
        Bytes palette(P.palette.host(), P.palette.host() + 768);
        EXPECT_EQ(palette, c.palette);
        EXPECT_EQ(heap.live_blocks(), 2u);
      }
      EXPECT_EQ(heap_damage(P, uint32_t(c.pixels.size()), !c.palette.empty()), "");
      break;
    }
    case 3:
      EXPECT_TRUE(P.picture.is_null());
      EXPECT_EQ(P.palette, sentinel);
      EXPECT_EQ(heap.live_blocks(), 0u);
      break;
    case 4:
      EXPECT_FALSE(P.picture.is_null());
      EXPECT_TRUE(P.palette.is_null());
      EXPECT_EQ(heap.live_blocks(), 1u);
      break;
    default:  // 1, 2, 5: nothing allocated, the blocks untouched
      EXPECT_EQ(P.picture, sentinel);
      EXPECT_EQ(P.palette, sentinel);
      EXPECT_EQ(heap.live_blocks(), 0u);
      break;
  }
  if (code != 0) {
    EXPECT_EQ(heap_damage(P, code == 4 ? uint32_t(P.x) * P.y : 0, false), "");
  }
}

TEST(LoadBMP, HeaderGlobalsHoldTheFileJustRead) {
  testing_support::MachineFixture f;
  std::string dir = testing_support::make_temp_dir();
  Bytes info = file_header(0x1122);
  append(info, info_header(3, 2, 8, 0, 16));
  append(info, colour_table(true));
  append(info, rows(numbered(6), 3, 2, 1));
  ASSERT_TRUE(testing_support::write_file(dir + "/info.bmp", info));
  ASSERT_TRUE(testing_support::write_file(dir + "/core.bmp", picture8(5, 4, numbered(20), false)));

  Picture P{};
  ASSERT_EQ(LoadBMP((dir + "/info.bmp").c_str(), P), 0);
  EXPECT_EQ(BMPFILEHEADER.bfType, 0x1122);
  EXPECT_EQ(BMPINFOHEADER.biSize, 40u);
  EXPECT_EQ(BMPINFOHEADER.biWidth, 3u);
  EXPECT_EQ(BMPINFOHEADER.biHeight, 2u);
  EXPECT_EQ(BMPINFOHEADER.biBitCount, 8);
  EXPECT_EQ(BMPINFOHEADER.biClrUsed, 16u);
  EXPECT_EQ(BMPINFOHEADER.biXPelsPerMeter, 2835u);

  // A core header rewrites only biSize of the info header.
  Picture Q{};
  ASSERT_EQ(LoadBMP((dir + "/core.bmp").c_str(), Q), 0);
  EXPECT_EQ(BMPFILEHEADER.bfType, 0x4D42);
  EXPECT_EQ(BMPINFOHEADER.biSize, 12u);
  EXPECT_EQ(BMPINFOHEADER.biWidth, 3u);
  EXPECT_EQ(BMPINFOHEADER.biClrUsed, 16u);
  EXPECT_EQ(BMPCOREINFO.bcSize, 12u);
  EXPECT_EQ(BMPCOREINFO.bcWidth, 5);
  EXPECT_EQ(BMPCOREINFO.bcHeight, 4);
  EXPECT_EQ(BMPCOREINFO.bcPlanes, 1);
  EXPECT_EQ(BMPCOREINFO.bcBitCount, 8);
}

}  // namespace
