// Screenshots: mode 0x13 as indexed PNG with the DAC as palette, text mode as a rendered PNG
// plus its lines, one shot per getch showing the screen before the code is taken.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/console.h"
#include "host/screenshot.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/run_program.h"
#include "util/dac.h"

namespace {

using testing_support::MachineFixture;
namespace fs = std::filesystem;

// Headless options that record into `dir` with the key script `keys`.
host::MachineOptions recording(const std::string& dir, const char* keys) {
  auto o = testing_support::headless_options();
  o.record_dir = dir;
  std::string error;
  o.keys = *machine::parse_key_script(keys, &error);
  return o;
}

TEST(Screenshot, SixBitValuesWidenByRepeatingTheTopBits) {
  const int cases[][2] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {21, 85}, {32, 130},
                          {42, 170}, {47, 190}, {48, 195}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(util::dac_to_8bit(uint8_t(c[0])), c[1]) << c[0];
}

TEST(Screenshot, Mode13IsIndexedWithTheDacAsPalette) {
  std::string dir = testing_support::make_temp_dir();
  MachineFixture f;
  f.set_mode(0x13);
  far_ptr<uint8_t> vga(0xA000, 0);
  for (uint16_t i = 0; i < 64000; ++i) vga[i] = uint8_t(i * 7 + i / 320);
  outp(0x3C8, 200);
  for (int v : {1, 16, 63, 42, 21, 0}) outp(0x3C9, uint8_t(v));
  std::string path = dir + "/shot.png";
  ASSERT_TRUE(host::write_png(f.machine().vga().compose(), path));

  testing_support::PngImage img = testing_support::read_png(path);
  ASSERT_TRUE(img.ok);
  EXPECT_TRUE(img.indexed);
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 200);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(img.pixels[i], uint8_t(i * 7 + i / 320)) << i;
  const int entry200[] = {4, 65, 255}, entry201[] = {170, 85, 0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(img.palette[200 * 3 + k], entry200[k]);
    EXPECT_EQ(img.palette[201 * 3 + k], entry201[k]);
  }
  // A default entry: 9 is (21, 21, 63).
  EXPECT_EQ(img.palette[9 * 3], 85);
  EXPECT_EQ(img.palette[9 * 3 + 2], 255);
  fs::remove_all(dir);
}

// Each shape of PNG for a text screen and a 256-colour one: the mode's own pixels, with the
// pHYs chunk for their 5:6 shape or without, and scaled nearest neighbour, each output pixel
// the source pixel under its centre.
TEST(Screenshot, TheModesOwnPixelsWithTheirShapeOrScaled) {
  std::string dir = testing_support::make_temp_dir();
  MachineFixture f;
  cprintf("scaled");
  machine::Frame text = f.machine().vga().compose();
  f.set_mode(0x13);
  far_ptr<uint8_t> vga(0xA000, 0);
  for (uint16_t i = 0; i < 64000; ++i) vga[i] = uint8_t((i % 320) * 3 + (i / 320) * 7);
  machine::Frame indexed = f.machine().vga().compose();

  struct Case {
    const char* name;
    const machine::Frame* frame;
    host::PngShape shape;
    int width, height;
    double pixel_aspect;
  } cases[] = {
      {"text", &text, {}, 640, 400, 1.0},
      {"text-shape", &text, {true, 0, 0, ""}, 640, 400, 5.0 / 6.0},
      {"text-scaled", &text, {true, 960, 720, ""}, 960, 720, 1.0},
      {"indexed", &indexed, {}, 320, 200, 1.0},
      {"indexed-shape", &indexed, {true, 0, 0, "rowedge \u2014 screen 1 of 3: the picture"}, 320, 200, 5.0 / 6.0},
      {"indexed-scaled", &indexed, {false, 1000, 700, ""}, 1000, 700, 1.0},
  };
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name + ".png";
    ASSERT_TRUE(host::write_png(*c.frame, path, c.shape)) << c.name;
    testing_support::PngImage img = testing_support::read_png(path);
    ASSERT_TRUE(img.ok) << c.name;
    EXPECT_EQ(img.width, c.width) << c.name;
    EXPECT_EQ(img.height, c.height) << c.name;
    EXPECT_NEAR(img.pixel_aspect, c.pixel_aspect, 1e-9) << c.name;
    EXPECT_EQ(img.title, c.shape.title) << c.name;
    if (c.shape.width == 0) continue;
    testing_support::PngImage exact =
        testing_support::read_png(dir + "/" + (c.frame == &text ? "text" : "indexed") + ".png");
    ASSERT_EQ(img.indexed, exact.indexed);
    EXPECT_EQ(img.palette, exact.palette);
    size_t bytes = img.indexed ? 1 : 3;
    int mismatches = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        int sx = int((x + 0.5) * exact.width / img.width);
        int sy = int((y + 0.5) * exact.height / img.height);
        for (size_t k = 0; k < bytes; ++k)
          mismatches += img.pixels[(size_t(y) * img.width + x) * bytes + k] !=
                        exact.pixels[(size_t(sy) * exact.width + sx) * bytes + k];
      }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

