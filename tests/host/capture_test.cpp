// --capture's GIF read back: the frames, their colours, their rectangles and times, the size
// of the file's screen, and the limits.
#include "host/capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <vector>
#include <string>

#include "tests/support/gif_read.h"
#include "tests/support/run_program.h"

namespace {

using testing_support::GifAnimation;
using testing_support::read_gif;

machine::Frame indexed(uint8_t fill) {
  machine::Frame f;
  f.mode = machine::DisplayMode::indexed320x200;
  f.width = 320, f.height = 200;
  f.pixels.assign(64000, fill);
  for (int i = 0; i < 256; ++i)  // 6-bit values, all different from their 8-bit forms
    f.dac[3 * i] = uint8_t(i % 64), f.dac[3 * i + 1] = uint8_t((i * 7) % 64), f.dac[3 * i + 2] = 63;
  return f;
}

machine::Frame rgb(int colours) {
  machine::Frame f;
  f.mode = machine::DisplayMode::rgb320x200;
  f.width = 320, f.height = 200;
  f.pixels.resize(64000 * 3);
  for (int i = 0; i < 64000; ++i) {
    int x = i % 320, y = i / 320;
    int c = colours <= 256 ? (x / 20 + 16 * (y / 13)) % colours : i;
    f.pixels[3 * i] = uint8_t(colours <= 256 ? c * 37 : x * 255 / 319);
    f.pixels[3 * i + 1] = uint8_t(colours <= 256 ? c * 11 : y * 255 / 199);
    f.pixels[3 * i + 2] = uint8_t(colours <= 256 ? 255 - c : (x + y) / 2);
  }
  return f;
}

machine::Frame text(const std::string& line) {
  machine::Frame f;
  f.mode = machine::DisplayMode::text80x25;
  f.text.assign(80 * 25, 0x0720);
  for (size_t i = 0; i < line.size(); ++i) f.text[i] = uint16_t(0x0700 | uint8_t(line[i]));
  f.cursor_row = 24;
  return f;
}

std::string gif_path() { return testing_support::make_temp_dir() + "/run.gif"; }

// The rgb of the screen a person sees for an indexed frame: each 6-bit v as (v << 2) | (v >> 4).
std::vector<uint8_t> shown(const machine::Frame& f) {
  std::vector<uint8_t> out;
  for (uint8_t p : f.pixels)
    for (int k = 0; k < 3; ++k) {
      uint8_t v = f.dac[3 * p + k];
      out.push_back(uint8_t((v << 2) | (v >> 4)));
    }
  return out;
}

// 320 x 200 rgb with each pixel doubled both ways, 640 x 400.
std::vector<uint8_t> doubled(const std::vector<uint8_t>& small) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      out.insert(out.end(), &small[((y / 2) * 320 + x / 2) * 3], &small[((y / 2) * 320 + x / 2) * 3 + 3]);
  return out;
}

TEST(Capture, ModeThirteenFramesWithTheirDacAsPalette) {
  std::string path = gif_path();
  host::Capture c(path, 600);
  machine::Frame a = indexed(5), b = a;
  for (int y = 50; y < 60; ++y)
    for (int x = 100; x < 130; ++x) b.pixels[y * 320 + x] = 200;
  c.add(a, 0.0);
  c.add(a, 0.3);  // the same picture: only lengthens the first
  c.add(b, 0.5);
  std::string error;
  ASSERT_TRUE(c.finish(2.0, &error)) << error;

  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 320);
  EXPECT_EQ(g.height, 200);
  EXPECT_EQ(g.aspect_byte, 38);  // (38 + 15) / 64: pixels 0.83 as wide as high, near 5:6
  EXPECT_TRUE(g.loops);
  ASSERT_EQ(g.frames.size(), 2u);
  EXPECT_EQ(g.frames[0].colours, 256);
  EXPECT_EQ(g.frames[0].rgb, shown(a));
  EXPECT_EQ(g.frames[1].rgb, shown(b));
  // Only the rectangle that changed is written again.
  EXPECT_EQ(g.frames[1].left, 100);
  EXPECT_EQ(g.frames[1].top, 50);
  EXPECT_EQ(g.frames[1].width, 30);
  EXPECT_EQ(g.frames[1].height, 10);
  EXPECT_EQ(g.frames[0].delay, 50);
  EXPECT_EQ(g.frames[1].delay, 150);
}

