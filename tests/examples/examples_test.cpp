// The example programs, run headless as a user would, each screen against a small computation
// of its own from what the program is said to draw. The programs come from the build's bin/,
// or from the directory VGAKIT_EXAMPLES_BIN names (built against the installed kit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace {

using testing_support::PngImage;
using testing_support::run_program;

std::string program(const char* name) {
  const char* dir = std::getenv("VGAKIT_EXAMPLES_BIN");
  return std::string(dir && *dir ? dir : VGAKIT_BIN_DIR) + "/" + name;
}

uint8_t dac8(int v) { return uint8_t(v << 2 | v >> 4); }

// The screenshot as red, green, blue per pixel.
std::vector<uint8_t> rgb(const PngImage& shot) {
  if (!shot.indexed) return shot.pixels;
  std::vector<uint8_t> out;
  for (uint8_t i : shot.pixels)
    for (int k = 0; k < 3; ++k) out.push_back(shot.palette[i * 3 + k]);
  return out;
}

void expect_screen(const PngImage& shot, const std::vector<uint8_t>& expected) {
  ASSERT_TRUE(shot.ok);
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 200);
  std::vector<uint8_t> got = rgb(shot);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], expected[i]) << "pixel " << i / 3 % 320 << ", " << i / 3 / 320;
}

// Ends with status 0 in text mode, one screenshot taken at the key.
void expect_ended(const testing_support::RunResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.shots(), 1);
  EXPECT_EQ(r.exit_shot().width, 640);  // the text screen
}

// Key x at the 20th poll: 19 frames, the last written with the palette turned by 18.
TEST(Examples, PlasmaTurnsThePaletteOnceAFrame) {
  auto r = run_program(program("plasma"), {"--keys=20:x"});
  expect_ended(r);
  int sine[256];
  for (int i = 0; i < 256; ++i) sine[i] = int(128 + 127 * std::sin(i * 2 * M_PI / 256));
  std::vector<uint8_t> expected;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int c = (sine[x % 256] + sine[y * 2 % 256] + sine[(x + y) % 256] + sine[(x * 2 - y + 256) % 256]) / 4;
      int entry = (c + 18) % 256;
      for (int third : {0, 85, 170}) expected.push_back(dac8(sine[(entry + third) % 256] / 4));
    }
  expect_screen(r.shot(1), expected);
}

// The heat field after 29 frames, the embers from the runtime's generator seeded with tick 0
// (state times 22695477 plus 1, bits 16 to 30).
TEST(Examples, FireRisesFromRandomEmbers) {
  auto r = run_program(program("fire"), {"--keys=30:x"});
  expect_ended(r);
  uint32_t state = 0;
  auto rand = [&] {
    state = state * 22695477u + 1;
    return int(state >> 16 & 0x7FFF);
  };
  std::vector<std::vector<int>> heat(102, std::vector<int>(160, 0));
  for (int frame = 0; frame < 29; ++frame) {
    for (int y = 100; y < 102; ++y)
      for (int x = 0; x < 160; ++x) heat[y][x] = rand() % 2 ? 255 : 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x) {
        int sum = heat[y + 1][(x + 159) % 160] + heat[y + 1][x] + heat[y + 1][(x + 1) % 160] +
                  heat[y + 2][x];
        heat[y][x] = sum * 15 / 64;
      }
  }
  std::vector<uint8_t> expected;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int h = heat[y / 2][x / 2];
      int red = std::min(h, 63), green = h < 64 ? 0 : std::min(h - 64, 63);
      int blue = h < 128 ? 0 : std::min(h - 128, 63);
      for (int v : {red, green, blue}) expected.push_back(dac8(v));
    }
  expect_screen(r.shot(1), expected);
}

// Key x at the third poll: the first two zoom steps drawn, a wait of 18 ticks after each
// (headless, the wait moves the virtual clock itself). The second scales by 288/256: red
// x * 288 / 320, green y * 288 / 256, blue (x + y) * 288 / 520, each modulo 256.
TEST(Examples, TruezoomStepsOnceAfterEachWaitOfEighteenTicks) {
  for (const char* granularity : {"64", "4"}) {
    SCOPED_TRACE(granularity);
    auto r = run_program(program("truezoom"),
                         {"--keys=3:x", std::string("--vbe-granularity=") + granularity});
    expect_ended(r);
    std::vector<uint8_t> expected;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        for (int v : {x * 288 / 320, y * 288 / 256, (x + y) * 288 / 520}) expected.push_back(uint8_t(v));
    expect_screen(r.shot(1), expected);
  }
  auto refused = run_program(program("truezoom"), {"--vbe=no-10f"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("truezoom: "), std::string::npos);
}

// --help says what the guide says each example shows.
TEST(Examples, HelpHasTheGuideText) {
  for (const char* name : {"plasma", "fire", "truezoom"}) {
    auto help = run_program(program(name), {"--help"});
    EXPECT_EQ(help.status, 0);
    std::string text = help.out;
    for (char& c : text) c = c == '\n' ? ' ' : c;  // lines are wrapped
    EXPECT_NE(text.find("Keys: Any key ends."), std::string::npos) << name;
  }
}

}  // namespace
