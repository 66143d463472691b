// Pictures of any size through vgakit-picture, each with the most memory the run may take
// (the child's peak resident size, from wait4): large legitimate pictures and files made to
// cost much (interlaced passes of a small file, a frame's minimal data, many scans, zeros that
// are no picture), written here by small generators. Then the rows' order and content as the
// decoders hand them on: interlaced PNG and GIF, a GIF's transparent colour, CMYK JPEG's
// inks, top-down BMP, PNM's largest sample value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "converter/decode.h"
#include "converter/fit.h"
#include "tests/converter/crafted.h"
#include "tests/converter/test_pictures.h"
#include "tests/support/run_program.h"

namespace {

using namespace crafted;

struct Outcome {
  int status = -1;
  std::string err;
  long peak_kb = 0;
};

// vgakit-picture on `file` (or on its standard input when `piped`) in `dir`, with its peak
// resident memory.
Outcome convert(const std::string& dir, const std::string& file, bool piped) {
  std::string err_path = dir + "/err";
  std::string bin = std::string(VGAKIT_BIN_DIR) + "/vgakit-picture";
  pid_t pid = fork();
  if (pid == 0) {
    int in = piped ? open(file.c_str(), O_RDONLY) : open("/dev/null", O_RDONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0), dup2(err, 2);
    std::string out = dir + "/out";
    const char* input = piped ? "-" : file.c_str();
    execl(bin.c_str(), "vgakit-picture", input, "--out", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Outcome r;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = testing_support::read_file(err_path);
  r.peak_kb = usage.ru_maxrss;
  return r;
}

// PNG rows of one value: filter byte 0 and zero samples (the palette's first colour, black),
// deflated as they are made, so that no generator holds them; Adam7's seven passes when
// interlaced.
Bytes zero_png(int width, int height, int depth, int colour, bool interlaced) {
  int channels = colour == 2 ? 3 : colour == 6 ? 4 : colour == 4 ? 2 : 1;
  auto row_bytes = [&](uint64_t cols) { return 1 + (cols * channels * depth + 7) / 8; };
  uint64_t raw = 0;
  if (!interlaced) {
    raw = uint64_t(height) * row_bytes(uint64_t(width));
  } else {
    const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
    const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      uint64_t cols = width > x0[p] ? uint64_t(width - x0[p] + dx[p] - 1) / dx[p] : 0;
      uint64_t rows = height > y0[p] ? uint64_t(height - y0[p] + dy[p] - 1) / dy[p] : 0;
      if (cols && rows) raw += rows * row_bytes(cols);
    }
  }
  z_stream z{};
  deflateInit(&z, 9);
  Bytes zeros(1 << 20, 0), packed, buffer(1 << 16);
  while (raw > 0 || z.avail_in > 0) {
    if (z.avail_in == 0) {
      size_t n = size_t(std::min<uint64_t>(raw, zeros.size()));
      z.next_in = zeros.data(), z.avail_in = uInt(n);
      raw -= n;
    }
    z.next_out = buffer.data(), z.avail_out = uInt(buffer.size());
    deflate(&z, Z_NO_FLUSH);
    packed.insert(packed.end(), buffer.data(), z.next_out);
  }
  int done = Z_OK;
  while (done != Z_STREAM_END) {
    z.next_out = buffer.data(), z.avail_out = uInt(buffer.size());
    done = deflate(&z, Z_FINISH);
    packed.insert(packed.end(), buffer.data(), z.next_out);
  }
  deflateEnd(&z);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png = png + png_chunk("IHDR", be(width, 4) + be(height, 4) +
                                    Bytes{uint8_t(depth), uint8_t(colour), 0, 0, uint8_t(interlaced)});
  if (colour == 3) png = png + png_chunk("PLTE", Bytes{0, 0, 0});
  return png + png_chunk("IDAT", packed) + png_chunk("IEND", {});
}

// A frame's data of two 3-bit codes (minimum code size 2): the clear code, 4, then colour 0,
// and the end of its blocks.
Bytes gif_clear_then_zeros() { return Bytes{2, 0x04, 0x00, 0}; }

constexpr long kMostKb = 32 * 1024;
// Under AddressSanitizer a process's size is its shadow memory's, and a child's peak starts
// at the size of the test process it was forked from: the bound is not measured there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

TEST(Streamed, LargeAndCraftedPicturesStayWithin32MB) {
  std::string dir = testing_support::make_temp_dir();
  std::string photo = dir + "/photo.jpg";
  ASSERT_TRUE(test_pictures::write_jpeg(photo, 4096, 4096, [](int x, int y) {
    return test_pictures::Rgba{uint16_t(x & 255), uint16_t(y & 255), uint16_t((x ^ y) & 255), 255};
  }));
  Bytes jpeg_4096 = text(testing_support::read_file(photo));
  // The frame's blocks end before its pixels do: giflib's "image defect".
  const std::string gif_defect = "a damaged GIF picture (Image is defective, decoding aborted)";
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool piped;
    std::string why;  // after "NAME: "; empty for a picture that converts
  } cases[] = {
      {"interlaced palette PNG of 8192 x 8192", [] { return zero_png(8192, 8192, 8, 3, true); },
       false, ""},
      {"interlaced 16-bit RGBA PNG of 8192 x 8192", [] { return zero_png(8192, 8192, 16, 6, true); },
       false, ""},
      {"RGB PNG of 8192 x 8192", [] { return zero_png(8192, 8192, 8, 2, false); }, false, ""},
      // Refused on its chunks' lengths, before its 64 megapixels are decoded.
      {"interlaced 16-bit RGBA PNG of 8192 x 8192 cut 1000 bytes short",
       [] {
         Bytes png = zero_png(8192, 8192, 16, 6, true);
         return cut(png, png.size() - 1000);
       },
       false, "cut short: the file ends before the PNG picture's 8192 x 8192 pixels"},
      {"RGB PNG of 8192 x 8192 on standard input", [] { return zero_png(8192, 8192, 8, 2, false); },
       true, ""},
      {"baseline JPEG of 4096 x 4096", [&] { return jpeg_4096; }, false, ""},
      {"GIF of 8192 x 8192 with a few bytes of data",
       [] { return gif_header(8192, 8192) + gif_clear_then_zeros() + Bytes{0x3B}; },
       false, gif_defect},
      {"JPEG of 200 scans", [] { return many_scans(200, 8192, 8192); }, false,
       "a JPEG picture of more than 64 scans, which is not read (encoders write about ten)"},
      {"64 MB of zeros", [] { return Bytes(64u << 20, 0); }, false,
       "not a picture that can be read (not PNG, JPEG, GIF, BMP, PSD, PNM or TGA)"},
      {"64 MB of zeros on standard input", [] { return Bytes(64u << 20, 0); }, true,
       "not a picture that can be read (not PNG, JPEG, GIF, BMP, PSD, PNM or TGA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/input";
    ASSERT_TRUE(testing_support::write_file(file, c.make()));
    std::filesystem::remove_all(dir + "/out");
    Outcome r = convert(dir, file, c.piped);
    std::string name = c.piped ? "standard input" : "'" + file + "'";
    EXPECT_EQ(r.status, c.why.empty() ? 0 : 1);
    EXPECT_EQ(r.err, c.why.empty() ? "" : "vgakit-picture: " + name + ": " + c.why + "\n");
    if (kPeakMeasured) {
      EXPECT_LE(r.peak_kb, kMostKb);
    }
  }
}

// The 24-bit file's pixels, top row first.
Bytes small_rgb(const std::string& bmp) {
  std::string b = testing_support::read_file(bmp);
  Bytes out;
  if (b.size() < 54 + 160 * 120 * 3) return out;
  for (int y = 119; y >= 0; --y)
    for (int x = 0; x < 160; ++x) {
      const char* p = &b[54 + (size_t(y) * 160 + x) * 3];
      out.insert(out.end(), {uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0])});
    }
  return out;
}

