// The key legend F1 shows in the window and the terminal: its lines (the title in ASCII, the
// program's keys beside what they do, a row whose keys are too long on lines of its own, the
// front end's own keys, nothing wider than asked) and their drawing in the BIOS font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/legend.h"

namespace {

TEST(Legend, LinesPutEachKeyBesideWhatItDoesWithinTheWidth) {
  const host::LegendRows rows = {
      {"b", "the shapes as drawn"},
      {"a q w e r t y u i o p s d f g h j k l z", "through kernels 0 to 19, in this order"},
      {"any other key", "freezes the screen (shapes keep piling up)"},
  };
  const std::vector<std::string> lines =
      host::legend_lines("demo \u2014 320\u00D7200 256 colours \u2014 \u00E9", rows, true, 40);
  const std::vector<std::string> expected = {
      "demo - 320x200 256 colours - ?",
      "",
      "The program's keys",
      "b              the shapes as drawn",
      "a q w e r t y u i o p s d f g h j k l z",
      "               through kernels 0 to 19,",
      "               in this order",
      "any other key  freezes the screen",
      "               (shapes keep piling up)",
      "",
      "The terminal's keys",
  };
  ASSERT_GT(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())),
            expected);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << line;
  // The terminal's keys and not the window's; the window's have fullscreen and not Ctrl+P.
  auto has = [](const std::vector<std::string>& in, const std::string& start) {
    for (const std::string& line : in)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(lines, "Ctrl+P "));
  EXPECT_FALSE(has(lines, "Alt+Enter "));
  const auto window = host::legend_lines("demo", rows, false, 40);
  EXPECT_TRUE(has(window, "Alt+Enter "));
  EXPECT_FALSE(has(window, "Ctrl+P "));
  EXPECT_TRUE(has(window, "F1 "));
}

TEST(Legend, DrawsTheLinesLightOnADarkBackdrop) {
  const host::LegendImage image = host::render_legend({"I", "", "ab"});
  // Two columns and three lines of 8 x 16, with 8 around.
  ASSERT_EQ(image.width, 2 * 8 + 16);
  ASSERT_EQ(image.height, 3 * 16 + 16);
  ASSERT_EQ(image.rgba.size(), size_t(image.width * image.height * 4));
  auto lit = [&](int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += image.rgba[size_t(y * image.width + x) * 4] == 235;
    return n;
  };
  EXPECT_GT(lit(8, 8, 8, 16), 0) << "the I";
  EXPECT_EQ(lit(16, 8, 8, 16), 0) << "nothing after it";
  EXPECT_EQ(lit(8, 24, 16, 16), 0) << "the empty line";
  EXPECT_GT(lit(8, 40, 8, 16), 0) << "the a";
  EXPECT_GT(lit(16, 40, 8, 16), 0) << "the b";
  EXPECT_EQ(lit(0, 0, image.width, 8), 0) << "the margin";
  // The backdrop lets the screen show through; the glyphs do not.
  EXPECT_EQ(image.rgba[3], 216);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] == 235) {
      EXPECT_EQ(image.rgba[i + 3], 255);
    }
  }
}

}  // namespace