TEST(Capture, TrueColourFramesExactUpTo256ColoursElseQuantised) {
  std::string path = gif_path();
  host::Capture c(path, 600);
  machine::Frame few = rgb(200), many = rgb(100000);
  c.add(few, 0.0);
  c.add(many, 1.0);
  std::string error;
  ASSERT_TRUE(c.finish(1.5, &error)) << error;
  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.frames.size(), 2u);
  EXPECT_EQ(g.frames[0].rgb, few.pixels);
  // A smooth picture of thousands of colours, in 256 with error diffusion: the average of
  // every 8 x 8 block is close to the picture's (256 colours on its plane of colours are
  // about 16 levels apart a channel; without diffusion blocks would be off by up to 8).
  // Blocks at the picture's edge hold its extreme colours, beyond the palette's reach.
  double worst = 0;
  for (int by = 16; by < 184; by += 8)
    for (int bx = 16; bx < 304; bx += 8)
      for (int k = 0; k < 3; ++k) {
        double got = 0, want = 0;
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x)
            got += g.frames[1].rgb[(y * 320 + x) * 3 + k], want += many.pixels[(y * 320 + x) * 3 + k];
        worst = std::max(worst, std::abs(got - want) / 64);
      }
  EXPECT_LT(worst, 4.0);
  EXPECT_EQ(g.frames[1].colours, 256);
}

TEST(Capture, TextBesideGraphicsMakesTheFile640By400) {
  std::string path = gif_path();
  host::Capture c(path, 600);
  machine::Frame blank = text(""), graphics = indexed(9), rate = text("18.2 frames per second");
  c.add(blank, 0.0);  // left out
  c.add(graphics, 0.1);
  c.add(rate, 0.2);
  c.add(blank, 0.3);
  std::string error;
  ASSERT_TRUE(c.finish(0.4, &error)) << error;
  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 400);
  ASSERT_EQ(g.frames.size(), 2u);
  // The graphics frame with each pixel doubled both ways.
  EXPECT_EQ(g.frames[0].rgb, doubled(shown(graphics)));
  EXPECT_EQ(g.frames[1].colours, 256);  // the table is always full; the text uses 2 of it
  // '1' of the rate line in the first cell: some light pixels in the top-left cell.
  int light = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) light += g.frames[1].rgb[(y * 640 + x) * 3] == 170;
  EXPECT_GT(light, 5);
}

// The text screen comes after graphics frames already in the file: they are there as if the
// size had been known from the start, doubled, a frame that kept the palette (200 colours)
// still only its rectangle, each with its time.
TEST(Capture, GraphicsBeforeTheFirstTextScreenKeepTheirRectanglesAndTimes) {
  std::string path = gif_path();
  host::Capture c(path, 600);
  machine::Frame a = rgb(200), b = a;
  // The bottom right corner in the top left's colour: every colour has been seen before it,
  // so the palette (colours in the order they first appear) stays the same.
  for (int y = 190; y < 200; ++y)
    for (int x = 300; x < 320; ++x)
      std::copy(a.pixels.begin(), a.pixels.begin() + 3, b.pixels.begin() + 3 * (y * 320 + x));
  c.add(a, 0.0);
  c.add(b, 0.5);
  c.add(text("done"), 1.0);
  std::string error;
  ASSERT_TRUE(c.finish(1.5, &error)) << error;
  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 400);
  ASSERT_EQ(g.frames.size(), 3u);
  EXPECT_EQ(g.frames[0].rgb, doubled(a.pixels));
  EXPECT_EQ(g.frames[1].rgb, doubled(b.pixels));
  const testing_support::GifFrame& corner = g.frames[1];
  EXPECT_EQ(std::make_tuple(corner.left, corner.top, corner.width, corner.height),
            std::make_tuple(600, 380, 40, 20));
  EXPECT_EQ(g.frames[0].delay, 50);
  EXPECT_EQ(g.frames[1].delay, 50);
  EXPECT_EQ(g.frames[2].delay, 100);  // the last frame at least a second
}

TEST(Capture, ScaledToTheScreensFourByThree) {
  std::string path = gif_path();
  host::Capture c(path, 600, true);
  machine::Frame rows = indexed(0);
  for (int i = 0; i < 64000; ++i) rows.pixels[i] = uint8_t(i / 320);  // each row its colour
  c.add(rows, 0.0);
  c.add(text("A"), 0.5);
  std::string error;
  ASSERT_TRUE(c.finish(1.0, &error)) << error;
  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 480);
  EXPECT_EQ(g.aspect_byte, 0);  // square pixels
  ASSERT_EQ(g.frames.size(), 2u);
  std::vector<uint8_t> small = shown(rows);
  // 200 rows in 480: output row y shows the row under its centre, (y + 0.5) * 200 / 480; each
  // column is doubled.
  for (int y = 0; y < 480; ++y) {
    int from = int((y + 0.5) * 200 / 480);
    for (int x : {0, 1, 333, 639})
      ASSERT_EQ(g.frames[0].rgb[(y * 640 + x) * 3], small[(from * 320 + x / 2) * 3]) << y;
  }
}

