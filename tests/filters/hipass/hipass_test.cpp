// hipass end to end, headless, on a butrscrn.bmp written by the test.
#include <gtest/gtest.h>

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

// Random pixels in the upper half; below, a field of 0 with a lone 255 at (40, 150) and a
// field of 255 with a lone 0 at (200, 150).
Bytes FixturePicture() {
  std::mt19937 gen(77);
  Bytes p(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) p[y * 320 + x] = y < 100 ? uint8_t(gen()) : x < 120 ? 0 : 255;
  p[150 * 320 + 40] = 255;
  p[150 * 320 + 200] = 0;
  return p;
}

// The screen after drawing a w x h picture at (0, 0) of a cleared screen.
Bytes OnScreen(const Bytes& picture, int w, int h) {
  Bytes screen(320 * 200, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) screen[y * 320 + x] = picture[y * w + x];
  return screen;
}

TEST(HiPass, ThreeScreensPixelForPixel) {
  const struct {
    const char* what;
    int w, h;
    bool info;
  } sizes[] = {{"320 x 200", 320, 200, true}, {"100 x 60, core header", 100, 60, false}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.what);
    Bytes picture = FixturePicture();
    if (s.w != 320) {  // the top-left w x h of the fixture
      Bytes part;
      for (int y = 0; y < s.h; ++y)
        part.insert(part.end(), picture.begin() + y * 320, picture.begin() + y * 320 + s.w);
      picture = part;
    }
    const std::string file =
        WriteFile("picture.bmp", bmp_fixture::picture8(s.w, s.h, picture, s.info)) +
        "=butrscrn.bmp";
    RunResult r = testing_support::run_program("hipass", {"--keys=a b c"}, {file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.shots(), 3);
    EXPECT_TRUE(TextModeAtExit(r));

    const Bytes smooth = filter_reference::Filter(picture, s.w, s.h, 2);
    Bytes diff(picture.size());
    for (size_t i = 0; i < diff.size(); ++i)
      diff[i] = uint8_t(picture[i] >= smooth[i] ? picture[i] - smooth[i] : smooth[i] - picture[i]);
    EXPECT_EQ(Mismatches(r.shot(1), OnScreen(picture, s.w, s.h)), 0) << "the loaded picture";
    EXPECT_EQ(Mismatches(r.shot(2), OnScreen(smooth, s.w, s.h)), 0) << "the smoothed picture";
    PngImage last = r.shot(3);
    EXPECT_EQ(Mismatches(last, OnScreen(diff, s.w, s.h)), 0) << "the differences";

    ASSERT_TRUE(last.ok && last.indexed);
    const auto at = [&](int x, int y) { return last.pixels[y * 320 + x]; };
    for (int x = 0; x < s.w; ++x) {
      EXPECT_EQ(at(x, 0), 0) << "top row, column " << x;
      EXPECT_EQ(at(x, s.h - 1), 0) << "bottom row, column " << x;
    }
    for (int y = 0; y < s.h; ++y) {
      EXPECT_EQ(at(0, y), 0) << "left column, row " << y;
      EXPECT_EQ(at(s.w - 1, y), 0) << "right column, row " << y;
    }
    if (s.w == 320) {
      // Worked by hand: 255 in a field of 0 smooths to 1020 / 12 = 85 (difference 170) and
      // its neighbours to 255 / 12 = 21; 0 in a field of 255 smooths to 2040 / 12 = 170
      // and its neighbours to 2805 / 12 = 233 (difference 22); uniform fields give 0.
      EXPECT_EQ(at(40, 150), 170);
      EXPECT_EQ(at(41, 151), 21);
      EXPECT_EQ(at(39, 149), 21);
      EXPECT_EQ(at(200, 150), 170);
      EXPECT_EQ(at(199, 151), 22);
      EXPECT_EQ(at(201, 149), 22);
      EXPECT_EQ(at(60, 180), 0);
      EXPECT_EQ(at(250, 180), 0);
    }
  }
}

// Each failure: no pass and no drawing of a picture that is not there, text mode back,
// nothing printed, and the status that names the failure.
TEST(HiPass, FailuresEndWithTheirStatus) {
  const Bytes good = bmp_fixture::picture8(320, 200, FixturePicture());
  Bytes file24 = bmp_fixture::file_header();
  bmp_fixture::append(file24, bmp_fixture::info_header(20, 10, 24));
  bmp_fixture::append(file24, bmp_fixture::rows(Bytes(20 * 10 * 3, 9), 20, 10, 3));
  const uint32_t pixels = 64000, palette = 768;
  const Bytes first = FixturePicture();
  demo_checks::ExpectFailures("hipass", "a b c", {
      {"missing file", nullptr, "", 1, 0},
      {"heap too small for the pixels", &good, std::to_string(pixels / 2), 3, 0},
      {"heap too small for the smoothed picture", &good,
       std::to_string(pixels + palette + pixels / 2), 6, 1},
      {"24 bits per pixel", &file24, "", 7, 0},
  }, &first);
}

}  // namespace
