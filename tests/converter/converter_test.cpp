// vgakit-picture run as a user runs it, on pictures written here: every output loads with
// LoadBMP as the demos need it, shows the picture where the fit puts it, and bad input leaves
// one line, a non-zero status and no files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/bmp.h"
#include "tests/converter/test_pictures.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using test_pictures::Rgba;
namespace fs = std::filesystem;

testing_support::RunResult convert(const std::vector<std::string>& args,
                                   const std::vector<std::string>& files = {}) {
  testing_support::RunOptions how;
  how.machine_options = false;
  return testing_support::run_program("vgakit-picture", args, files, how);
}

struct Rgb {
  int r, g, b;
};

// Both files as the demos load them, the 256-colour one as the screen shows it.
struct Loaded {
  int code8 = -1, code24 = -1;
  int width8 = 0, height8 = 0, bits8 = 0, width24 = 0, height24 = 0, bits24 = 0;
  std::vector<uint8_t> shown8;  // 320 x 200 red, green, blue: each DAC v as (v << 2) | (v >> 4)
  std::vector<uint8_t> index8;  // 320 x 200 palette indices
  std::vector<uint8_t> rgb24;
  Rgb at8(int x, int y) const { return at(shown8, width8, x, y); }
  Rgb at24(int x, int y) const { return at(rgb24, width24, x, y); }
  static Rgb at(const std::vector<uint8_t>& rgb, int w, int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Loaded load(const std::string& dir) {
  testing_support::MachineFixture f;
  Loaded out;
  Picture P{};
  out.code8 = LoadBMP((dir + "/butrscrn.bmp").c_str(), P);
  out.width8 = P.x, out.height8 = P.y, out.bits8 = BMPINFOHEADER.biBitCount;
  if (out.code8 == 0) {
    for (int i = 0; i < P.x * P.y; ++i) out.index8.push_back(P.picture[uint16_t(i)]);
    for (int i = 0; i < P.x * P.y; ++i)
      for (int k = 0; k < 3; ++k) {
        uint8_t v = P.palette[uint16_t(P.picture[uint16_t(i)] * 3 + k)];
        out.shown8.push_back(uint8_t((v << 2) | (v >> 4)));
      }
  }
  Picture Q{};
  out.code24 = LoadBMP((dir + "/butr24.bmp").c_str(), Q);
  out.width24 = Q.x, out.height24 = Q.y, out.bits24 = BMPINFOHEADER.biBitCount;
  if (out.code24 == 0) out.rgb24.assign(Q.picture.host(), Q.picture.host() + 3 * Q.x * Q.y);
  return out;
}

void expect_loads_as_the_demos_need(const Loaded& l) {
  EXPECT_EQ(l.code8, 0);
  EXPECT_EQ(l.width8, 320);
  EXPECT_EQ(l.height8, 200);
  EXPECT_EQ(l.bits8, 8);
  EXPECT_EQ(l.code24, 0);
  EXPECT_EQ(l.width24, 160);
  EXPECT_EQ(l.height24, 120);
  EXPECT_EQ(l.bits24, 24);
}

// The colour table as stored: every entry is a colour the DAC shows exactly, so that the
// loader's division by four loses nothing of what was chosen.
void expect_palette_the_dac_shows(const std::string& file) {
  std::string bytes = testing_support::read_file(file);
  ASSERT_GE(bytes.size(), 54u + 1024u);
  for (int i = 0; i < 256 * 4; ++i) {
    if (i % 4 == 3) continue;
    uint8_t p = uint8_t(bytes[54 + i]), v = uint8_t(p >> 2);
    ASSERT_EQ(p, uint8_t((v << 2) | (v >> 4))) << "entry " << i / 4;
  }
}

void expect_near(Rgb got, Rgb want, int tolerance, const char* where) {
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << where << " red " << got.r << " want " << want.r;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << where << " green " << got.g << " want " << want.g;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << where << " blue " << got.b << " want " << want.b;
}

// Average of a 9 x 9 block: error diffusion spreads a flat colour over two neighbouring levels.
Rgb mean8(const Loaded& l, int cx, int cy) {
  int sum[3] = {0, 0, 0};
  for (int y = cy - 4; y <= cy + 4; ++y)
    for (int x = cx - 4; x <= cx + 4; ++x) {
      Rgb c = l.at8(x, y);
      sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
    }
  return {(sum[0] + 40) / 81, (sum[1] + 40) / 81, (sum[2] + 40) / 81};
}

// A 4:3 picture of four quadrants. On the screen (4:3, pixels 5 wide by 6 high) it fills
// 320 x 200; in the 160 x 120 picture (10:9 as shown) it is 160 x 100, rows 10 to 109.
struct Quadrants {
  Rgba colour[4];  // top left, top right, bottom left, bottom right
  Rgba at(int x, int y, int w, int h) const { return colour[(y >= h / 2) * 2 + (x >= w / 2)]; }
};

TEST(Converter, EveryKindOfPictureLoadsAsTheDemosNeedIt) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
      white{255, 255, 255, 255};
  const Rgb background{0x20, 0x40, 0x60};
  // Alpha composited on the background: transparent shows it, half-covered blue mixes.
  const Quadrants alpha{{red, green, {90, 90, 90, 0}, {0, 0, 255, 128}}};
  const Rgb alpha_want[4] = {{255, 0, 0}, {0, 255, 0}, background,
                             {16, 32, (255 * 128 + 0x60 * 127 + 127) / 255}};
  // 16-bit samples whose high and low bytes differ: 0x40C0 is 65 in 8 bits, 0xC040 is 192.
  const Quadrants wide{{{0x40C0, 0xC040, 0xFFFF, 65535}, {0, 0x8000, 0x1000, 65535},
                        {0xFFFF, 0, 0x7F7F, 65535}, {0x2020, 0x2020, 0xE0E0, 65535}}};
  const Rgb wide_want[4] = {{65, 192, 255}, {0, 128, 16}, {255, 0, 127}, {32, 32, 224}};
  const Quadrants plain{{red, green, blue, white}};
  const Rgb plain_want[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  const std::vector<uint8_t> gif_palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

  std::string src = testing_support::make_temp_dir();
  struct Case {
    const char* name;
    std::string file;
    bool written;
    const Rgb* want;
    int tolerance;  // on the 24-bit picture
    std::vector<std::string> args;
  };
  auto png = [&](const char* name, int w, int h, int bits, bool has_alpha, const Quadrants& q) {
    std::string path = src + "/" + name;
    return std::pair{path, test_pictures::write_png(path, w, h, bits, has_alpha,
                                                    [&](int x, int y) { return q.at(x, y, w, h); })};
  };
  auto [alpha_file, alpha_ok] = png("alpha.png", 64, 48, 8, true, alpha);
  auto [wide_file, wide_ok] = png("wide.png", 64, 48, 16, false, wide);
  auto [tiny_file, tiny_ok] = png("tiny.png", 8, 6, 8, false, plain);
  auto [huge_file, huge_ok] = png("huge.png", 4000, 3000, 8, false, plain);
  std::string jpeg_file = src + "/photo.jpg", gif_file = src + "/drawing.gif";
  bool jpeg_ok = test_pictures::write_jpeg(jpeg_file, 64, 48,
                                           [&](int x, int y) { return plain.at(x, y, 64, 48); });
  bool gif_ok = test_pictures::write_gif(gif_file, 64, 48, gif_palette, [](int x, int y) {
    return uint8_t((y >= 24) * 2 + (x >= 32));
  });
  Case cases[] = {
      {"PNG with alpha", alpha_file, alpha_ok, alpha_want, 1, {"--background=204060"}},
      {"16-bit PNG", wide_file, wide_ok, wide_want, 1, {}},
      {"JPEG", jpeg_file, jpeg_ok, plain_want, 12, {}},
      {"GIF", gif_file, gif_ok, plain_want, 1, {}},
      {"8 x 6 pixels", tiny_file, tiny_ok, plain_want, 1, {}},
      {"4000 x 3000 pixels", huge_file, huge_ok, plain_want, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.written);
    std::vector<std::string> args = {c.file, "--out", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Loaded l = load(r.dir + "/out");
    expect_loads_as_the_demos_need(l);
    if (l.code8 != 0 || l.code24 != 0) continue;
    expect_palette_the_dac_shows(r.dir + "/out/butrscrn.bmp");
    for (int q = 0; q < 4; ++q) {
      int qx = q % 2, qy = q / 2;
      expect_near(l.at24(40 + 80 * qx, 35 + 50 * qy), c.want[q], c.tolerance, "24-bit");
      // The screen's levels are 4 apart, and diffusion mixes neighbouring ones.
      expect_near(mean8(l, 80 + 160 * qx, 50 + 100 * qy), c.want[q], c.tolerance + 4, "screen");
    }
    // The 24-bit picture's letterbox, on the background (black unless asked).
    Rgb bars = c.args.empty() ? Rgb{0, 0, 0} : background;
    for (int x : {0, 80, 159})
      for (int y : {0, 9, 110, 119}) expect_near(l.at24(x, y), bars, 0, "letterbox");
    // And the picture's own first and last rows, 10 and 109, beside them.
    expect_near(l.at24(40, 10), c.want[0], c.tolerance, "first row");
    expect_near(l.at24(120, 109), c.want[3], c.tolerance, "last row");
  }
}

// A square picture: green top fifth, red below, on a blue background. Where the band, the
// picture and the background fall in each output, for each fit; and a single red pixel,
// which is a square too.
TEST(Converter, FitsPlaceThePictureAsTheScreenShowsIt) {
  std::string dir = testing_support::make_temp_dir();
  std::string square = dir + "/square.png", pixel = dir + "/pixel.png";
  ASSERT_TRUE(test_pictures::write_png(square, 100, 100, 8, false, [](int, int y) {
    return y < 20 ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
  }));
  ASSERT_TRUE(test_pictures::write_png(pixel, 1, 1, 8, false, [](int, int) {
    return Rgba{255, 0, 0, 255};
  }));
  struct Layout {
    int left, right;  // picture columns (the rest is background)
    int band;         // first row below the green band
  };
  // Screen 4:3: a square is 240 columns wide (contain); cover keeps 3/4 of its height
  // (from 12.5 %), so the band's last 7.5 % is the top tenth; stretch keeps the fifth.
  // 160 x 120 (10:9): contain 144 columns; cover keeps 9/10 of the height.
  // --crop=top keeps the top 3/4 (9/10): the band is 20/75 of the screen (20/90 of 120 rows);
  // bottom keeps from 1/4 (1/10) down: no band on the screen, 10/90 of 120 rows below; a
  // square is taller than the screen, so left and right keep the centre as cover does.
  struct {
    const char* fit;
    const char* crop;  // null: none given
    std::string src;
    Layout screen, small;
  } cases[] = {
      {"contain", nullptr, square, {40, 280, 40}, {8, 152, 24}},
      {"cover", nullptr, square, {0, 320, 20}, {0, 160, 20}},
      {"cover", "centre", square, {0, 320, 20}, {0, 160, 20}},
      {"cover", "top", square, {0, 320, 53}, {0, 160, 27}},
      {"cover", "bottom", square, {0, 320, 0}, {0, 160, 13}},
      {"cover", "left", square, {0, 320, 20}, {0, 160, 20}},
      {"stretch", nullptr, square, {0, 320, 40}, {0, 160, 24}},
      {"contain", nullptr, pixel, {40, 280, 0}, {8, 152, 0}},  // no band
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fit + (" " + c.src) + (c.crop ? std::string(" --crop=") + c.crop : ""));
    std::vector<std::string> args = {c.src, std::string("--fit=") + c.fit, "--background=0000FF", "--out=."};
    if (c.crop) args.push_back(std::string("--crop=") + c.crop);
    auto r = convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load(r.dir);
    expect_loads_as_the_demos_need(l);
    if (l.code8 != 0 || l.code24 != 0) continue;
    auto check = [&](const Layout& lay, int w, int h, auto at, int tolerance) {
      // Columns and rows 3 pixels from a boundary, where the filter has settled.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool inside = x >= lay.left && x < lay.right;
          if (std::abs(x - lay.left) < 3 || std::abs(x - lay.right) < 3 || std::abs(y - lay.band) < 3)
            continue;
          Rgb want = !inside ? Rgb{0, 0, 255} : y < lay.band ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
          Rgb got = at(x, y);
          if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
              std::abs(got.b - want.b) > tolerance) {
            ADD_FAILURE() << "at " << x << "," << y << ": " << got.r << " " << got.g << " "
                          << got.b << ", want " << want.r << " " << want.g << " " << want.b;
            return;
          }
        }
    };
    check(c.small, 160, 120, [&](int x, int y) { return l.at24(x, y); }, 1);
    check(c.screen, 320, 200, [&](int x, int y) { return l.at8(x, y); }, 4);
  }
  // A picture four times as wide as high, green left half, red right: cover keeps a third
  // of its width on the screen (4:3), all green at the left, all red at the right, half and
  // half in the centre; top and bottom do not apply to it and keep the centre.
  std::string wide = dir + "/wide.png";
  ASSERT_TRUE(test_pictures::write_png(wide, 400, 100, 8, false, [](int x, int) {
    return x < 200 ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
  }));
  const Rgb green{0, 255, 0}, red{255, 0, 0};
  struct {
    const char* crop;
    Rgb left, right;  // the screen at columns 40 and 280
  } wide_cases[] = {{"left", green, green}, {"centre", green, red}, {"right", red, red},
                    {"top", green, red}, {"bottom", green, red}};
  for (auto& c : wide_cases) {
    SCOPED_TRACE(std::string("wide, --crop=") + c.crop);
    auto r = convert({wide, "--fit=cover", std::string("--crop=") + c.crop, "--out=."});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load(r.dir);
    ASSERT_EQ(l.code8, 0);
    expect_near(l.at8(40, 100), c.left, 4, "left");
    expect_near(l.at8(280, 100), c.right, 4, "right");
  }
}

