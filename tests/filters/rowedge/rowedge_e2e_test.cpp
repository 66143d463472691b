// rowedge run as a user runs it, headless, on small files written here: its three screens
// pixel for pixel with the file's palette, and its exit status when something is missing
// or the picture does not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/bmp_fixture.h"
#include "tests/support/demo_checks.h"
#include "tests/support/run_program.h"

namespace {

using bmp_fixture::Bytes;

constexpr int kW = 13, kH = 9;  // 13 columns: 3 padding bytes per row in the file

Bytes source() {
  Bytes px(kW * kH);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) px[r * kW + c] = uint8_t((r * 61 + c * c * 17 + 5) % 256);
  return px;
}

// The window of rows y - 1 .. y + 1 and columns x - half .. x + half: +1 above, -1 below;
// pixels within `side` columns of either edge, or on the first or last row, are copied.
Bytes edge(const Bytes& px, int half, int side) {
  Bytes out = px;
  for (int y = 1; y < kH - 1; ++y)
    for (int x = side; x < kW - side; ++x) {
      int sum = 0;
      for (int u = x - half; u <= x + half; ++u) sum += px[(y - 1) * kW + u] - px[(y + 1) * kW + u];
      out[y * kW + x] = uint8_t(sum > 0 ? sum % 256 : 0);
    }
  return out;
}

void expect_screen(const testing_support::PngImage& shot, const Bytes& picture) {
  ASSERT_TRUE(shot.ok);
  ASSERT_TRUE(shot.indexed);
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t want = x < kW && y < kH ? picture[y * kW + x] : 0;  // mode 0x13 starts cleared
      ASSERT_EQ(shot.pixels[y * 320 + x], want) << x << "," << y;
    }
  // The DAC holds the file's colour table divided by four; the screenshot shows each 6-bit
  // value v as (v << 2) | (v >> 4).
  for (int i = 0; i < 256; ++i) {
    bmp_fixture::Colour c = bmp_fixture::table_colour(i);
    uint8_t rgb[3] = {uint8_t(c.red / 4), uint8_t(c.green / 4), uint8_t(c.blue / 4)};
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(shot.palette[3 * i + k], uint8_t((rgb[k] << 2) | (rgb[k] >> 4))) << i;
  }
}

TEST(Rowedge, ShowsThePictureThenBothEdgeWindows) {
  const Bytes px = source();
  const std::string file =
      demo_checks::WriteFile("picture.bmp", bmp_fixture::picture8(kW, kH, px)) + "=butrscrn.bmp";
  auto r = testing_support::run_program("rowedge", {"--keys=a b c"}, {file});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.shots(), 3);
  expect_screen(r.shot(1), px);
  expect_screen(r.shot(2), edge(px, 1, 1));
  expect_screen(r.shot(3), edge(px, 3, 4));
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(demo_checks::TextModeAtExit(r));
}

TEST(Rowedge, FailuresEndInTextModeWithTheirStatus) {
  using namespace bmp_fixture;
  const Bytes good = picture8(kW, kH, source());
  Bytes bits4 = file_header(), size108 = file_header(), bits24 = file_header();
  append(bits4, info_header(kW, kH, 4));
  append(size108, info_header(kW, kH, 8, 0, 0, 108));
  append(bits24, info_header(kW, kH, 24));
  append(bits24, rows(Bytes(kW * kH * 3, 9), kW, kH, 3));
  // The pixel block takes 117 bytes, 8 paragraphs (128 bytes); the palette 768 more.
  demo_checks::ExpectFailures("rowedge", "a b c", {
      {"missing file", nullptr, "", 1, 0},
      {"bit count 4", &bits4, "", 2, 0},
      {"no heap for the pixels", &good, "64", 3, 0},
      {"no heap for the palette", &good, "128", 4, 0},
      {"header size 108", &size108, "", 5, 0},
      {"no heap for the 3 x 3 result", &good, "896", 6, 1},
      {"no heap for the 3 x 7 result", &good, "1024", 6, 2},
      // Loaded, but no palette and three bytes a pixel: refused before anything is drawn.
      {"24 bits per pixel", &bits24, "", 7, 0},
  });
}

}  // namespace
