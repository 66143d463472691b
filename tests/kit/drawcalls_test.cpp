// drawcalls (every drawing call of the kit) run headless as a user would: a few of its pixels
// worked out by hand, its text from the machine's font; and, for a drawcalls built against
// an installed kit (VGAKIT_KIT_BIN names its directory), the same screens as the tree's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "machine/console.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::PngImage;
using testing_support::run_program;

struct Colour {
  int r, g, b;
  friend bool operator==(const Colour&, const Colour&) = default;
};
std::ostream& operator<<(std::ostream& o, const Colour& c) {
  return o << c.r << "," << c.g << "," << c.b;
}

Colour at(const PngImage& shot, int x, int y) {
  const size_t i = size_t(y) * size_t(shot.width) + size_t(x);
  if (shot.indexed) {
    const uint8_t p = shot.pixels[i];
    return {shot.palette[p * 3], shot.palette[p * 3 + 1], shot.palette[p * 3 + 2]};
  }
  return {shot.pixels[i * 3], shot.pixels[i * 3 + 1], shot.pixels[i * 3 + 2]};
}

int dac8(int v) { return v << 2 | v >> 4; }

testing_support::RunResult run(const std::string& dir) {
  return run_program(dir + "/drawcalls", {"--keys=a b"});
}

TEST(DrawCalls, BothScreensShowTheScene) {
  auto r = run(VGAKIT_BIN_DIR);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.shots(), 2);
  const PngImage indexed = r.shot(1), direct = r.shot(2);
  ASSERT_TRUE(indexed.ok && direct.ok);
  // Entries 1 to 4 turned by one after entry 4 was made green (0, 40, 0): the background
  // (entry 1) is that green, the filled rectangle (entry 4) the default palette's entry 3,
  // cyan (0, 42, 42); the outline (entry 15) is white.
  EXPECT_EQ(at(indexed, 0, 0), (Colour{0, dac8(40), 0}));
  EXPECT_EQ(at(indexed, 25, 25), (Colour{0, dac8(42), dac8(42)}));
  EXPECT_EQ(at(indexed, 10, 10), (Colour{255, 255, 255}));
  EXPECT_EQ(at(direct, 0, 0), (Colour{0, 0, 96}));
  EXPECT_EQ(at(direct, 25, 25), (Colour{200, 0, 0}));
  EXPECT_EQ(at(direct, 100, 60), (Colour{255, 255, 255}));
  EXPECT_EQ(at(direct, 160, 60), (Colour{255, 255, 0}));  // the circle's top
  EXPECT_EQ(at(direct, 200 + 2, 150), (Colour{0, 255, 255}));  // the sprite's ring
  EXPECT_EQ(at(direct, 200 + 2, 150 + 1), (Colour{0, 0, 96}));  // seen through it
  // GetPixel read the rectangle's red back: the 8 x 8 line says so, glyph by glyph.
  const char text[] = "GetPixel: red";
  int wrong = 0;
  for (int i = 0; text[i]; ++i)
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const bool ink = machine::font8x8(uint8_t(text[i]))[gy] >> (7 - gx) & 1;
        const Colour want = ink ? Colour{0, 255, 0} : Colour{0, 0, 96};
        if (at(direct, 12 + i * 8 + gx, 90 + gy) != want && ++wrong <= 3)
          ADD_FAILURE() << "character " << i << " of '" << text << "', pixel " << gx << "," << gy;
      }
}

TEST(DrawCalls, BuiltWithTheInstalledKitShowsTheSameScreens) {
  const char* kit = std::getenv("VGAKIT_KIT_BIN");
  if (!kit || !*kit) GTEST_SKIP() << "VGAKIT_KIT_BIN names no drawcalls built with the kit";
  auto tree = run(VGAKIT_BIN_DIR), built = run(kit);
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_EQ(built.shots(), tree.shots());
  for (int n = 1; n <= tree.shots(); ++n) {
    const PngImage a = tree.shot(n), b = built.shot(n);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.pixels, b.pixels) << "screen " << n;
    EXPECT_EQ(a.palette, b.palette) << "screen " << n;
  }
}

}  // namespace
