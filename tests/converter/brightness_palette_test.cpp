// The palette in brightness order, against the table of cases the page's quantiser passes
// too (tests/support/brightness_palette_cases.txt), and the quantiser around it: a picture
// of as many colours as it keeps comes back pixel for pixel; of equal entries, a pixel takes
// the one nearest its brightness.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/brightness_palette.h"
#include "converter/convert.h"

namespace {

struct Case {
  std::string name;
  std::vector<uint8_t> colours;  // red, green, blue each
  std::vector<uint64_t> weights;
  std::vector<int> slots;  // -1: only the order decides
};

std::vector<Case> ReadCases() {
  std::ifstream in(VGAKIT_SOURCE_DIR "/tests/support/brightness_palette_cases.txt");
  std::vector<Case> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|'), bar2 = line.find('|', bar + 1);
    Case c;
    c.name = line.substr(0, bar);
    std::string colours = line.substr(bar + 1, bar2 - bar - 1);
    for (char& ch : colours) ch = ch == ',' || ch == 'x' ? ' ' : ch;
    std::istringstream cs(colours);
    for (int r, g, b, w; cs >> r >> g >> b >> w;)
      c.colours.insert(c.colours.end(), {uint8_t(r), uint8_t(g), uint8_t(b)}), c.weights.push_back(w);
    std::istringstream ss(line.substr(bar2 + 1));
    for (std::string s; ss >> s;) c.slots.push_back(s == "." ? -1 : std::stoi(s));
    cases.push_back(c);
  }
  return cases;
}

double Brightness(const uint8_t* c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }
bool ShownExactly(uint8_t v) { return (v & 3) == v >> 6; }

TEST(BrightnessPalette, TheSharedCases) {
  const std::vector<Case> cases = ReadCases();
  ASSERT_GE(cases.size(), 6u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t n = c.weights.size();
    ASSERT_EQ(c.slots.size(), n);
    std::vector<int> slot;
    const std::array<uint8_t, 768> palette = converter::brightness_palette(c.colours, c.weights, &slot);
    ASSERT_EQ(slot.size(), n);
    std::array<bool, 256> taken{};
    for (size_t j = 0; j < n; ++j) {
      if (c.slots[j] >= 0) {
        EXPECT_EQ(slot[j], c.slots[j]) << "colour " << j;
      }
      for (int k = 0; k < 3; ++k) EXPECT_EQ(palette[3 * slot[j] + k], c.colours[3 * j + k]);
      taken[slot[j]] = true;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t *a = &c.colours[3 * j], *b = &c.colours[3 * i];
        const bool before = Brightness(a) < Brightness(b) ||
                            (Brightness(a) == Brightness(b) && a[0] < b[0]);
        if (before) {
          EXPECT_LT(slot[j], slot[i]) << "colour " << j << " before " << i;
        }
      }
    }
    // Free ends hold black and white; every other free index a colour of about its
    // brightness: the DAC drops a channel's two low bits and repeats its two high ones
    // (up to 3 either way), after rounding (half a level).
    if (!taken[0]) {
      EXPECT_EQ(Brightness(&palette[0]), 0);
    }
    if (!taken[255]) {
      EXPECT_EQ(Brightness(&palette[765]), 255);
    }
    for (int s = 0; s < 256; ++s) {
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(ShownExactly(palette[3 * s + k])) << "index " << s;
      if (!taken[s]) {
        EXPECT_NEAR(Brightness(&palette[3 * s]), s, 3.5) << "index " << s;
      }
    }
  }
}

// kPictureColours colours as the DAC shows them, each in a run of pixels: all kept, each
// pixel its own colour; one more and the quantiser chooses (some pixel changes).
TEST(BrightnessPalette, APictureOfAsManyColoursAsAreKeptKeepsEveryPixel) {
  for (int colours : {converter::kPictureColours, converter::kPictureColours + 1}) {
    SCOPED_TRACE(colours);
    util::RgbImage image;
    image.width = 4 * colours, image.height = 2;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < image.width; ++x) {
        // j % 64 and j / 64 tell the colours apart; neighbouring reds one DAC level apart,
        // which a quantiser choosing colours would merge.
        const int j = x / 4;
        const uint8_t c[3] = {converter::dac_exact(j % 64 * 4), converter::dac_exact(j / 64 * 80), 0};
        image.rgb.insert(image.rgb.end(), c, c + 3);
      }
    for (converter::Dither dither : {converter::Dither::none, converter::Dither::diffusion}) {
      const converter::IndexedImage out = converter::quantise(image, dither);
      ASSERT_EQ(out.pixels.size(), size_t(image.width) * 2);
      int changed = 0;
      for (size_t i = 0; i < out.pixels.size(); ++i)
        for (int k = 0; k < 3; ++k) changed += out.palette[3 * out.pixels[i] + k] != image.rgb[3 * i + k];
      if (colours == converter::kPictureColours) {
        EXPECT_EQ(changed, 0);
      } else {
        EXPECT_GT(changed, 0);
      }
    }
  }
}

// Of the entries of one colour (the DAC makes some in-between ones equal), every pixel of
// that colour takes the index nearest the colour's brightness.
TEST(BrightnessPalette, EqualEntriesGiveTheIndexNearestTheBrightness) {
  util::RgbImage image;
  image.width = 320, image.height = 200;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      image.rgb.insert(image.rgb.end(), {uint8_t(x * 255 / 319), uint8_t(y * 255 / 199), 96});
  int equal_entries = 0;
  for (converter::Dither dither : {converter::Dither::none, converter::Dither::diffusion}) {
    const converter::IndexedImage out = converter::quantise(image, dither);
    ASSERT_EQ(out.pixels.size(), 64000u);
    std::array<bool, 256> used{};
    for (uint8_t p : out.pixels) used[p] = true;
    for (int p = 0; p < 256; ++p) {
      if (!used[p]) continue;
      const double y = Brightness(&out.palette[3 * p]);
      for (int q = 0; q < 256; ++q) {
        if (q == p || !std::equal(&out.palette[3 * p], &out.palette[3 * p + 3], &out.palette[3 * q]))
          continue;
        ++equal_entries;
        EXPECT_LE(std::abs(p - y), std::abs(q - y)) << "index " << p << " used, " << q << " nearer";
      }
    }
  }
  EXPECT_GT(equal_entries, 0) << "the picture made no equal entries";
}

}  // namespace
