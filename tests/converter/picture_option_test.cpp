// --picture on the image-filter demos: the screens come from the converted files, and the
// note after a run that ended with a loader's status says what was wrong with the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bmp.h"
#include "tests/converter/test_pictures.h"
#include "tests/lib/bmp_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/run_program.h"

namespace {

using test_pictures::Rgba;

// A 300 x 200 test picture in a fresh directory. Red runs from 0 at x = 0 to 255 at x = 299, green
// likewise down to y = 199. Blue is x ^ y, masked because it can pass 255.
std::string a_picture() {
  std::string path = testing_support::make_temp_dir() + "/holiday.png";
  EXPECT_TRUE(test_pictures::write_png(path, 300, 200, 8, false, [](int x, int y) {
    return Rgba{uint16_t(x * 255 / 299), uint16_t(y * 255 / 199), uint16_t((x ^ y) & 255), 255};
  }));
  return path;
}

// What vgakit-picture makes of `picture`, loaded as the demos load it.
struct Converted {
  // The tests compare the byte vectors, not these two.
  Picture screen{}, small{};
  std::vector<uint8_t> screen_pixels, screen_palette, small_pixels;
};

// Runs vgakit-picture directly on the picture and loads both results, so that a test can compare
// what a demo shows under --picture with them. A failed load leaves its vectors empty, which the
// callers catch by checking the sizes before they index.
Converted convert_by_hand(const std::string& picture) {
  testing_support::RunOptions how;
  how.machine_options = false;
  auto r = testing_support::run_program("vgakit-picture", {picture}, {}, how);
  EXPECT_EQ(r.status, 0) << r.err;
  // Comes before the loads and outlives the copies below; the pixels are copied out because the
  // fixture ends with this function.
  testing_support::MachineFixture f;
  Converted c;
  EXPECT_EQ(LoadBMP((r.dir + "/butrscrn.bmp").c_str(), c.screen), 0);
  EXPECT_EQ(LoadBMP((r.dir + "/butr24.bmp").c_str(), c.small), 0);
  if (!c.screen.picture.is_null() && !c.screen.palette.is_null()) {
    // One byte a pixel for 320 x 200, 64000 in all; the palette is 256 entries of three bytes.
    c.screen_pixels.assign(c.screen.picture.host(), c.screen.picture.host() + 64000);
    c.screen_palette.assign(c.screen.palette.host(), c.screen.palette.host() + 768);
  }
  if (!c.small.picture.is_null())
    c.small_pixels.assign(c.small.picture.host(), c.small.picture.host() + 160 * 120 * 3);
  return c;
}

// The first shot has to match the converted screen in both its pixel indices and its palette.
TEST(PictureOption, RowedgeShowsTheConvertedScreen) {
  std::string picture = a_picture();
  Converted want = convert_by_hand(picture);
  ASSERT_EQ(want.screen_pixels.size(), 64000u);
  // A butrscrn.bmp of its own in the directory: --picture's takes its place.
  std::string own = testing_support::make_temp_dir() + "/butrscrn.bmp";
  // A 13 x 9 picture of 117 pixels, all 7: were it loaded in place of the converted one, the
  // pixels below would differ.
  ASSERT_TRUE(testing_support::write_file(own, bmp_fixture::picture8(13, 9, bmp_fixture::Bytes(117, 7))));
  auto r = testing_support::run_program("rowedge", {"--picture=" + picture, "--keys=a b c"}, {own});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.shots(), 3);
  testing_support::PngImage shot = r.shot(1);
  ASSERT_TRUE(shot.ok);
  ASSERT_TRUE(shot.indexed);
  EXPECT_EQ(shot.pixels, want.screen_pixels);
  for (int i = 0; i < 768; ++i) {
    uint8_t v = want.screen_palette[i];
    // The BMP's palette, as loaded, has 6-bit components, the shot 8-bit ones. The top two bits
    // are repeated at the bottom so that the range is filled: 63 gives 252 | 3 = 255, and 32 gives
    // 128 | 2 = 130.
    ASSERT_EQ(shot.palette[i], uint8_t((v << 2) | (v >> 4))) << i;
  }
}

// The 160 x 120 picture sits in the top left corner of a 320 x 200 screen, and every byte outside
// it must be 0.
TEST(PictureOption, KernelshowShowsTheConverted24BitPicture) {
  std::string picture = a_picture();
  Converted want = convert_by_hand(picture);
  ASSERT_EQ(want.small_pixels.size(), 160u * 120 * 3);
  auto r = testing_support::run_program("kernelshow", {"--picture=" + picture, "--keys=a x"});
  ASSERT_EQ(r.status, 0) << r.err;
  testing_support::PngImage shot = r.shot(1);
  ASSERT_TRUE(shot.ok);
  ASSERT_FALSE(shot.indexed);
  ASSERT_EQ(shot.width, 320);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      for (int k = 0; k < 3; ++k) {
        uint8_t got = shot.pixels[(y * 320 + x) * 3 + k];
        // The two buffers have different row lengths, 320 and 160 pixels. The picture's last
        // pixel, x = 159 and y = 119, starts at byte (119 * 160 + 159) * 3 = 57597 of 57600.
        uint8_t expected = x < 160 && y < 120 ? want.small_pixels[(y * 160 + x) * 3 + k] : 0;
        ASSERT_EQ(got, expected) << x << "," << y;
      }
}

