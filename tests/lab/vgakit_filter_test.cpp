// vgakit-filter as a user runs it: the sample pictures through all 38 kernels against the
// programs' own screens and filters, custom kernels against a small computation here,
// --explain's figures against the output for every pixel, and bad inputs. Also the lab's
// explanation of every byte of the 320 x 200 sample for every kernel.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "filters/common/demo.h"
#include "lab/lab.h"
#include "lib/bmp.h"
#include "lib/filter.h"
#include "tests/lib/bmp_fixture.h"
#include "tests/support/demo_checks.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demo_checks::WriteFile;
using testing_support::PngImage;
using testing_support::read_png;
using testing_support::RunResult;
namespace fs = std::filesystem;

const std::string kAssets = VGAKIT_ASSETS_DIR;

// The tests give whole paths in files and bare names in args, and look for the output under the
// result's dir. An entry written path=name gives the file another name there.
RunResult Filter(const std::vector<std::string>& args, const std::vector<std::string>& files = {}) {
  testing_support::RunOptions how;
  how.machine_options = false;
  return testing_support::run_program("vgakit-filter", args, files, how);
}

uint8_t Dac(uint8_t eight_bit) {  // a file's colour as the loader and the DAC give it back
  // The two low bits are lost and the two high bits of the six take their place: 255 becomes 63
  // and comes back as 255, while 100 becomes 25 and comes back as 101.
  const uint8_t six = uint8_t(eight_bit >> 2);
  return uint8_t((six << 2) | (six >> 4));
}

// The filter worked out here: the exact sum, then wrapped to signed 16 bits, divided
// truncating toward zero, 0 for zero or less, else the low eight bits. The border copied.
Bytes Expected(const Bytes& src, int w, int h, int bpp, const std::vector<int>& k) {
  // The copy gives the border its bytes, since the loops leave out the outermost rows and columns.
  // Sums are read from src and never from out, so a filtered byte does not feed its neighbours.
  Bytes out = src;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x)
      for (int c = 0; c < bpp; ++c) {
        int32_t exact = 0;
        // i runs over the 3 x 3 neighbourhood row by row: 0 is the upper left, 4 the pixel itself,
        // 8 the lower right. The offset is scaled by bpp, so a channel is summed only with itself.
        for (int i = 0; i < 9; ++i)
          exact += k[i] * src[((y + i / 3 - 1) * w + x + i % 3 - 1) * bpp + c];
        // Nine times 127 x 255 is 291465; adding 32768 gives 324233, the mask leaves 62089, and
        // the result is 29321. Wrapping once at the end equals wrapping after each product, as
        // both work modulo 65536.
        const int32_t wrapped = ((exact + 32768) & 0xFFFF) - 32768;
        const int32_t q = wrapped / k[9];
        // A quotient of 300 is stored as 44 and one of 256 as 0, not as 255: large results are
        // cut, and only those below zero are clamped.
        out[(y * w + x) * bpp + c] = q > 0 ? uint8_t(q & 0xFF) : 0;
      }
  return out;
}

// One picture in two forms: pixels is what the test computes from, with three bytes a pixel in the
// order red, green, blue when bpp is 3, and file is the same picture as a BMP for the program to
// read.
struct Fixture {
  int w, h, bpp;
  Bytes pixels;  // top row first
  Bytes file;
};

// Random bytes: values across 0 .. 255 make every kernel wrap, truncate and clamp somewhere.
Fixture MakeFixture(int w, int h, int bpp, unsigned seed) {
  Fixture f{w, h, bpp, Bytes(size_t(w) * h * bpp), {}};
  // A fixed seed gives the same picture on every run, so a failure can be repeated.
  std::mt19937 gen(seed);
  for (auto& v : f.pixels) v = uint8_t(gen());
  if (bpp == 1) {
    f.file = bmp_fixture::picture8(w, h, f.pixels);
  } else {
    // A 24-bit BMP stores blue, green, red, so the first and third byte of each pixel change
    // places. Without this the program's red would be compared with the blue here.
    Bytes bgr(f.pixels.size());
    for (size_t i = 0; i < bgr.size(); i += 3)
      bgr[i] = f.pixels[i + 2], bgr[i + 1] = f.pixels[i + 1], bgr[i + 2] = f.pixels[i];
    f.file = bmp_fixture::file_header();
    bmp_fixture::append(f.file, bmp_fixture::info_header(w, h, 24));
    bmp_fixture::append(f.file, bmp_fixture::rows(bgr, w, h, 3));
  }
  return f;
}