// The demos filter palette indices, so index must follow brightness (Rec. 601 luma of the
// colour as shown): a grey ramp comes back as a ramp of indices, each near its grey level; a
// picture of few colours keeps each colour (as the DAC shows it), at indices in brightness
// order near their brightness; and every colour table entry stays one the DAC shows exactly.
TEST(Converter, PaletteIndicesFollowBrightness) {
  std::string dir = testing_support::make_temp_dir();
  std::string ramp = dir + "/ramp.png", few = dir + "/few.png";
  // 320 columns of grey from 0 to 255, as --fit=stretch keeps them.
  auto grey = [](int x) { return uint16_t(x * 255 / 319); };
  ASSERT_TRUE(test_pictures::write_png(ramp, 320, 200, 8, false, [&](int x, int) {
    return Rgba{grey(x), grey(x), grey(x), 255};
  }));
  // Eight colours in vertical stripes 40 pixels wide, dark and bright, of several hues; each
  // already a value the DAC shows, and no two of the same brightness.
  const Rgb stripes[8] = {{255, 0, 0}, {0, 85, 170}, {203, 203, 4}, {255, 255, 255},
                          {0, 0, 0},   {28, 142, 251}, {97, 32, 65}, {0, 255, 0}};
  ASSERT_TRUE(test_pictures::write_png(few, 320, 200, 8, false, [&](int x, int) {
    Rgb c = stripes[x / 40];
    return Rgba{uint16_t(c.r), uint16_t(c.g), uint16_t(c.b), 255};
  }));
  auto luma = [](Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000.0; };
  for (const char* dither : {"none", "diffusion"}) {
    SCOPED_TRACE(dither);
    auto r = convert({ramp, "--fit=stretch", std::string("--dither=") + dither, "--out=ramp"});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load(r.dir + "/ramp");
    ASSERT_EQ(l.code8, 0);
    expect_palette_the_dac_shows(r.dir + "/ramp/butrscrn.bmp");
    // The DAC has 64 greys, 4 or 5 apart: each index within a level (two with diffusion) of
    // the pixel's grey, and without diffusion never lower than its left neighbour's.
    int tolerance = std::string(dither) == "none" ? 5 : 10, worst = 0, falls = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        int index = l.index8[size_t(y) * 320 + x];
        worst = std::max(worst, std::abs(index - grey(x)));
        if (x > 0 && index < l.index8[size_t(y) * 320 + x - 1]) ++falls;
      }
    EXPECT_LE(worst, tolerance);
    if (std::string(dither) == "none") {
      EXPECT_EQ(falls, 0);
    }

    r = convert({few, "--fit=stretch", std::string("--dither=") + dither, "--out=few"});
    ASSERT_EQ(r.status, 0) << r.err;
    l = load(r.dir + "/few");
    ASSERT_EQ(l.code8, 0);
    expect_palette_the_dac_shows(r.dir + "/few/butrscrn.bmp");
    int index_of[8];
    for (int s = 0; s < 8; ++s) {
      index_of[s] = l.index8[size_t(100) * 320 + 40 * s + 20];
      for (int y = 0; y < 200; ++y)
        for (int x = 40 * s; x < 40 * s + 40; ++x) {
          Rgb got = l.at8(x, y);
          ASSERT_TRUE(got.r == stripes[s].r && got.g == stripes[s].g && got.b == stripes[s].b)
              << "stripe " << s << " at " << x << "," << y << ": " << got.r << " " << got.g << " " << got.b;
          ASSERT_EQ(l.index8[size_t(y) * 320 + x], index_of[s]);
        }
      EXPECT_LE(std::abs(index_of[s] - luma(stripes[s])), 1.0) << "stripe " << s;
    }
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        if (luma(stripes[a]) < luma(stripes[b])) {
          EXPECT_LT(index_of[a], index_of[b]);
        }
  }
  // Many colours (a red-green plane, more than the quantiser keeps): each pixel's index near
  // the brightness of the colour it shows, with and without diffusion.
  std::string plane = dir + "/plane.png";
  ASSERT_TRUE(test_pictures::write_png(plane, 320, 200, 8, false, [](int x, int y) {
    return Rgba{uint16_t(x * 255 / 319), uint16_t(y * 255 / 199), 96, 255};
  }));
  for (const char* dither : {"none", "diffusion"}) {
    SCOPED_TRACE(dither);
    auto r = convert({plane, "--fit=stretch", std::string("--dither=") + dither, "--out=plane"});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load(r.dir + "/plane");
    ASSERT_EQ(l.code8, 0);
    expect_palette_the_dac_shows(r.dir + "/plane/butrscrn.bmp");
    double worst = 0, total = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        double off = std::abs(l.index8[size_t(y) * 320 + x] - luma(l.at8(x, y)));
        worst = std::max(worst, off), total += off;
      }
    // 192 colours share 256 indices: a colour may sit a few indices off its brightness where
    // many crowd together, never far (the order alone would put them anywhere).
    EXPECT_LE(worst, 20);
    EXPECT_LE(total / 64000, 8);
  }
  // Equal brightness (luma 127500 both, by hand): the colour with less red comes first, on
  // whichever side of the picture it is.
  const Rgb dim{113, 121, 199}, warm{142, 134, 56};
  for (bool dim_left : {true, false}) {
    std::string two = dir + "/two.png";
    ASSERT_TRUE(test_pictures::write_png(two, 320, 200, 8, false, [&](int x, int) {
      Rgb c = (x < 160) == dim_left ? dim : warm;
      return Rgba{uint16_t(c.r), uint16_t(c.g), uint16_t(c.b), 255};
    }));
    auto r = convert({two, "--fit=stretch", "--dither=none", "--out=two"});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load(r.dir + "/two");
    ASSERT_EQ(l.code8, 0);
    int left = l.index8[100 * 320 + 80], right = l.index8[100 * 320 + 240];
    EXPECT_LT(dim_left ? left : right, dim_left ? right : left);
  }
}