// An interlaced PNG or GIF converts as the same picture stored row by row, for sizes whose
// passes are partly empty (3 x 2), enlarged, and shrunk.
TEST(Streamed, InterlacedPngIsThePictureItHolds) {
  std::string dir = testing_support::make_temp_dir();
  test_pictures::Painter paint = [](int x, int y) {
    return test_pictures::Rgba{uint16_t(x * 37 % 256), uint16_t(y * 59 % 256),
                               uint16_t((x * y) % 256), 255};
  };
  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  auto index = [](int x, int y) { return uint8_t(x * 7 + y * 13); };
  for (auto [w, h] : {std::pair{3, 2}, std::pair{97, 61}, std::pair{700, 500}})
    for (const char* format : {"PNG", "GIF"}) {
      SCOPED_TRACE(std::string(format) + " of " + std::to_string(w) + " x " + std::to_string(h));
      std::string interlaced = dir + "/interlaced", rows = dir + "/rows";
      if (std::string(format) == "PNG") {
        ASSERT_TRUE(testing_support::write_file(interlaced, test_pictures::interlaced_png_bytes(w, h, paint)));
        ASSERT_TRUE(test_pictures::write_png(rows, w, h, 8, false, paint));
      } else {
        ASSERT_TRUE(test_pictures::write_gif(interlaced, w, h, palette, index, true));
        ASSERT_TRUE(test_pictures::write_gif(rows, w, h, palette, index, false));
      }
      std::filesystem::remove_all(dir + "/out");
      ASSERT_EQ(convert(dir, interlaced, false).status, 0);
      Bytes a = small_rgb(dir + "/out/butr24.bmp");
      ASSERT_EQ(convert(dir, rows, false).status, 0);
      Bytes b = small_rgb(dir + "/out/butr24.bmp");
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      // The sums come in another order: at most 1 apart.
      int most = 0;
      for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
      EXPECT_LE(most, 1);
    }
}

