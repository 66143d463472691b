// kernelshow on a small 24-bit butr24.bmp written by the test: headless runs of the built
// program, screen by screen against the reference filter, and every error line; and the
// same program run in-process to check that every heap block it takes goes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/vesa1.h"
#include "tests/lib/bmp_fixture.h"
#include "tests/support/demo_checks.h"
#include "tests/support/filter_reference.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demo_checks::IsTextMode;
using demo_checks::WriteFile;
using testing_support::PngImage;
using testing_support::RunResult;

constexpr int kW = 13, kH = 9;             // 39 bytes per row: one padding byte in the file
constexpr uint32_t kBlock = 352;           // 13 x 9 x 3 = 351 bytes, in whole paragraphs

// The fixture picture as the program holds it: red, green, blue per pixel, top row first.
Bytes FixturePicture() {
  std::mt19937 gen(77);
  Bytes p(kW * kH * 3);
  for (auto& v : p) v = uint8_t(gen());
  return p;
}

// A 24-bit file of `picture`: the file stores blue, green, red.
Bytes File24(const Bytes& picture, int w, int h) {
  Bytes bgr(picture.size());
  for (size_t i = 0; i < picture.size(); i += 3) {
    bgr[i] = picture[i + 2], bgr[i + 1] = picture[i + 1], bgr[i + 2] = picture[i];
  }
  Bytes b = bmp_fixture::file_header();
  bmp_fixture::append(b, bmp_fixture::info_header(w, h, 24));
  bmp_fixture::append(b, bmp_fixture::rows(bgr, w, h, 3));
  return b;
}

Bytes HeadersOnly(uint32_t w, uint32_t h, uint16_t bits, uint32_t header_size = 40) {
  Bytes b = bmp_fixture::file_header();
  bmp_fixture::append(b, bmp_fixture::info_header(w, h, bits, 0, 0, header_size));
  return b;
}

// The true-colour screen with `picture` (kW x kH) at (0, 0) on black.
Bytes Screen(const Bytes& picture) {
  Bytes s(320 * 200 * 3, 0);
  for (int v = 0; v < kH; ++v)
    for (int u = 0; u < kW * 3; ++u) s[(v * 320) * 3 + u] = picture[v * kW * 3 + u];
  return s;
}

bool ShowsTrueColour(const PngImage& shot, const Bytes& screen) {
  return shot.ok && !shot.indexed && shot.width == 320 && shot.height == 200 &&
         shot.pixels == screen;
}

std::string FirstTextLine(const RunResult& r, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d.txt", n);
  std::ifstream in(r.dir + "/record/" + name);
  std::string line;
  std::getline(in, line);
  return line;
}

const Bytes& Fixture() {
  static const Bytes file = File24(FixturePicture(), kW, kH);
  return file;
}

