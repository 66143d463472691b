// gradmag1 and gradmag2 end to end, headless, on a butrscrn.bmp written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/lib/bmp_fixture.h"
#include "tests/support/demo_checks.h"
#include "tests/support/filter_reference.h"
#include "tests/support/run_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demo_checks::Mismatches;
using demo_checks::TextModeAtExit;
using demo_checks::WriteFile;
using testing_support::PngImage;
using testing_support::RunResult;
constexpr int kW = 320, kH = 200;

struct Program {
  const char* name;
  int first, second;  // kernel numbers
  int lone_dx, lone_dy;  // where a lone 255 in a field of 0 gives both responses 255
};
const Program kPrograms[] = {
    {"gradmag1", 34, 35, 1, 1},   // Sobel: the pixel below-right of the bright one
    {"gradmag2", 36, 37, 1, -1},  // Prewitt: the pixel above-right of it
};

// The fixture picture: random pixels in the upper half, a field of 0 with lone 255 pixels
// in the lower left, a field of 100 in the lower right, and a top row of 200.
Bytes FixturePicture() {
  std::mt19937 gen(2024);
  Bytes p(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t v;
      if (y == 0) v = 200;
      else if (y < 100) v = uint8_t(gen());
      else v = x < 160 ? 0 : 100;
      p[y * kW + x] = v;
    }
  for (int y = 110; y < 190; y += 10)
    for (int x = 10; x < 150; x += 10) p[y * kW + x] = 255;
  return p;
}

// The magnitude of two stored responses as the demos compute it: the root in double, kept
// in a float, truncated, its low eight bits.
uint8_t Magnitude(uint8_t a, uint8_t b) {
  const float t = float(std::sqrt(double(a * a + b * b)));
  return uint8_t(int(t) % 256);
}

class GradMag : public ::testing::TestWithParam<Program> {};

TEST_P(GradMag, FourScreensPixelForPixel) {
  const Program& prog = GetParam();
  const Bytes picture = FixturePicture();
  const std::string file =
      WriteFile("picture.bmp", bmp_fixture::picture8(kW, kH, picture)) + "=butrscrn.bmp";
  RunResult r = testing_support::run_program(prog.name, {"--keys=a b c d"}, {file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.shots(), 4);
  EXPECT_TRUE(TextModeAtExit(r));

  const Bytes p1 = filter_reference::Filter(picture, kW, kH, prog.first);
  const Bytes p2 = filter_reference::Filter(picture, kW, kH, prog.second);
  Bytes mag(kW * kH);
  int above_255 = 0;
  for (int i = 0; i < kW * kH; ++i) {
    mag[i] = Magnitude(p1[i], p2[i]);
    above_255 += std::sqrt(double(p1[i] * p1[i] + p2[i] * p2[i])) >= 256;
  }
  EXPECT_GT(above_255, 100) << "the fixture should reach magnitudes above 255";

  EXPECT_EQ(Mismatches(r.shot(1), picture), 0) << "the loaded picture";
  EXPECT_EQ(Mismatches(r.shot(2), p1), 0) << "the first response";
  EXPECT_EQ(Mismatches(r.shot(3), p2), 0) << "the second response";
  PngImage last = r.shot(4);
  EXPECT_EQ(Mismatches(last, mag), 0) << "the magnitudes";

  // Worked by hand: both responses 255 next to a lone bright pixel give 360 -> 104; the
  // border copies v in both responses: v = 200 gives 282 -> 26, v = 100 gives 141.
  ASSERT_TRUE(last.ok && last.indexed);
  EXPECT_EQ(last.pixels[(110 + prog.lone_dy) * kW + 10 + prog.lone_dx], 104);
  EXPECT_EQ(last.pixels[0 * kW + 50], 26);
  EXPECT_EQ(last.pixels[150 * kW + 319], 141);
  EXPECT_EQ(last.pixels[150 * kW + 200], 0) << "a uniform interior";

  // Every screen has the loaded palette: colour-table entry i divided by 4, as a 6-bit DAC
  // value widened to 8 bits by the screenshot.
  for (int s = 1; s <= 4; ++s) {
    PngImage shot = r.shot(s);
    for (int i : {0, 1, 100, 255}) {
      bmp_fixture::Colour c = bmp_fixture::table_colour(i);
      auto widen = [](uint8_t v8) { int v = v8 / 4; return (v << 2) | (v >> 4); };
      EXPECT_EQ(shot.palette[3 * i], widen(c.red)) << "screen " << s << " entry " << i;
      EXPECT_EQ(shot.palette[3 * i + 1], widen(c.green)) << "screen " << s << " entry " << i;
      EXPECT_EQ(shot.palette[3 * i + 2], widen(c.blue)) << "screen " << s << " entry " << i;
    }
  }
}

// Each failure: no pass and no drawing of a picture that is not there, text mode back,
// nothing printed, and the status that names the failure.
TEST_P(GradMag, FailuresEndWithTheirStatus) {
  const Program& prog = GetParam();
  const Bytes good = bmp_fixture::picture8(kW, kH, FixturePicture());
  Bytes file24 = bmp_fixture::file_header();
  bmp_fixture::append(file24, bmp_fixture::info_header(20, 10, 24));
  bmp_fixture::append(file24, bmp_fixture::rows(Bytes(20 * 10 * 3, 9), 20, 10, 3));
  Bytes file4 = bmp_fixture::file_header();
  bmp_fixture::append(file4, bmp_fixture::info_header(kW, kH, 4));
  Bytes header108 = bmp_fixture::file_header();
  bmp_fixture::append(header108, bmp_fixture::info_header(kW, kH, 8, 0, 0, 108));

  const uint32_t pixels = 64000, palette = 768;
  const Bytes small = bmp_fixture::picture8(100, 50, Bytes(100 * 50, 3));
  const Bytes core_small = bmp_fixture::picture8(320, 199, Bytes(320 * 199, 3), false);
  const Bytes first = FixturePicture();
  demo_checks::ExpectFailures(prog.name, "a b c d", {
      {"missing file", nullptr, "", 1, 0},
      {"4 bits per pixel", &file4, "", 2, 0},
      {"heap too small for the pixels", &good, std::to_string(pixels / 2), 3, 0},
      {"heap too small for the palette", &good, std::to_string(pixels), 4, 0},
      {"header size 108", &header108, "", 5, 0},
      {"heap too small for the first response", &good,
       std::to_string(pixels + palette + pixels / 2), 6, 1},
      {"heap too small for the second response", &good,
       std::to_string(2 * pixels + palette + pixels / 2), 6, 2},
      {"100 x 50", &small, "", 7, 0},
      {"320 x 199 with a core header", &core_small, "", 7, 0},
      {"24 bits per pixel", &file24, "", 7, 0},
  }, &first);
}

INSTANTIATE_TEST_SUITE_P(Programs, GradMag, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