TEST(Screenshot, TextModeIsRenderedWithItsLines) {
  std::string dir = testing_support::make_temp_dir();
  auto o = recording(dir, "a");
  {
    MachineFixture f(o);
    cprintf("hello   \n  world\n");
    // Yellow on blue at row 5, column 10.
    f.machine().memory().write8(0xB800, (5 * 80 + 10) * 2, 'A');
    f.machine().memory().write8(0xB800, (5 * 80 + 10) * 2 + 1, 0x1E);
    getch();
  }
  std::string want = "hello\n  world\n\n\n\n          A\n";
  for (int row = 6; row < 25; ++row) want += "\n";
  EXPECT_EQ(testing_support::read_file(dir + "/0001.txt"), want);

  testing_support::PngImage img = testing_support::read_png(dir + "/0001.png");
  ASSERT_TRUE(img.ok);
  EXPECT_FALSE(img.indexed);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &img.pixels[(size_t(y) * 640 + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The 'A' cell: glyph bits in yellow, the rest blue, 8 x 16 pixels at (80, 80).
  const uint8_t* glyph = machine::font8x16('A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      auto want_rgb = (glyph[y] & (0x80 >> x)) ? std::array<int, 3>{255, 255, 85}
                                               : std::array<int, 3>{0, 0, 170};
      ASSERT_EQ(pixel(80 + x, 80 + y), want_rgb) << x << "," << y;
    }
  // The 'h' at the top left is light grey on black; the cursor (column 0, row 2) is an
  // underline in the last two pixel rows of its cell.
  const uint8_t* h = machine::font8x16('h');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(pixel(x, y), ((h[y] & (0x80 >> x)) ? std::array<int, 3>{170, 170, 170}
                                                   : std::array<int, 3>{0, 0, 0}));
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pixel(x, 32 + 13), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(pixel(x, 32 + 14), (std::array<int, 3>{170, 170, 170}));
    EXPECT_EQ(pixel(x, 32 + 15), (std::array<int, 3>{170, 170, 170}));
  }
  fs::remove_all(dir);
}

TEST(Screenshot, OneShotPerGetchBeforeTheCodeIsTaken) {
  std::string dir = testing_support::make_temp_dir();
  auto o = recording(dir, "a <up> 5:b");
  int codes[4];
  {
    MachineFixture f(o);
    f.set_mode(0x13);
    far_ptr<uint8_t> vga(0xA000, 0);
    for (int i = 0; i < 4; ++i) {
      vga[uint16_t(i)] = uint8_t(10 + i);  // shot i + 1 shows pixels 0..i
      codes[i] = getch();
    }
    vga[4] = 99;
    f.machine().record_exit();
  }
  EXPECT_EQ(codes[0], 'a');
  EXPECT_EQ(codes[1], 0);
  EXPECT_EQ(codes[2], 0x48);
  EXPECT_EQ(codes[3], 'b');
  for (int n = 1; n <= 4; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.png", n);
    testing_support::PngImage img = testing_support::read_png(dir + name);
    ASSERT_TRUE(img.ok) << name;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(img.pixels[i], i < n ? 10 + i : 0) << name << " " << i;
  }
  EXPECT_FALSE(fs::exists(dir + "/0005.png"));
  testing_support::PngImage last = testing_support::read_png(dir + "/exit.png");
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(last.pixels[4], 99);
  fs::remove_all(dir);
}

TEST(Screenshot, NoShotForAGetchThatTakesNoCode) {
  std::string dir = testing_support::make_temp_dir();
  auto o = recording(dir, "a");
  {
    MachineFixture f(o);
    EXPECT_EQ(getch(), 'a');
    // The script has no more: the run ends in this getch without a code read.
    try {
      getch();
      ADD_FAILURE() << "getch returned";
    } catch (const host::ProgramExit& e) {
      EXPECT_EQ(e.status, 125);
    }
    EXPECT_EQ(f.machine().screenshots(), 1);
  }
  EXPECT_TRUE(fs::exists(dir + "/0001.png"));
  EXPECT_FALSE(fs::exists(dir + "/0002.png"));
  fs::remove_all(dir);
}

}  // namespace
