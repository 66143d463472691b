// Files made to hurt a decoder: declared sizes their data cannot fill, cut-off files, 16-bit
// samples, sizes at the limits, the JPEG markers that broke a decoder before, built byte by
// byte. Each gives one line naming what is wrong with it and status 1, or converts (the
// sanitizer build sees any read or write out of bounds).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/decode.h"
#include "lib/bmp.h"
#include "tests/converter/crafted.h"
#include "tests/converter/test_pictures.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace crafted;

struct Outcome {
  int status;
  std::string err;
};

// vgakit-picture as a user runs it in `dir`, writing into dir/out, with the file on its
// standard input when `piped`.
Outcome convert(const std::string& dir, const std::string& file, bool piped = false,
            const std::string& options = "") {
  std::string cmd = "cd '" + dir + "' && " + std::string(VGAKIT_BIN_DIR) + "/vgakit-picture " +
                    (piped ? "- < '" + file + "'" : "'" + file + "'") + " --out out " + options +
                    " 2> err";
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          testing_support::read_file(dir + "/err")};
}

TEST(CraftedInput, EachFileGetsOneLineOrConvertsAndNoneCostsMuch) {
  std::string dir = testing_support::make_temp_dir();
  Bytes small_png = test_pictures::png_bytes(64, 48, 8, false, nullptr);
  test_pictures::Painter grey = [](int x, int y) {
    return test_pictures::Rgba{uint16_t(x * 4), uint16_t(y * 4), 128, 255};
  };
  Bytes whole_png = test_pictures::png_bytes(64, 48, 8, false, &grey);
  ASSERT_TRUE(test_pictures::write_jpeg(dir + "/photo.jpg", 64, 48, grey));
  Bytes whole_jpeg = text(testing_support::read_file(dir + "/photo.jpg"));
  ASSERT_TRUE(test_pictures::write_gif(dir + "/drawing.gif", 64, 48, {255, 0, 0, 0, 0, 255},
                                       [](int x, int) { return uint8_t(x >= 32); }));
  Bytes whole_gif = text(testing_support::read_file(dir + "/drawing.gif"));
  // 2 x 1 pixels of 16 bits: red 0x8080 and white.
  Bytes ppm16 = text("P6\n2 1\n65535\n") + Bytes{0x80, 0x80, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
  Bytes bmp_whole = bmp_header(4, 2, 24) + Bytes(2 * 12, 200);
  Bytes tga_whole = tga_header(4, 2, 2) + Bytes(4 * 2 * 3, 100);
  Bytes ppm_whole = text("P6\n4 2\n255\n") + Bytes(4 * 2 * 3, 50);
  Bytes ihdr_60000 = png_chunk("IHDR", be(60000, 4) + be(60000, 4) + Bytes{8, 2, 0, 0, 0});
  Bytes ihdr_zero = png_chunk("IHDR", be(320, 4) + be(0, 4) + Bytes{8, 2, 0, 0, 0});
  Bytes png_sig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Frames 0xC9 and 0xCA: sequential and progressive arithmetic coding, 4 bytes of data.
  Bytes arithmetic_8192 = jpeg(0xC9, {}, 63, Bytes(4, 0), 8192, 8192);
  Bytes progressive_arithmetic_8192 = jpeg(0xCA, {}, 0, Bytes(4, 0), 8192, 8192);

  auto cut_short = [](const char* format, const char* size) {
    return std::string("cut short: the file ends before the ") + format + " picture's " + size +
           " pixels";
  };
  struct Case {
    const char* name;
    Bytes bytes;
    int status;
    std::string why;  // after "'file': "; empty for a picture that converts
  } cases[] = {
      {"16-bit PNM, header only", text("P6\n2000 2000\n65535\n"), 1, cut_short("PNM", "2000 x 2000")},
      {"16-bit PNM", ppm16, 0, ""},
      {"PNM header of 8192 x 8192", text("P6\n8192 8192\n255\n"), 1, cut_short("PNM", "8192 x 8192")},
      {"PNM with a width of 13 digits", text("P5 2999999999999 2\n255\n") + Bytes(8, 0), 1,
       "a damaged PNM picture (a number of more than 9 digits in its header)"},
      {"PNM, a row short", cut(ppm_whole, ppm_whole.size() - 12), 1, cut_short("PNM", "4 x 2")},
      {"PNM", ppm_whole, 0, ""},
      {"BMP header of 8000 x 8000", bmp_header(8000, 8000, 24), 1, cut_short("BMP", "8000 x 8000")},
      {"BMP, a row short", cut(bmp_whole, bmp_whole.size() - 12), 1, cut_short("BMP", "4 x 2")},
      {"BMP", bmp_whole, 0, ""},
      {"TGA header of 8000 x 8000", tga_header(8000, 8000, 2), 1, cut_short("TGA", "8000 x 8000")},
      {"run-length TGA header of 8000 x 8000", tga_header(8000, 8000, 10), 1,
       cut_short("TGA", "8000 x 8000")},
      {"TGA, a row short", cut(tga_whole, tga_whole.size() - 12), 1, cut_short("TGA", "4 x 2")},
      {"TGA", tga_whole, 0, ""},
      {"PSD header of 8000 x 8000", psd_header(8000, 8000, 0), 1, cut_short("PSD", "8000 x 8000")},
      {"packed PSD header of 8000 x 8000", psd_header(8000, 8000, 1), 1,
       cut_short("PSD", "8000 x 8000")},
      // Black under an alpha of 1: stb's removal of a white matte would divide it out of a
      // byte's range.
      {"PSD of four channels", psd_header(2, 1, 0, 4) + Bytes{0, 0, 0, 0, 0, 0, 1, 1}, 1,
       "a PSD picture of 4 channels, which is not read (at most 3: save it as PNG to keep its "
       "transparency)"},
      {"GIF header of 8000 x 8000", gif_header(8000, 8000), 1, cut_short("GIF", "8000 x 8000")},
      {"GIF cut in its picture", cut(whole_gif, whole_gif.size() - 8), 1, cut_short("GIF", "64 x 48")},
      {"GIF cut before its picture", cut(whole_gif, 100), 1,
       "cut short: the GIF file ends before its first picture"},
      {"GIF", whole_gif, 0, ""},
      {"HDR header of 8192 x 8192", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n"),
       1, "not a picture that can be read (not PNG, JPEG, GIF, BMP, PSD, PNM or TGA)"},
      {"PNG of 60000 x 60000", png_sig + ihdr_60000, 1,
       "60000 x 60000 pixels is beyond the 64 megapixels accepted"},
      {"PNG of 320 x 0", png_sig + ihdr_zero, 1, "a picture of no pixels (320 x 0 pixels)"},
      {"PNG header only", small_png, 1, cut_short("PNG", "64 x 48")},
      {"PNG cut in its header", cut(small_png, 20), 1, "cut short: the PNG file ends in its header"},
      {"PNG cut before its end", cut(whole_png, whole_png.size() - 20), 1, cut_short("PNG", "64 x 48")},
      {"JPEG cut in half", cut(whole_jpeg, whole_jpeg.size() / 2), 1, cut_short("JPEG", "64 x 48")},
      {"JPEG cut in its header", cut(whole_jpeg, 100), 1, "cut short: the JPEG file ends in its header"},
      {"JPEG with 300 codes in a Huffman table", jpeg(0xC0, too_many_codes(), 63, Bytes(8, 0)), 1,
       "a damaged JPEG picture (Bogus Huffman table definition)"},
      {"progressive JPEG whose scan uses an undefined Huffman table", jpeg(0xC2, {}, 0, Bytes(8, 0x55)),
       1, "a damaged JPEG picture (Huffman table 0x00 was not defined)"},
      // Arithmetic coding can hold a picture of one colour in a few bytes: beyond a megapixel
      // the data must give a bit to each 8 x 8 block (1M blocks: 131072 bytes), as Huffman
      // coding always does, before the picture is allocated.
      {"arithmetic-coded JPEG header of 8192 x 8192, cut in its scan", cut(arithmetic_8192, arithmetic_8192.size() - 2),
       1, cut_short("JPEG", "8192 x 8192")},
      {"progressive arithmetic-coded JPEG header of 8192 x 8192, cut in its scan",
       cut(progressive_arithmetic_8192, progressive_arithmetic_8192.size() - 2), 1,
       cut_short("JPEG", "8192 x 8192")},
      {"arithmetic-coded JPEG of 8192 x 8192 in 6 bytes", arithmetic_8192, 1,
       "the JPEG picture's 8192 x 8192 pixels come in 6 bytes of arithmetic-coded data, fewer "
       "than the 131072 the converter takes (a bit an 8 x 8 block)"},
      {"progressive arithmetic-coded JPEG of 8192 x 8192 in 6 bytes", progressive_arithmetic_8192, 1,
       "the JPEG picture's 8192 x 8192 pixels come in 6 bytes of arithmetic-coded data, fewer "
       "than the 131072 the converter takes (a bit an 8 x 8 block)"},
      // A megapixel of one grey (the decoder reads zeros after the data ends with its marker).
      {"arithmetic-coded JPEG of 1024 x 1024 in 6 bytes", jpeg(0xC9, {}, 63, Bytes(4, 0), 1024, 1024),
       0, ""},
      {"empty file", {}, 1, "empty, not a picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/input";
    ASSERT_TRUE(testing_support::write_file(file, c.bytes));
    std::filesystem::remove_all(dir + "/out");
    Outcome r = convert(dir, file);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.status ? "vgakit-picture: '" + file + "': " + c.why + "\n" : "");
    EXPECT_EQ(std::filesystem::exists(dir + "/out/butrscrn.bmp"), c.status == 0);
    // The browser build reads the header of what it hands to the browser's decoders first:
    // it takes every picture that converts here and refuses the others with the same line,
    // but for a damaged Huffman table, which only a decoder sees.
    if (!converter::declared_format(c.bytes.data(), c.bytes.size())) continue;
    converter::Declared declared;
    std::string why;
    bool taken = converter::read_declared(converter::Encoded{c.bytes.data(), c.bytes.size()},
                                          &declared, &why);
    if (c.status == 0)
      EXPECT_TRUE(taken) << why;
    else if (!taken)
      EXPECT_EQ(why, c.why);
    else
      EXPECT_NE(std::string(c.name).find("Huffman"), std::string::npos);
  }
}

// The 16-bit PNM's samples as they are: red 0x8080 is 128 (not 0x80 read as one byte's worth,
// nor the next sample), white is 255.
TEST(CraftedInput, A16BitPnmKeepsItsSamples) {
  std::string dir = testing_support::make_temp_dir();
  Bytes red = {0x80, 0x80, 0, 0, 0, 0}, white(6, 255);
  std::string file = dir + "/wide.ppm";
  ASSERT_TRUE(testing_support::write_file(
      file, text("P6\n4 1\n65535\n") + red + red + white + white));
  Outcome r = convert(dir, file, false, "--fit=stretch");
  ASSERT_EQ(r.status, 0) << r.err;
  testing_support::MachineFixture f;
  Picture P{};
  ASSERT_EQ(LoadBMP((dir + "/out/butr24.bmp").c_str(), P), 0);
  const uint8_t* rgb = P.picture.host();
  // The left half red, the right half white, each two source pixels wide.
  EXPECT_EQ(rgb[3 * 10 + 0], 128);
  EXPECT_EQ(rgb[3 * 10 + 1], 0);
  EXPECT_EQ(rgb[3 * 150 + 0], 255);
  EXPECT_EQ(rgb[3 * 150 + 2], 255);
}

// Standard input: a PNG, and a cut one, through a pipe.
TEST(CraftedInput, StandardInputIsReadWhole) {
  std::string dir = testing_support::make_temp_dir();
  std::string file = dir + "/in.png";
  ASSERT_TRUE(test_pictures::write_png(file, 40, 30, 8, false, [](int, int) {
    return test_pictures::Rgba{10, 200, 30, 255};
  }));
  Outcome r = convert(dir, file, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/butr24.bmp"));
  std::string bytes = testing_support::read_file(file);
  ASSERT_TRUE(testing_support::write_file(file, cut(text(bytes), 60)));
  std::filesystem::remove_all(dir + "/out");
  r = convert(dir, file, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vgakit-picture: standard input: " + std::string("cut short: the file ends before the PNG picture's 40 x 30 pixels\n"));
}

}  // namespace