TEST(Capture, LimitsAndPacing) {
  std::string path = gif_path();
  host::Capture c(path, 3);
  c.add(indexed(1), 0.00, 0, true);
  c.add(indexed(2), 0.01, 0, true);  // a front end's frame within 1/25 s: not taken
  c.add(indexed(3), 0.05, 0, true);
  c.add(indexed(4), 0.06);           // headless frames are taken whenever they come
  EXPECT_FALSE(c.full());
  c.add(indexed(5), 0.07);
  EXPECT_TRUE(c.full());
  EXPECT_EQ(c.frames(), 3u);
  std::string error;
  ASSERT_TRUE(c.finish(0.08, &error)) << error;
  GifAnimation g = read_gif(path);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.frames.size(), 3u);
  EXPECT_EQ(g.frames[1].rgb, shown(indexed(3)));
  // No delay under 2 cs, which viewers would show as 10.
  EXPECT_EQ(g.frames[0].delay, 5);
  EXPECT_EQ(g.frames[1].delay, 2);
  EXPECT_GE(g.frames[2].delay, 2);
}

// A shape demo headless: a frame every 50th poll up to the 3000th, where x is read; the last
// is the screen --record shows before the key is taken, held a second.
TEST(Capture, AShapeDemoHeadless) {
  auto r = testing_support::run_program(
      "palshapes1", {"--keys=3000:x", "--capture=run.gif", "--capture-every=50"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  GifAnimation g = read_gif(r.dir + "/run.gif");
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.width, 320);
  EXPECT_EQ(g.height, 200);
  ASSERT_EQ(g.frames.size(), 60u);
  testing_support::PngImage last = r.shot(1);
  ASSERT_TRUE(last.ok);
  std::vector<uint8_t> want;
  for (uint8_t p : last.pixels) want.insert(want.end(), &last.palette[3 * p], &last.palette[3 * p + 3]);
  EXPECT_EQ(g.frames.back().rgb, want);
  for (const auto& f : g.frames) {
    EXPECT_EQ(f.colours, 256);
    EXPECT_GE(f.delay, 2);
  }
  EXPECT_GE(g.frames.back().delay, 100);
}

TEST(Capture, AnUnwritablePlaceIsRefusedBeforeTheRun) {
  std::string error;
  EXPECT_FALSE(host::Capture::probe("/nonexistent-dir/x.gif", &error));
  EXPECT_EQ(error, "--capture: cannot write '/nonexistent-dir/x.gif': No such file or directory");
  auto r = testing_support::run_program("palshapes1", {"--capture=no/such/dir/x.gif"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "palshapes1: --capture: cannot write 'no/such/dir/x.gif': No such file or directory\n");
  EXPECT_EQ(r.shots(), 0);
}

}  // namespace

namespace {

// What the capture's target is tried for at start (status 2, the program never runs), and a
// write that fails at the end for want of space (a file size limit of 4 KB, SIGXFSZ ignored
// so that the write fails with EFBIG as on a full disk): the system's reason, status 74, and
// no temporary file left.
TEST(CaptureFile, ABadTargetIsRefusedAtStartAndALostCaptureSaysWhyAndEnds74) {
  namespace fs = std::filesystem;
  std::string dir = testing_support::make_temp_dir();
  fs::copy_file(std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp", dir + "/butrscrn.bmp");
  fs::create_directories(dir + "/taken.gif");
  auto run = [&](const std::string& limit, const std::string& target) {
    std::string cmd = "cd '" + dir + "' && bash -c 'trap \"\" XFSZ; " + limit + " exec " +
                      std::string(VGAKIT_BIN_DIR) + "/rowedge --display=none --keys=\"a b c\" " +
                      "--capture=" + target + "' > out 2> err";
    int status = std::system(cmd.c_str());
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                     testing_support::read_file(dir + "/err")};
  };
  auto [status, err] = run("", "taken.gif");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "rowedge: --capture: cannot write 'taken.gif': Is a directory\n");
  EXPECT_EQ(testing_support::read_file(dir + "/out"), "");
  std::tie(status, err) = run("ulimit -f 4;", "run.gif");
  EXPECT_EQ(status, 74);
  EXPECT_EQ(err, "rowedge: --capture: cannot write 'run.gif': File too large\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"butrscrn.bmp", "err", "out", "taken.gif"}));
}

}  // namespace

namespace {

// A file size limit reached while a file is being written under its temporary name ends the
// process by SIGXFSZ as before, but the temporary file goes first and one line says what was
// lost: the GIF capture at the end of a run, and vgakit-picture's pair.
TEST(CaptureFile, AFileSizeLimitLeavesNoTemporaryFileAndSaysWhatWasLost) {
  namespace fs = std::filesystem;
  const std::string bin = VGAKIT_BIN_DIR;
  const struct {
    const char* what;
    std::string command;
    std::string said;
  } cases[] = {
      {"the capture", bin + "/rowedge --display=none --keys=\"a b c\" --capture=run.gif",
       "rowedge: --capture: 'run.gif' lost: the run ended while it was being written\n"},
      {"vgakit-picture", bin + "/vgakit-picture butrscrn.bmp --out out",
       "vgakit-picture: 'out/butrscrn.bmp' not written: the run ended while it was being "
       "written\n"},
  };
  for (const auto& c : cases) {
    std::string dir = testing_support::make_temp_dir();
    fs::copy_file(std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp", dir + "/butrscrn.bmp");
    fs::create_directories(dir + "/out");
    std::string cmd = "cd '" + dir + "' && bash -c 'ulimit -f 4; exec " + c.command +
                      "' > stdout 2> stderr";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGXFSZ) << c.what << status;
    // Then the shell's own words for the signal.
    std::string err = testing_support::read_file(dir + "/stderr");
    EXPECT_EQ(err.substr(0, c.said.size()), c.said) << c.what << ": " << err;
    for (const std::string& sub : {dir, dir + "/out"})
      for (const auto& e : fs::directory_iterator(sub))
        EXPECT_NE(e.path().filename().string()[0], '.') << c.what << ": " << e.path();
  }
}

}  // namespace

namespace {

// --keys-out and --record as files the run reports losing: nothing touched by a run refused
// before it starts, no link followed, and a write that fails (a full device, a file size
// limit with SIGXFSZ at its default) says the system's reason and ends 74.
TEST(OutputFiles, KeysOutAndRecordSayWhyTheyWereLostAndEnd74) {
  namespace fs = std::filesystem;
  const std::string rowedge = std::string(VGAKIT_BIN_DIR) + "/rowedge --display=none --keys=\"a b c\" ";
  const struct {
    const char* what;
    std::string command;
    int status;
    std::string err;
    std::string kept = "kept";  // kept.txt afterwards
  } cases[] = {
      // A file that is there is replaced whole by the keys the run saw.
      {"a file that is there", "--keys-out=kept.txt", 0, "", "ticks=0 a b c\n"},
      {"a directory", "--keys-out=taken.gif", 2,
       "rowedge: --keys-out: cannot write 'taken.gif': Is a directory\n"},
      {"a full device", "--keys-out=/dev/full", 74,
       "rowedge: --keys-out: cannot write '/dev/full': No space left on device\n"},
      {"a dangling link", "--keys-out=link", 2,
       "rowedge: --keys-out: 'link' is a symbolic link: name the file itself\n"},
      {"a run refused for its capture", "--keys-out=kept.txt --capture=taken.gif", 2,
       "rowedge: --capture: cannot write 'taken.gif': Is a directory\n"},
      {"a file size limit while recording", "--record=rec", 74,
       "rowedge: --record: cannot write 'rec/0001.png': File too large; recording stopped\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = testing_support::make_temp_dir();
    fs::copy_file(std::string(VGAKIT_ASSETS_DIR) + "/butrscrn.bmp", dir + "/butrscrn.bmp");
    fs::create_directories(dir + "/taken.gif");
    fs::create_symlink("missing/keys.txt", dir + "/link");
    ASSERT_TRUE(testing_support::write_file(dir + "/kept.txt", {'k', 'e', 'p', 't'}));
    std::string cmd = "cd '" + dir + "' && bash -c 'ulimit -f 4; exec " + rowedge + c.command +
                      "' > out 2> err";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_EQ(testing_support::read_file(dir + "/err"), c.err);
    EXPECT_EQ(testing_support::read_file(dir + "/kept.txt"), c.kept);
    EXPECT_FALSE(fs::exists(dir + "/missing"));
  }
}

}  // namespace