// The table is flat, ten numbers a kernel: nine coefficients and then the divisor. Kernel k starts
// at 10 * k, and k must be 0 to 37.
std::vector<int> TableKernel(int k) {
  return std::vector<int>(&Filters[10 * k], &Filters[10 * k + 10]);
}

// Makes the text of a custom kernel, the coefficients parted by spaces and the divisor after a
// slash: the last of the kernels below becomes "--kernel=0 0 0 0 100 0 0 0 0 / 99".
std::string KernelArg(const std::vector<int>& k) {
  std::string s = "--kernel=";
  for (int i = 0; i < 9; ++i) s += std::to_string(k[i]) + " ";
  return s + "/ " + std::to_string(k[9]);
}

// Kernels of one's own: the 16-bit sum wraps (nine times 127), the extremes of a byte's
// coefficient, a negative divisor, a divisor that truncates most sums.
const std::vector<std::vector<int>> kOwnKernels = {
    {127, 127, 127, 127, 127, 127, 127, 127, 127, 7},
    {-128, -128, -128, -128, 127, -128, -128, -128, -128, 1},
    {1, 2, 3, -4, 5, -6, 7, -8, 9, -3},
    {0, 0, 0, 0, 100, 0, 0, 0, 0, 99},
};

TEST(VgakitFilter, TrueColourEqualsKernelshowsScreens) {
  std::string keys = "--keys=";
  // One key for each of the 39 screens: the first, and then one for each of the 38 kernels.
  for (int i = 0; i < 39; ++i) keys += "a ";
  RunResult show = testing_support::run_program("kernelshow", {keys},
                                                {kAssets + "/butr24.bmp"});
  ASSERT_EQ(show.status, 0) << show.err;
  ASSERT_EQ(show.shots(), 39);
  for (int k = 0; k < 38; ++k) {
    RunResult r = Filter({"butr24.bmp", "--depth=24", "--kernel=" + std::to_string(k), "-o",
                          "out.png"},
                         {kAssets + "/butr24.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const PngImage out = read_png(r.dir + "/out.png");
    // Shots are counted from 1 and the first is not a kernel's, so kernel 0 is shot 2 and kernel
    // 37 is shot 39.
    const PngImage screen = show.shot(2 + k);
    ASSERT_TRUE(out.ok && !out.indexed && out.width == 160 && out.height == 120);
    ASSERT_TRUE(screen.ok && !screen.indexed && screen.width == 320);
    // Differences are counted and checked once per kernel, so a wrong kernel gives one failure and
    // not up to 57600. Only the screen's top left 160 x 120 is compared; b counts bytes, with rows
    // of 480 in the output and 960 on the screen.
    int differ = 0;
    for (int y = 0; y < 120; ++y)
      for (int b = 0; b < 160 * 3; ++b)
        differ += out.pixels[y * 480 + b] != screen.pixels[y * 960 + b];
    EXPECT_EQ(differ, 0) << "kernel " << k;
  }
}

TEST(VgakitFilter, TwoHundredFiftySixColoursEqualTheProgramsFilter) {
  // Made before the pictures are loaded and destroyed after the last Release, because the loader
  // and the filter run inside this test and not in a program of their own.
  testing_support::MachineFixture m;
  Picture loaded{};
  ASSERT_EQ(LoadBMP((kAssets + "/butrscrn.bmp").c_str(), loaded), 0);
  Bytes palette(768);
  // The loaded entries have six bits and the PNG's eight, so they are widened as Dac does it: 63
  // becomes 255.
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t((loaded.palette[i] << 2) | (loaded.palette[i] >> 4));
  for (int k = 0; k < 38; ++k) {
    Picture filtered{};
    // The last argument is the place of the kernel's first number in the table, not the kernel's
    // number: kernel 3 is 30.
    ASSERT_EQ(vgakit::filter::Filter(loaded, filtered, uint16_t(10 * k)), 0);
    // The 320 x 200 bytes are copied out before Release gives the picture back; the order of these
    // two lines matters.
    const Bytes expected(filtered.picture.host(), filtered.picture.host() + 64000);
    vgakit::filterdemo::Release(filtered);
    RunResult r = Filter({"butrscrn.bmp", "--kernel=" + std::to_string(k), "--out", "o"},
                         {kAssets + "/butrscrn.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --out the program makes up the name itself: the input's name without its ending, then
    // -k and the kernel's number.
    const PngImage out = read_png(r.dir + "/o/butrscrn-k" + std::to_string(k) + ".png");
    ASSERT_TRUE(out.ok && out.indexed && out.width == 320 && out.height == 200);
    EXPECT_EQ(out.pixels, expected) << "kernel " << k;
    EXPECT_EQ(out.palette, palette);
  }
  // Released only after the loop, since each kernel filters this same picture.
  vgakit::filterdemo::Release(loaded);
}

TEST(VgakitFilter, KernelsAgainstTheComputationHere) {
  // Both widths give rows that BMP must pad to a multiple of four bytes: 17 to 20, and 13 x 3 = 39
  // to 40. A reader that forgot the padding would shear the picture.
  const Fixture f8 = MakeFixture(17, 11, 1, 5), f24 = MakeFixture(13, 9, 3, 6);
  std::vector<std::vector<int>> kernels = kOwnKernels;
  // Two of the table's kernels, here spelled out as numbers, so they go the same way as a user's
  // own kernel.
  kernels.push_back(TableKernel(5));
  kernels.push_back(TableKernel(23));
  for (const Fixture* f : {&f8, &f24}) {
    for (const auto& k : kernels) {
      RunResult r = Filter({"in.bmp", f->bpp == 3 ? "--depth=24" : "--depth=8", KernelArg(k),
                            "-o", "out.png"},
                           {WriteFile("in.bmp", f->file)});
      ASSERT_EQ(r.status, 0) << r.err;
      const PngImage out = read_png(r.dir + "/out.png");
      ASSERT_TRUE(out.ok && out.width == f->w && out.height == f->h);
      EXPECT_EQ(out.pixels, Expected(f->pixels, f->w, f->h, f->bpp, k))
          << KernelArg(k) << " in " << 8 * f->bpp << " bits";
      // Only the 8-bit picture has a colour table to compare.
      if (f->bpp == 1) {
        for (int i = 0; i < 256; ++i) {
          const auto c = bmp_fixture::table_colour(i);
          EXPECT_EQ(out.palette[3 * i], Dac(c.red));
          EXPECT_EQ(out.palette[3 * i + 2], Dac(c.blue));
        }
      }
    }
  }
}

// --explain for every pixel of a small picture, every kernel of the table and the own ones,
// in both depths: each figure checked against the picture, the kernel and the output file.
struct Explained {
  // On the border only this and stored are filled in; the vectors stay empty, so they may be
  // indexed only when it is false.
  bool border = false;
  // Nine entries each, in the order of the kernel's coefficients. The sums are the running ones,
  // after any wrap.
  std::vector<int> source, products, sums, coefficients;
  std::vector<bool> wrapped;
  // The -1 is no byte's value, so a channel whose text was never read cannot pass for a match.
  int dividend = 0, quotient = 0, stored = -1;
};

// The blocks of one pixel's text, one per channel; the lines as explanation_text makes them.
std::vector<Explained> ParsePixel(std::istringstream& in, int bpp) {
  // The stream must stand at a pixel's first line, and exactly that pixel's lines must be taken,
  // or the pixels after it are misread: 3 for a border pixel, else 18 in 8 bits and 56 in 24.
  std::vector<Explained> out(bpp);
  std::string line;
  std::getline(in, line);  // "pixel X,Y of ..."
  // The second line tells the kinds apart: the border's note, else the neighbourhood's heading in
  // 8 bits or the first channel's line in 24.
  std::getline(in, line);
  if (line.rfind("on the border", 0) == 0) {
    // One number per channel follows the colon.
    std::getline(in, line);
    std::istringstream s(line.substr(line.find(':') + 1));
    for (auto& e : out) e.border = true, s >> e.stored;
    return out;
  }
  // The groups are the coefficient, the source byte, the product, the running sum and, only where
  // the sum wrapped, the note of it. The patterns are static so that they are built once and not
  // for each pixel.
  static const std::regex product(
      R"(\(\d+,\d+\)\s+(-?\d+) x\s+(\d+) =\s+(-?\d+)   sum\s+(-?\d+)(   wrapped.*)?)");
  static const std::regex division(R"(division: (-?\d+) / -?\d+ = (-?\d+).*)");
  for (int c = 0; c < bpp; ++c) {
    Explained& e = out[c];
    if (bpp == 3) std::getline(in, line);  // "the neighbourhood", after the channel's line
    for (int r = 0; r < 3; ++r) {
      std::getline(in, line);
      std::istringstream s(line);
      // Reads numbers until the line runs out, so the three rows make source[0] to source[8] in
      // kernel order.
      for (int v; s >> v;) e.source.push_back(v);
    }
    std::getline(in, line);  // "the nine products ..."
    for (int i = 0; i < 9; ++i) {
      std::getline(in, line);
      std::smatch m;
      const std::string trimmed = line.substr(line.find('('));
      if (!std::regex_match(trimmed, m, product)) {
        ADD_FAILURE() << "not a product line: " << line;
        // Gives up on the whole pixel: this channel and those after it keep stored at -1, which
        // the caller's ASSERT then catches.
        return out;
      }
      e.coefficients.push_back(std::stoi(m[1]));
      e.products.push_back(std::stoi(m[3]));
      e.sums.push_back(std::stoi(m[4]));
      e.wrapped.push_back(m[5].matched);
      // The byte shown in the product must be the one printed in the neighbourhood above it.
      if (std::stoi(m[2]) != e.source[i]) ADD_FAILURE() << "a byte not the neighbourhood's: " << line;
    }
    std::getline(in, line);
    std::smatch m;
    const std::string trimmed = line.substr(line.find_first_not_of(' '));
    // This line carries no numbers. Both figures are 0, which still agrees with the caller's
    // check, as 0 divided by the divisor is 0.
    if (trimmed == "division: the sum is 0, not divided") {
      e.dividend = e.quotient = 0;
    } else if (std::regex_match(trimmed, m, division)) {
      e.dividend = std::stoi(m[1]), e.quotient = std::stoi(m[2]);
    } else {
      ADD_FAILURE() << "not a division line: " << line;
    }
    std::getline(in, line);  // the rule
    std::getline(in, line);
    e.stored = std::stoi(line.substr(line.find(':') + 1));
    // Only the first two channels are followed by another channel's line; after the third comes
    // the closing line, taken below the loop.
    if (bpp == 3 && c < 2) std::getline(in, line);  // the next channel's line
  }
  if (bpp == 3) std::getline(in, line);  // "stored: r g b"
  return out;
}

TEST(VgakitFilter, ExplainHoldsForEveryPixel) {
  // The pictures are small because each of their 63 and 30 pixels is explained for 42 kernels,
  // with one run of the program per kernel and picture.
  const Fixture f8 = MakeFixture(9, 7, 1, 11), f24 = MakeFixture(6, 5, 3, 12);
  std::vector<std::vector<int>> kernels = kOwnKernels;
  for (int k = 0; k < 38; ++k) kernels.push_back(TableKernel(k));
  int wraps = 0;
  for (const Fixture* f : {&f8, &f24}) {
    // The empty third argument is a slot that the loop fills with the kernel.
    std::vector<std::string> args = {"in.bmp", f->bpp == 3 ? "--depth=24" : "--depth=8", "",
                                     "-o", "out.png"};
    // Asked for row by row, the same order in which the answers are parsed below; the two loops
    // must stay alike.
    for (int y = 0; y < f->h; ++y)
      for (int x = 0; x < f->w; ++x)
        args.push_back("--explain=" + std::to_string(x) + "," + std::to_string(y));
    for (size_t n = 0; n < kernels.size(); ++n) {
      const auto& k = kernels[n];
      // The first four are given as numbers and the rest by their place in the table: n = 4 is
      // --kernel=0 and n = 41 is --kernel=37.
      args[2] = n < kOwnKernels.size() ? KernelArg(k) : "--kernel=" + std::to_string(n - kOwnKernels.size());
      RunResult r = Filter(args, {WriteFile("in.bmp", f->file)});
      ASSERT_EQ(r.status, 0) << r.err;
      const PngImage out = read_png(r.dir + "/out.png");
      ASSERT_TRUE(out.ok);
      // One stream for the whole run, so each pixel's parse begins where the one before it
      // stopped.
      std::istringstream in(r.out);
      for (int y = 0; y < f->h; ++y)
        for (int x = 0; x < f->w; ++x) {
          const auto pixel = ParsePixel(in, f->bpp);
          for (int c = 0; c < f->bpp; ++c) {
            const Explained& e = pixel[c];
            const size_t at = (size_t(y) * f->w + x) * f->bpp + c;
            SCOPED_TRACE(args[2] + " pixel " + std::to_string(x) + "," + std::to_string(y) +
                         " channel " + std::to_string(c));
            // These two are ASSERTs because the checks below index the nine figures, which are
            // missing when the parse gave up or took the pixel for a border one.
            ASSERT_EQ(e.stored, out.pixels[at]);
            const bool border = x == 0 || y == 0 || x == f->w - 1 || y == f->h - 1;
            ASSERT_EQ(e.border, border);
            if (border) {
              EXPECT_EQ(e.stored, f->pixels[at]);
              continue;
            }
            int32_t exact = 0;
            for (int i = 0; i < 9; ++i) {
              const int v = f->pixels[((y + i / 3 - 1) * f->w + x + i % 3 - 1) * f->bpp + c];
              EXPECT_EQ(e.source[i], v);
              EXPECT_EQ(e.coefficients[i], k[i]);
              EXPECT_EQ(e.products[i], k[i] * v);
              // The sum before this product, already wrapped. With 127 and bytes of 255 the first
              // sum is 32385; the second would be 64770 and is -766, so the second line must carry
              // the wrap's note.
              const int32_t before = i == 0 ? 0 : e.sums[i - 1];
              exact += k[i] * v;
              EXPECT_EQ(e.sums[i], ((exact + 32768) & 0xFFFF) - 32768);
              EXPECT_EQ(e.wrapped[i], before + e.products[i] != e.sums[i]);
              wraps += e.wrapped[i];
            }
            EXPECT_EQ(e.dividend, e.sums[8]);
            EXPECT_EQ(e.quotient, e.dividend / k[9]);
            EXPECT_EQ(e.stored, e.quotient > 0 ? (e.quotient & 0xFF) : 0);
          }
        }
    }
  }
  // Guards the test itself: without a single wrap, the checks of the wrapped lines would have
  // shown nothing.
  EXPECT_GT(wraps, 0) << "no wrap was explained";
}

// The lab's figures for every byte of the 320 x 200 sample, for every kernel, are those of
// the filtered picture (the programs' filter), and add up as the filter is defined.
TEST(LabExplain, EveryByteOfTheSampleForEveryKernel) {
  vgakit::lab::Screen source;
  std::string error;
  ASSERT_TRUE(vgakit::lab::load_picture(kAssets + "/butrscrn.bmp", 8, &source, &error)) << error;
  ASSERT_EQ(source.width, 320);
  for (int k = 0; k < 38; ++k) {
    vgakit::lab::Kernel kernel;
    ASSERT_TRUE(vgakit::lab::parse_kernel(std::to_string(k), &kernel, &error));
    const vgakit::lab::Screen filtered = vgakit::lab::filter(source, kernel);
    const auto figures = vgakit::lab::explain(source, kernel);
    ASSERT_EQ(figures.size(), filtered.pixels.size());
    int wrong = 0;
    for (size_t i = 0; i < figures.size(); ++i) {
      const auto& s = figures[i].steps;
      // The stored byte is compared on the border too; the sums are followed only for computed
      // bytes.
      wrong += s.stored != filtered.pixels[i];
      if (figures[i].border) continue;
      int16_t sum = 0;
      for (int t = 0; t < 9; ++t) {
        const uint8_t v = source.pixels[(s.y + t / 3 - 1) * 320 + s.x + t % 3 - 1];
        // Narrowed after each product, so this sum wraps at the same step as the running sums it
        // is compared with.
        sum = int16_t(sum + kernel.values[t] * v);
        wrong += s.source[t] != v || s.sums[t] != sum;
      }
    }
    EXPECT_EQ(wrong, 0) << "kernel " << k;
  }
}

TEST(VgakitFilter, AConvertedPictureIsWhatVgakitPictureMakes) {
  const std::string input = std::string(VGAKIT_ASSETS_DIR) + "/../docs/gradmag1.png";
  testing_support::RunOptions how;
  how.machine_options = false;
  // Converts the PNG on its own first; the filter must then give the same result from the PNG
  // itself as from the BMP made here.
  RunResult converted = testing_support::run_program("vgakit-picture", {"in.png", "--out", "c"},
                                                     {input + "=in.png"}, how);
  ASSERT_EQ(converted.status, 0) << converted.err;
  for (const char* depth : {"--depth=8", "--depth=24"}) {
    // The text before the number is eight characters long, so depth[8] is its first digit: '8' for
    // 8 and '2' for 24. It picks the converted file, and further down the expected width.
    const std::string bmp = converted.dir + (depth[8] == '8' ? "/c/butrscrn.bmp" : "/c/butr24.bmp");
    RunResult a = Filter({"in.png", depth, "--kernel=34", "-o", "a.png"}, {input + "=in.png"});
    RunResult b = Filter({"in.bmp", depth, "--kernel=34", "-o", "b.png"}, {bmp + "=in.bmp"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const PngImage pa = read_png(a.dir + "/a.png"), pb = read_png(b.dir + "/b.png");
    ASSERT_TRUE(pa.ok && pb.ok);
    EXPECT_EQ(pa.width, depth[8] == '8' ? 320 : 160);
    EXPECT_EQ(pa.pixels, pb.pixels) << depth;
    EXPECT_EQ(pa.palette, pb.palette) << depth;
  }
}

// Bad inputs: one line naming the file or the argument, status 1 or 2, no file written.
TEST(VgakitFilter, BadInputs) {
  const std::string good = kAssets + "/butrscrn.bmp";
  struct Case {
    std::vector<std::string> args;
    // 2 for arguments that are wrong in themselves, 1 for files that cannot be read or written.
    int status;
    // A part of the message that must appear on standard error, not the whole line.
    std::string names;
  } cases[] = {
      {{"missing.png", "--kernel=1", "--out", "o"}, 1, "'missing.png': cannot open"},
      {{"text.png", "--kernel=1", "--out", "o"}, 1, "'text.png': not a picture"},
      {{kAssets, "--kernel=1", "--out", "o"}, 1, "': is a directory"},
      {{"butrscrn.bmp", "--kernel=38", "--out", "o"}, 2, "--kernel: the table's kernels are 0 to 37"},
      {{"butrscrn.bmp", "--kernel=1 2 3", "--out", "o"}, 2, "--kernel: expected"},
      {{"butrscrn.bmp", "--kernel=1 1 1 1 1 1 1 1 1 / 0", "--out", "o"}, 2, "divisor cannot be 0"},
      {{"butrscrn.bmp", "--kernel=1 1 1 1 200 1 1 1 1 / 1", "--out", "o"}, 2, "200 is beyond"},
      {{"butrscrn.bmp", "--kernel=1 x 1", "--out", "o"}, 2, "'x 1' is not a number"},
      {{"butrscrn.bmp", "--out", "o"}, 2, "which kernel?"},
      {{"--kernel=1", "--out", "o"}, 2, "which picture?"},
      {{"butrscrn.bmp", "--kernel=1", "--depth=16", "--out", "o"}, 2, "--depth: expected 8 or 24"},
      {{"butrscrn.bmp", "--kernel=1", "--explain=320,0", "--out", "o"}, 2,
       "--explain: 320,0 is outside the 320 x 200 picture"},
      {{"butrscrn.bmp", "--kernel=1", "--explain=1;2", "--out", "o"}, 2, "--explain: expected X,Y"},
      {{"butrscrn.bmp", "--kernel=1", "--explain=9999999999,1", "--out", "o"}, 2,
       "--explain: expected X,Y, not '9999999999,1'"},
      {{"butrscrn.bmp", "butrscrn.bmp", "--kernel=1", "-o", "o/x.png"}, 2, "-o takes one INPUT"},
      {{"butrscrn.bmp", "other/butrscrn.bmp", "--kernel=1", "--out", "o"}, 2, "would both go to"},
      {{"butrscrn.bmp", "--kernel=1", "--frobnicate", "--out", "o"}, 2, "unknown option '--frobnicate'"},
      {{"butrscrn.bmp", "--kernel=1", "--out", "file"}, 1, "'file': cannot make the directory"},
      {{"butrscrn.bmp", "--kernel=1", "-o", "o/no/such/x.png"}, 1, "'o/no/such/x.png': cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    // The cases share these files: a text under a picture's name, and a plain file where one case
    // asks for a directory.
    RunResult r = Filter(c.args, {good, WriteFile("text.png", Bytes(40, 'x')),
                                  WriteFile("file", Bytes(3, 'x'))});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The output directory may have been made before the error was found, but nothing may be in
    // it.
    EXPECT_TRUE(!fs::exists(r.dir + "/o") || fs::is_empty(r.dir + "/o"));
  }
}

// Several inputs: a bad one is reported and the good ones are still written.
TEST(VgakitFilter, SeveralInputsOneBad) {
  // The missing file stands between two good ones, so the run must go on after the error and not
  // only keep what came before it.
  RunResult r = Filter({"butrscrn.bmp", "missing.bmp", "butr24.bmp", "--kernel=2", "--out", "o"},
                       {kAssets + "/butrscrn.bmp", kAssets + "/butr24.bmp"});
  EXPECT_EQ(r.status, 1);
  // The whole of standard error is compared, so the good inputs must add nothing to it.
  EXPECT_EQ(r.err, "vgakit-filter: 'missing.bmp': cannot open: No such file or directory\n");
  EXPECT_TRUE(read_png(r.dir + "/o/butrscrn-k2.png").ok);
  EXPECT_TRUE(read_png(r.dir + "/o/butr24-k2.png").ok);  // converted to 256 colours
  EXPECT_FALSE(fs::exists(r.dir + "/o/missing-k2.png"));
}

}  // namespace

namespace {

// A picture that is not a BMP the loader reads goes through a temporary file: in $TMPDIR when
// that is a directory, else /tmp, and gone after the run. Standard input ("-") is read as a
// file would be.
TEST(VgakitFilter, TheTemporaryFileGoesAndStandardInputIsAPicture) {
  std::string dir = testing_support::make_temp_dir();
  // Stands in for TMPDIR in two cases and must be empty again after the run, which shows that the
  // temporary file was removed.
  fs::create_directories(dir + "/empty");
  ASSERT_TRUE(testing_support::write_file(dir + "/a-file", Bytes(3, 'x')));
  fs::copy_file(kAssets + "/butr24.bmp", dir + "/in.bmp");
  const std::string bin = std::string(VGAKIT_BIN_DIR) + "/vgakit-filter";
  struct Case {
    const char* what;
    std::string tmpdir, input, out;
  } cases[] = {
      {"TMPDIR an empty directory", dir + "/empty", "in.bmp", "k.png"},
      {"TMPDIR missing", dir + "/missing", "in.bmp", "k.png"},
      {"TMPDIR a file", dir + "/a-file", "in.bmp", "k.png"},
      {"standard input", dir + "/empty", "- < in.bmp", "k.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the last case's output, so that a run which writes nothing cannot pass with the
    // old picture.
    fs::remove(dir + "/k.png");
    // Goes through a shell because the last case redirects standard input. TMPDIR is set for this
    // one command only, and err is written anew on each run.
    std::string cmd = "cd '" + dir + "' && TMPDIR='" + c.tmpdir + "' " + bin + " " + c.input +
                      " --kernel=3 -o " + c.out + " 2> err";
    int status = std::system(cmd.c_str());
    // The status is the shell's wait status: WEXITSTATUS means something only when WIFEXITED
    // holds, so that is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::read_file(dir + "/err");
    EXPECT_EQ(testing_support::read_file(dir + "/err"), "");
    // The 24-bit BMP converted to 256 colours: 320 x 200.
    PngImage png = read_png(dir + "/k.png");
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320);
    EXPECT_TRUE(fs::is_empty(dir + "/empty"));
  }
  // A missing TMPDIR is passed over, not created.
  EXPECT_FALSE(fs::exists(dir + "/missing"));
}

}  // namespace