converter::Source decoded(const Bytes& file, const std::array<uint8_t, 3>& background = {0, 0, 0}) {
  converter::Source source;
  std::string why;
  EXPECT_TRUE(converter::decode_bytes(converter::Encoded{file.data(), file.size()}, background,
                                      &source, &why))
      << why;
  return source;
}

TEST(Streamed, GifRowsComeInTheirPlacesAndTheTransparentColourIsTheBackground) {
  std::string dir = testing_support::make_temp_dir();
  std::array<uint8_t, 3> background{1, 2, 3};
  struct Case {
    const char* name;
    bool interlaced;
    int transparent;
  } cases[] = {{"in order", false, -1}, {"interlaced", true, -1}, {"transparent index 5", true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Row y all of colour index y, each index its own colour.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    ASSERT_TRUE(test_pictures::write_gif(dir + "/rows.gif", 3, 21, palette,
                                         [](int, int y) { return uint8_t(y); }, c.interlaced,
                                         c.transparent));
    converter::Source s = decoded(text(testing_support::read_file(dir + "/rows.gif")), background);
    ASSERT_EQ(s.width, 3);
    ASSERT_EQ(s.height, 21);
    for (int y = 0; y < 21; ++y) {
      const uint8_t* p = &s.bytes[size_t(y) * 9 + 3];  // the middle pixel
      std::array<uint8_t, 3> want{uint8_t(y), uint8_t(255 - y), uint8_t(y / 2)};
      if (y == c.transparent) want = background;
      EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), want) << "row " << y;
    }
  }
}