TEST(Converter, BadInputLeavesOneLineAndNoFiles) {
  std::string src = testing_support::make_temp_dir();
  std::string text = src + "/notes.png", cut = src + "/cut.png", big = src + "/big.png";
  ASSERT_TRUE(testing_support::write_file(text, {'h', 'e', 'l', 'l', 'o', '\n'}));
  ASSERT_TRUE(test_pictures::write_png(cut, 64, 48, 8, false, [](int x, int y) {
    return Rgba{uint16_t(x * 4), uint16_t(y * 5), uint16_t(x ^ y), 255};
  }));
  std::string whole = testing_support::read_file(cut);
  ASSERT_GT(whole.size(), 200u);
  ASSERT_TRUE(testing_support::write_file(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + 120)));
  // Only the signature and header of a 10000 x 8000 picture, beyond what is accepted.
  ASSERT_TRUE(testing_support::write_file(big, test_pictures::png_bytes(10000, 8000, 8, false, nullptr)));
  std::string good = src + "/good.png";
  ASSERT_TRUE(test_pictures::write_png(good, 4, 3, 8, false, [](int, int) {
    return Rgba{1, 2, 3, 255};
  }));
  ASSERT_TRUE(testing_support::write_file(src + "/file", {'x'}));

  struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;  // the whole line after "vgakit-picture: "
  } cases[] = {
      {"missing", {src + "/missing.jpg"}, 1,
       "'" + src + "/missing.jpg': cannot open: No such file or directory"},
      {"a directory", {src}, 1, "'" + src + "': is a directory, not a picture"},
      {"not a picture", {text}, 1, "'" + text + "': not a picture that can be read (not PNG, JPEG, GIF, BMP, PSD, PNM or TGA)"},
      {"cut short", {cut}, 1, "'" + cut + "': cut short: the file ends before the PNG picture's 64 x 48 pixels"},
      {"too large", {big}, 1,
       "'" + big + "': 10000 x 8000 pixels is beyond the 64 megapixels accepted"},
      {"directory under a file", {good, "--out", src + "/file/out"}, 1,
       "'" + src + "/file/out': cannot make the directory: Not a directory"},
      {"unknown fit", {good, "--fit=zoom"}, 2,
       "--fit: expected contain, cover or stretch, not 'zoom' (see --help)"},
      {"unknown crop", {good, "--fit=cover", "--crop=middle"}, 2,
       "--crop: expected top, centre, bottom, left or right, not 'middle' (see --help)"},
      {"bad background", {good, "--background=red"}, 2,
       "--background: expected RRGGBB in hex, not 'red' (see --help)"},
      {"no input", {"--out", "x"}, 2, "which picture? expected INPUT (see --help)"},
      {"two inputs", {good, good}, 2, "one picture at a time, not also '" + good + "' (see --help)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A previous conversion's files stay as they were.
    std::string old = testing_support::make_temp_dir() + "/butrscrn.bmp";
    ASSERT_TRUE(testing_support::write_file(old, {'o', 'l', 'd'}));
    auto r = convert(c.args, {old});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "vgakit-picture: " + c.message + "\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(r.dir))
      if (e.path().filename().string()[0] != '.' || e.path().filename().string().size() > 7)
        left.push_back(e.path().filename().string());
    // Only the old file, and the run's own captured output (.stdout, .stderr).
    EXPECT_EQ(left, std::vector<std::string>{"butrscrn.bmp"});
    EXPECT_EQ(testing_support::read_file(r.dir + "/butrscrn.bmp"), "old");
  }
}

}  // namespace