TEST(KernelShow, FullShowIsThirtyNineScreens) {
  // x on the unfiltered picture only advances; <up> gives two codes, so two screens.
  std::string keys = "--keys=x <up>";
  for (int i = 0; i < 36; ++i) keys += " a";
  RunResult r = testing_support::run_program(
      "kernelshow", {keys}, {WriteFile("show.bmp", Fixture()) + "=butr24.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.shots(), 39);
  const Bytes picture = FixturePicture();
  EXPECT_TRUE(ShowsTrueColour(r.shot(1), Screen(picture))) << "the loaded picture";
  for (int kernel = 0; kernel < 38; ++kernel) {
    EXPECT_TRUE(ShowsTrueColour(r.shot(2 + kernel),
                                Screen(filter_reference::FilterRGB(picture, kW, kH, 10 * kernel))))
        << "kernel " << kernel;
  }
  EXPECT_TRUE(IsTextMode(r.exit_shot()));
}

TEST(KernelShow, XOnTheFirstFilteredScreenEndsTheShow) {
  RunResult r = testing_support::run_program(
      "kernelshow", {"--keys=a x"}, {WriteFile("x.bmp", Fixture()) + "=butr24.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.shots(), 2);
  EXPECT_TRUE(
      ShowsTrueColour(r.shot(2), Screen(filter_reference::FilterRGB(FixturePicture(), kW, kH, 0))));
  EXPECT_TRUE(IsTextMode(r.exit_shot()));
}

// Every error line, with the precedence 8 over 7 over the loader's codes: text mode back, the
// line printed, one key wait, the code as exit status.
TEST(KernelShow, EveryErrorLineThenAKeyWait) {
  const Bytes file8 = bmp_fixture::picture8(kW, kH, Bytes(kW * kH, 5));
  const Bytes bits16 = HeadersOnly(kW, kH, 16);
  const Bytes header108 = HeadersOnly(kW, kH, 24, 108);
  const Bytes large = HeadersOnly(148, 148, 24);  // 21904 pixels: 65712 bytes
  struct Case {
    const char* what;
    const Bytes* file;  // null: no butr24.bmp
    std::string option;
    int code;
    const char* line;
    int screens;  // screens of the show before the error
  } cases[] = {
      {"missing file", nullptr, "", 1, "Error opening file.", 0},
      {"16 bits per pixel", &bits16, "", 2, "Unsupported number of bits per pixel.", 0},
      {"an 8-bit picture", &file8, "", 2, "Unsupported number of bits per pixel.", 0},
      {"heap too small for the picture", &Fixture(), "--heap=" + std::to_string(kBlock - 16), 3,
       "Error allocating memory for picture.", 0},
      {"over 21845 pixels", &large, "", 3, "Error allocating memory for picture.", 0},
      {"8-bit, heap too small for the palette", &file8, "--heap=128", 4,
       "Error allocating memory for palette.", 0},
      {"header size 108", &header108, "", 5, "Unknown BMP type or corrupt header.", 0},
      {"heap too small for the filtered picture", &Fixture(), "--heap=" + std::to_string(kBlock),
       6, "Error allocating memory for filter.", 1},
      {"no VESA BIOS", &Fixture(), "--vbe=absent", 8, "320x200x16.7M mode not supported.", 0},
      {"no mode 0x10F", &Fixture(), "--vbe=no-10f", 8, "320x200x16.7M mode not supported.", 0},
      {"no controller information", &Fixture(), "--vbe=no-info", 7, "VESA VBE not detected.", 0},
      {"missing file, no mode 0x10F", nullptr, "--vbe=no-10f", 8,
       "320x200x16.7M mode not supported.", 0},
      {"missing file, no controller information", nullptr, "--vbe=no-info", 7,
       "VESA VBE not detected.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> files;
    if (c.file) files.push_back(WriteFile("case.bmp", *c.file) + "=butr24.bmp");
    // One key per screen of the show, and one for the final wait.
    std::vector<std::string> args = {c.screens ? "--keys=a b" : "--keys=a"};
    if (!c.option.empty()) args.push_back(c.option);
    RunResult r = testing_support::run_program("kernelshow", args, files);
    EXPECT_EQ(r.status, c.code) << r.err;
    EXPECT_EQ(r.out, std::string(c.line) + "\n");
    ASSERT_EQ(r.shots(), c.screens + 1) << "the show's screens and the final key wait";
    if (c.screens) {
      EXPECT_TRUE(ShowsTrueColour(r.shot(1), Screen(FixturePicture())));
    }
    EXPECT_TRUE(IsTextMode(r.shot(c.screens + 1)));
    EXPECT_EQ(FirstTextLine(r, c.screens + 1), c.line);
  }
}

}  // namespace

int dos_main();

namespace {

// The program in-process on a fresh machine, from the start state of its globals; afterwards
// the heap must hold no block.
TEST(KernelShowInProcess, EveryBlockGoesBack) {
  const Bytes file8 = bmp_fixture::picture8(kW, kH, Bytes(kW * kH, 5));
  std::string show;  // 38 keys: the loaded picture and kernels 0 to 36
  for (int i = 0; i < 38; ++i) show += "a ";
  struct Case {
    const char* what;
    const Bytes* file;
    std::string keys;
    uint32_t heap;
    machine::VbeKind vbe;
    int code;
  } cases[] = {
      {"full show", &Fixture(), show + "a", 0, machine::VbeKind::present, 0},
      {"x on the first filtered picture", &Fixture(), "a x", 0, machine::VbeKind::present, 0},
      {"x on the last filtered picture", &Fixture(), show + "x", 0, machine::VbeKind::present, 0},
      {"an 8-bit picture", &file8, "a", 0, machine::VbeKind::present, 2},
      {"8-bit, no room for the palette", &file8, "a", 128, machine::VbeKind::present, 4},
      {"no room for the filtered picture", &Fixture(), "a a", kBlock, machine::VbeKind::present, 6},
      {"no mode 0x10F", &Fixture(), "a", 0, machine::VbeKind::no_10f, 8},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = testing_support::make_temp_dir();
    ASSERT_TRUE(testing_support::write_file(dir + "/butr24.bmp", *c.file));
    auto o = testing_support::headless_options();
    std::string error;
    o.keys = *machine::parse_key_script(c.keys, &error);
    if (c.heap) o.heap_bytes = c.heap;
    o.vbe = c.vbe;
    testing_support::MachineFixture f(o);
    VBEInfo = nullptr, ModeInfo = nullptr, CurBank = 0;  // as at program start
    std::filesystem::current_path(dir);
    const int code = dos_main();
    std::filesystem::current_path(before);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(f.machine().heap().live_blocks(), 0u);
    EXPECT_TRUE(f.machine().keyboard().script_empty() && !f.machine().keyboard().has_code())
        << "every key read";
  }
}

}  // namespace