// A frame whose indices go past its colour table (two colours, codes of 3 bits: each index
// after a clear code, so that the codes stay 3 bits): those pixels are black.
TEST(Streamed, GifIndicesBeyondTheColourTableAreBlack) {
  auto packed = [](const std::vector<int>& codes) {
    Bytes out;
    int bits = 0;
    for (int code : codes)
      for (int b = 0; b < 3; ++b, ++bits) {
        if (bits % 8 == 0) out.push_back(0);
        out.back() |= uint8_t(((code >> b) & 1) << (bits % 8));
      }
    return out;
  };
  const int clear = 4, end = 5;
  Bytes data = packed({clear, 1, clear, 2, clear, 3, clear, 0, end});
  Bytes file = gif_header(4, 1) + Bytes{uint8_t(data.size())} + data + Bytes{0, 0x3B};
  converter::Source s = decoded(file, {9, 9, 9});
  EXPECT_EQ(s.bytes, (Bytes{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Photoshop's files store each ink inverted (the Adobe marker says so): 200 stored is ink
// 255 - 200 and light 200; without the marker 55 stored is the same. Each colour is light
// times the black's light over 255, rounded: 200 * 200 / 255 = 156.86, 157.
TEST(Streamed, CmykJpegInksWithAndWithoutTheAdobeMarker) {
  struct Case {
    uint8_t stored;
    bool adobe;
    uint8_t rgb;
    bool ycck = false;  // stored as YCCK, as Photoshop also saves CMYK
  } cases[] = {{200, true, 157}, {55, false, 157}, {255, true, 255}, {0, false, 255}, {0, true, 0},
               {200, true, 157, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.adobe ? " with the marker" : " without") +
                 (c.ycck ? ", YCCK" : ""));
    converter::Source s = decoded(test_pictures::cmyk_jpeg_bytes(c.stored, c.adobe, c.ycck));
    ASSERT_EQ(s.bytes.size(), size_t(16 * 16 * 3));
    for (uint8_t v : s.bytes) ASSERT_EQ(v, c.rgb);
  }
  // The rounding on its own: 100 * 100 / 255 = 39.2 and 128 * 128 / 255 = 64.25 go down,
  // 200 * 201 / 255 = 157.6 up.
  const uint8_t inks[] = {100, 100, 100, 100, 128, 128, 128, 128, 200, 200, 200, 201};
  uint8_t rgb[9];
  converter::cmyk_to_rgb(inks, 3, true, rgb);
  EXPECT_EQ(rgb[0], 39);
  EXPECT_EQ(rgb[3], 64);
  EXPECT_EQ(rgb[6], 158);
}

TEST(Streamed, TopDownBmpAndPnmScaledByItsLargestValue) {
  // Rows top first (a negative height): red over blue.
  Bytes top_down = bmp_header(2, -2, 24) + Bytes{0, 0, 255, 0, 0, 255, 0, 0} +
                   Bytes{255, 0, 0, 255, 0, 0, 0, 0};
  converter::Source bmp = decoded(top_down);
  ASSERT_EQ(bmp.height, 2);
  EXPECT_EQ((Bytes(bmp.bytes.begin(), bmp.bytes.begin() + 3)), (Bytes{255, 0, 0}));
  EXPECT_EQ((Bytes(bmp.bytes.begin() + 6, bmp.bytes.begin() + 9)), (Bytes{0, 0, 255}));
  struct Case {
    const char* name;
    Bytes file;
    Bytes grey;  // each pixel's red (all three the same)
  } cases[] = {
      {"maxval 15", text("P5 3 1 15\n") + Bytes{15, 0, 7}, {255, 0, 119}},
      {"maxval 255", text("P5 2 1 255\n") + Bytes{255, 7}, {255, 7}},
      {"a sample above maxval", text("P5 1 1 3\n") + Bytes{9}, {255}},
      {"16 bits, maxval 1000", text("P5 2 1 1000\n") + Bytes{0x03, 0xE8, 0x01, 0xF4}, {0xFF, 0x80}},
      // Comments may stand between the header's numbers (image editors write one).
      {"comments in the header", text("P5\n# made here\n2 1\n# 4 bits\n15\n") + Bytes{15, 7}, {255, 119}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    converter::Source s = decoded(c.file);
    ASSERT_EQ(size_t(s.width), c.grey.size());
    for (int x = 0; x < s.width; ++x) {
      // 16-bit sources keep their samples (host order): the high byte is the 8-bit value.
      uint8_t v = s.wide ? s.bytes[size_t(x) * 6 + 1] : s.bytes[size_t(x) * 3];
      EXPECT_EQ(v, c.grey[size_t(x)]) << "pixel " << x;
    }
  }
  converter::Source none;
  std::string why;
  Bytes zero = text("P5 1 1 0\n") + Bytes{0};
  EXPECT_FALSE(converter::decode_bytes(converter::Encoded{zero.data(), zero.size()}, {0, 0, 0},
                                       &none, &why));
  EXPECT_EQ(why, "a damaged PNM picture (a largest sample value of 0)");
}

}  // namespace

namespace {

// The fit's filter against the sums worked out here: Catmull-Rom, (1.5|x| - 2.5)x² + 1 within
// 1 and ((-0.5|x| + 2.5)|x| - 4)|x| + 2 within 2, widened to the scale when shrinking, the
// weights over the repeated edges summed and divided out; sample i of n over a source of m
// is centred at (i + 0.5) m / n. Bytes of no pattern across a source two rows high, stretched.
double catmull_rom(double x) {
  x = std::fabs(x);
  return x < 1 ? (1.5 * x - 2.5) * x * x + 1 : x < 2 ? ((-0.5 * x + 2.5) * x - 4) * x + 2 : 0;
}

// Sums worked out by hand, where float arithmetic is exact: two pixels stretched to four,
// each output centred at (i + 0.5) / 2, so its taps are 0.25 or 0.75 off a source pixel's
// centre with weights (-0.0234375, 0.2265625, 0.8671875, -0.0703125) in some order, the
// edges repeated. [0, 200] gives 200 x 0.203125 = 40.625 (41, rounded) and
// 200 x 0.796875 = 159.375; [255, 0] overshoots both ways and is clamped. A 16-bit sample is
// its value over 257: 0x7F80 is 127.003, 0xFEFF is 254.004 (a fit to the same size copies).
TEST(Streamed, TheFitRoundsAndClampsItsSums) {
  struct Case {
    const char* name;
    std::vector<uint16_t> samples;  // the red of each source pixel
    bool wide;
    int width;  // of the target, one row
    std::vector<int> red;
  } cases[] = {
      {"0 and 200 to four", {0, 200}, false, 4, {0, 41, 159, 214}},
      {"255 and 0 to four", {255, 0}, false, 4, {255, 203, 52, 0}},
      {"16 bits copied", {0x7F80, 0xFEFF}, true, 2, {127, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    converter::Source s;
    s.width = int(c.samples.size()), s.height = 1, s.wide = c.wide;
    for (uint16_t v : c.samples) {
      if (c.wide)
        for (uint16_t w : {v, uint16_t(0), uint16_t(0)})
          s.bytes.insert(s.bytes.end(), {uint8_t(w & 255), uint8_t(w >> 8)});
      else
        s.bytes.insert(s.bytes.end(), {uint8_t(v), 0, 0});
    }
    converter::RgbImage out = converter::fit_to(s, c.width, 1, converter::Fit::stretch, {0, 0, 0});
    std::vector<int> red;
    for (int x = 0; x < out.width; ++x) red.push_back(out.rgb[size_t(x) * 3]);
    EXPECT_EQ(red, c.red);
  }
}

// How much a decoder may divide a picture (1, 2, 4 or 8) and still give each fit at least
// twice its size each way, over the part of the picture the fit uses; several fits take the
// least of theirs. 320 x 200 needs 640 x 400; 160 x 120 needs 320 x 240; cover of a 5:1
// picture on the 4:3 screen uses 4/15 of its width.
TEST(Streamed, TheFitsReductionKeepsTwiceTheTargetsSize) {
  using converter::Crop;
  using converter::Fit;
  converter::Fitter screen(320, 200, Fit::stretch, Crop::centre, {0, 0, 0});
  converter::Fitter small(160, 120, Fit::stretch, Crop::centre, {0, 0, 0});
  converter::Fitter covered(320, 200, Fit::cover, Crop::centre, {0, 0, 0});
  converter::FitAll both({&screen, &small});
  struct Case {
    const converter::RowSink* fit;
    int width, height, reduction;
  } cases[] = {
      {&screen, 5120, 3200, 8}, {&screen, 5119, 3200, 4}, {&screen, 5120, 3199, 4},
      {&screen, 1280, 800, 2},  {&screen, 1279, 800, 1},  {&screen, 1280, 799, 1},
      {&screen, 100, 100, 1},   {&small, 1280, 1920, 4},  {&both, 1280, 1920, 2},
      {&covered, 8000, 1600, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.fit->reduction(c.width, c.height), c.reduction) << c.width << " x " << c.height;
}

TEST(Streamed, TheFitIsCatmullRomWidenedWhenShrinking) {
  for (int source_width : {7, 1000}) {
    SCOPED_TRACE(source_width);
    converter::Source s;
    s.width = source_width, s.height = 2;
    auto value = [](int x) { return (x * x * 37 + x * 101) % 256; };  // no smooth ramp
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < source_width; ++x)
        s.bytes.insert(s.bytes.end(), {uint8_t(value(x)), 0, 0});
    converter::RgbImage out = converter::fit_to(s, 320, 200, converter::Fit::stretch, {0, 0, 0});
    double scale = 320.0 / source_width, squeeze = std::min(scale, 1.0);
    int worst = 0;
    for (int i = 0; i < 320; ++i) {
      double u = (i + 0.5) / scale, sum = 0, weights = 0;
      for (int j = int(u - 3 / squeeze); j <= int(u + 3 / squeeze); ++j) {
        double w = catmull_rom((j + 0.5 - u) * squeeze);
        sum += w * value(std::clamp(j, 0, source_width - 1));
        weights += w;
      }
      int want = int(std::lround(std::clamp(sum / weights, 0.0, 255.0)));
      worst = std::max(worst, std::abs(out.rgb[size_t(i) * 3] - want));
    }
    // Float sums against double: at most a rounding apart.
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