// The directory is new and empty, so cat.jpg cannot exist. The run must end with status 2 and one
// line naming program, option and path, before any shot is taken.
TEST(PictureOption, AnUnreadablePictureStopsTheRunBeforeItStarts) {
  std::string dir = testing_support::make_temp_dir();
  auto r = testing_support::run_program("rowedge", {"--picture=" + dir + "/cat.jpg"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "rowedge: --picture: '" + dir + "/cat.jpg': cannot open: No such file or directory\n");
  EXPECT_EQ(r.shots(), 0);
}

// Each case runs a program on one file, or none, and checks both its exit status and the exact
// note on standard error.
TEST(PictureOption, TheNoteAfterALoaderStatus) {
  using namespace bmp_fixture;
  // These three are headers with no pixels after them: the expected notes are about what the
  // header declares, such as 200 x 150 x 3 = 90000 bytes.
  Bytes header124 = file_header(), bits4 = file_header(), big24 = file_header();
  append(header124, info_header(32, 32, 8, 0, 0, 124));
  append(bits4, info_header(32, 32, 4));
  append(big24, info_header(200, 150, 24));
  const Bytes eight = picture8(13, 9, Bytes(117, 3));
  // The largest block a picture may take, and one byte more.
  const Bytes largest = picture8(255, 257, Bytes(65535, 3)), one_more = picture8(256, 256, Bytes(65536, 3));
  // Ends every note that is expected, so the table leaves it out.
  const std::string tail = "; vgakit-picture converts any picture\n";
  struct {
    const char* name;
    std::string program, file;  // file: the name the program loads
    Bytes bytes;                // empty: no file
    std::vector<std::string> args;
    int status;
    std::string note;  // after "PROGRAM: "; empty: none
  } cases[] = {
      {"a BMP of another header", "rowedge", "butrscrn.bmp", header124, {"--status-note=on"}, 5,
       "butrscrn.bmp: a BMP header of 124 bytes; the loader reads the 40-byte info and 12-byte "
       "core headers (status 5)"},
      {"16 colours", "gradmag1", "butrscrn.bmp", bits4, {"--status-note=on"}, 2,
       "butrscrn.bmp: not a 256-colour or 24-bit BMP (4 bits per pixel) (status 2)"},
      {"256 colours for kernelshow", "kernelshow", "butr24.bmp", eight,
       {"--status-note=on", "--keys=x"}, 2,
       "butr24.bmp: a 256-colour BMP where this program shows a 24-bit one (status 2)"},
      {"beyond 65535 bytes", "kernelshow", "butr24.bmp", big24, {"--status-note=on", "--keys=x"},
       3, "butr24.bmp: 200 x 150 pixels take 90000 bytes, beyond the 65535 a picture may have (status 3)"},
      {"65535 bytes and too little heap", "rowedge", "butrscrn.bmp", largest,
       {"--status-note=on", "--heap=4096"}, 3,
       "butrscrn.bmp: no room in the heap for its 65535 bytes of pixels (status 3)"},
      {"65536 bytes", "rowedge", "butrscrn.bmp", one_more, {"--status-note=on"}, 3,
       "butrscrn.bmp: 256 x 256 pixels take 65536 bytes, beyond the 65535 a picture may have (status 3)"},
      {"missing", "hipass", "butrscrn.bmp", {}, {"--status-note=on"}, 1,
       "butrscrn.bmp: cannot be opened (status 1)"},
      {"a converted picture and too little heap", "rowedge", "", {}, {"--heap=4096"}, 3,
       "butrscrn.bmp: no room in the heap for its 64000 bytes of pixels (status 3)"},
      {"without the note", "rowedge", "butrscrn.bmp", header124, {}, 5, ""},
  };
  std::string picture = a_picture();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> files, args = c.args;
    // Two cases have no bytes: the missing file, and the one whose picture comes through
    // --picture.
    if (!c.bytes.empty()) {
      std::string path = testing_support::make_temp_dir() + "/" + c.file;
      ASSERT_TRUE(testing_support::write_file(path, c.bytes));
      files.push_back(path);
    }
    // An empty file name marks the case that takes its screen from --picture. It does not pass
    // --status-note=on yet expects a note, while the last case, with neither option, expects none.
    if (c.file.empty()) args.push_back("--picture=" + picture);
    auto r = testing_support::run_program(c.program, args, files);
    EXPECT_EQ(r.status, c.status);
    std::string printed = r.err;
    // kernelshow prints its own line in text mode; the note comes after the run.
    EXPECT_EQ(printed, c.note.empty() ? "" : c.program + ": " + c.note + tail);
  }
}

}  // namespace