namespace {

// The pictures are made as any new file is, readable as the umask allows (not only by their
// owner, as a temporary file is made).
TEST(Converter, TheFilesHaveTheModeOfNewFiles) {
  std::string dir = testing_support::make_temp_dir();
  std::string good = dir + "/good.png";
  ASSERT_TRUE(test_pictures::write_png(good, 4, 3, 8, false, [](int, int) {
    return Rgba{1, 2, 3, 255};
  }));
  mode_t saved = umask(027);
  auto r = convert({good, "--out", dir + "/out"});
  umask(saved);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"butrscrn.bmp", "butr24.bmp"})
    EXPECT_EQ(fs::status(dir + "/out/" + name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << name;
}

// The pair is renamed into place together: when the second cannot be (a directory stands at
// its name), the first is put back as it was, and no temporary file stays.
TEST(Converter, BothFilesOrNeither) {
  std::string dir = testing_support::make_temp_dir();
  std::string good = dir + "/good.png";
  ASSERT_TRUE(test_pictures::write_png(good, 4, 3, 8, false, [](int, int) {
    return Rgba{1, 2, 3, 255};
  }));
  std::string out = dir + "/out";
  fs::create_directories(out + "/butr24.bmp");
  ASSERT_TRUE(testing_support::write_file(out + "/butrscrn.bmp", {'o', 'l', 'd'}));
  auto r = convert({good, "--out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vgakit-picture: '" + out + "/butr24.bmp': cannot write: Is a directory\n");
  EXPECT_EQ(testing_support::read_file(out + "/butrscrn.bmp"), "old");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"butr24.bmp", "butrscrn.bmp"}));
  // With no earlier file, neither appears.
  fs::remove(out + "/butrscrn.bmp");
  r = convert({good, "--out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(out + "/butrscrn.bmp"));
}

}  // namespace
