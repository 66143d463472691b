// The drawing calls on both screens, each against a small computation of its own of which
// pixels a shape covers (worked out from the shape, not from the calls' code), clipped to the
// screen: a call must change exactly the pixels it covers on the screen and nothing else. The
// true-colour screen is read from video memory, as blue, green, red, with the window both at
// 64 KB and at 4 KB granularity (a pixel then straddles a window position).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/draw.h"
#include "machine/console.h"
#include "tests/lib/vesa_support.h"

namespace {

using testing_support::MachineFixture;

struct ScreenCase {
  const char* name;
  uint16_t mode;
  uint16_t granularity_kb;
};

// Covers(x, y): the pixels a shape should have drawn.
using Covers = std::function<bool(int x, int y)>;

class Draw : public testing::TestWithParam<ScreenCase> {
 protected:
  Draw() : fixture_(testing_support::vbe_options(machine::VbeKind::present, GetParam().granularity_kb)) {
    testing_support::reset_vesa_globals();
    EXPECT_EQ(SetScreen(GetParam().mode), 1);
  }
  bool true_colour() const { return GetParam().mode == 0x10F; }
  // A colour as the screen keeps it: an index, or 0xRRGGBB.
  uint32_t colour(uint32_t rgb, uint8_t index) const { return true_colour() ? rgb : index; }
  // The pixel as the screen holds it, read from video memory.
  uint32_t shown(int x, int y) {
    const uint8_t* v = fixture_.machine().vga().video_memory();
    const size_t n = size_t(y) * 320 + size_t(x);
    if (!true_colour()) return v[n];
    return Rgb(v[n * 3 + 2], v[n * 3 + 1], v[n * 3]);
  }
  // Every pixel of the screen is `drawn` where `covers` says, else what it was (0).
  void expect_only(const Covers& covers, uint32_t drawn, const std::string& what) {
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        uint32_t want = covers(x, y) ? drawn : 0;
        if (shown(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << what << ": pixel " << x << ", " << y << " is " << shown(x, y)
                        << ", not " << want;
      }
  }
  void clear() { FillRect(-10, -10, 400, 300, 0); }

  MachineFixture fixture_;
};

TEST_P(Draw, PixelsReadBackAndOffTheScreenNothingIsWritten) {
  const uint32_t c = colour(Rgb(0x12, 0x34, 0x56), 0xAB);
  // The corners; on the true-colour screen (85, 68) is pixel 21845, bytes 65535 to 65537.
  const int spots[][2] = {{0, 0}, {319, 0}, {0, 199}, {319, 199}, {85, 68}};
  for (auto& s : spots) PutPixel(int16_t(s[0]), int16_t(s[1]), c);
  for (int16_t far_off : {-1, 320, -32768, 32767}) {
    PutPixel(far_off, 5, c);
    EXPECT_EQ(GetPixel(far_off, 5), 0u);
  }
  for (int16_t far_off : {-1, 200, -32768, 32767}) {
    PutPixel(5, far_off, c);
    EXPECT_EQ(GetPixel(5, far_off), 0u);
  }
  expect_only([&](int x, int y) {
    for (auto& s : spots)
      if (x == s[0] && y == s[1]) return true;
    return false;
  }, c, "pixels");
  for (auto& s : spots) EXPECT_EQ(GetPixel(int16_t(s[0]), int16_t(s[1])), c);
  // On the 256-colour screen a colour is its low byte.
  PutPixel(1, 1, 0x1234CD);
  EXPECT_EQ(GetPixel(1, 1), true_colour() ? 0x1234CDu : 0xCDu);
  if (true_colour()) {
    const uint8_t* v = fixture_.machine().vga().video_memory();
    EXPECT_EQ(v[0], 0x56);  // blue first
    EXPECT_EQ(v[2], 0x12);
  }
}

// Lines whose longer axis spans an odd number of steps, so that no pixel of the exact line
// lies halfway between two: each one drawn is the nearest to it.
TEST_P(Draw, LinesDrawTheNearestPixelOfEachStepClipped) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {10, 20, 10, 20},      // one point
      {5, 7, 300, 7},        // a row
      {40, 3, 40, 190},      // a column, then drawn from the other end
      {40, 190, 40, 3},
      {0, 0, 199, 199},      // diagonal
      {3, 10, 270, 101},     // shallow
      {270, 101, 3, 10},     // the same from the other end
      {100, 2, 131, 197},    // steep
      {-50, -20, 349, 180},  // both ends off the screen
      {310, 150, 400, 251},  // running off the bottom right
      {-1000, 5, -11, 150},  // off the screen altogether
  };
  for (auto& l : lines) {
    clear();
    const uint32_t c = colour(Rgb(200, 100, 50), 9);
    DrawLine(int16_t(l.x1), int16_t(l.y1), int16_t(l.x2), int16_t(l.y2), c);
    const bool steep = std::abs(l.y2 - l.y1) > std::abs(l.x2 - l.x1);
    expect_only([&](int x, int y) {
      const int major = steep ? y : x, minor = steep ? x : y;
      const int m1 = steep ? l.y1 : l.x1, m2 = steep ? l.y2 : l.x2;
      const int n1 = steep ? l.x1 : l.y1, n2 = steep ? l.x2 : l.y2;
      if (major < std::min(m1, m2) || major > std::max(m1, m2)) return false;
      if (m1 == m2) return minor == n1;
      const double exact = n1 + double(major - m1) * (n2 - n1) / (m2 - m1);
      return std::abs(minor - exact) < 0.5;
    }, c, "line " + std::to_string(l.x1) + "," + std::to_string(l.y1) + " to " +
                  std::to_string(l.x2) + "," + std::to_string(l.y2));
  }
}

TEST_P(Draw, RectanglesOutlineAndFillWithCornersInAnyOrder) {
  const struct {
    int x1, y1, x2, y2;
  } rects[] = {
      {10, 20, 60, 45},
      {60, 45, 10, 20},      // the same, corners swapped
      {30, 5, 30, 80},       // a column
      {-20, -5, 15, 12},     // over the top left corner
      {300, 190, 500, 400},  // over the bottom right corner
      {-30, -30, 350, 230},  // around the whole screen: only the fill shows
      {330, 10, 400, 20},    // off the screen
  };
  for (bool fill : {false, true})
    for (auto& r : rects) {
      clear();
      const uint32_t c = colour(Rgb(1, 2, 3), 200);
      (fill ? FillRect : DrawRect)(int16_t(r.x1), int16_t(r.y1), int16_t(r.x2), int16_t(r.y2), c);
      const int l = std::min(r.x1, r.x2), rt = std::max(r.x1, r.x2);
      const int t = std::min(r.y1, r.y2), b = std::max(r.y1, r.y2);
      expect_only([&](int x, int y) {
        const bool inside = x >= l && x <= rt && y >= t && y <= b;
        return inside && (fill || x == l || x == rt || y == t || y == b);
      }, c, std::string(fill ? "filled" : "outline") + " " + std::to_string(r.x1) + "," +
                std::to_string(r.y1) + " to " + std::to_string(r.x2) + "," + std::to_string(r.y2));
    }
}

// A circle's pixels: where the distance along one axis is a and along the other b, a <= b,
// b the nearest whole number to sqrt(r^2 - a^2). Filled: whatever lies between two of them
// on its row.
bool on_circle(int dx, int dy, int r) {
  const int a = std::min(std::abs(dx), std::abs(dy)), b = std::max(std::abs(dx), std::abs(dy));
  if (r < 0 || a > r) return false;
  return b == std::lround(std::sqrt(double(r) * r - double(a) * a));
}
bool in_disc(int dx, int dy, int r) {
  int widest = -1;
  for (int ax = 0; ax <= r; ++ax)
    if (on_circle(ax, dy, r)) widest = ax;
  return std::abs(dx) <= widest;
}

TEST_P(Draw, CirclesHaveTheNearestPixelsAndFillBetweenThem) {
  const struct {
    int x, y, r;
  } circles[] = {
      {100, 100, 0}, {100, 100, 1}, {50, 60, 5}, {160, 100, 37}, {5, 190, 20},
      {330, 100, 15},  // centre off the screen, part of it on
      {160, 100, 400}, // all around the screen: the outline misses it, the fill covers it
      {160, 100, -3},  // nothing
  };
  for (bool fill : {false, true})
    for (auto& k : circles) {
      clear();
      const uint32_t c = colour(Rgb(0, 255, 128), 77);
      (fill ? FillCircle : DrawCircle)(int16_t(k.x), int16_t(k.y), int16_t(k.r), c);
      expect_only([&](int x, int y) {
        return fill ? in_disc(x - k.x, y - k.y, k.r) : on_circle(x - k.x, y - k.y, k.r);
      }, c, std::string(fill ? "disc " : "circle ") + std::to_string(k.x) + "," +
                std::to_string(k.y) + " radius " + std::to_string(k.r));
    }
  // Radius 10 by hand: the octant from the top is (0,10) (1,10) (2,10) (3,10) (4,9) (5,9)
  // (6,8) (7,7).
  clear();
  DrawCircle(50, 50, 10, colour(0xFFFFFF, 1));
  const int octant[][2] = {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 7}};
  for (auto& p : octant) EXPECT_NE(shown(50 + p[0], 50 - p[1]), 0u) << p[0] << "," << p[1];
  EXPECT_EQ(shown(50 + 4, 50 - 10), 0u);
  EXPECT_EQ(shown(50, 50 - 9), 0u);
}

TEST_P(Draw, BlitsSkipTheTransparentColourAndClip) {
  // A 4 x 3 picture; on the true-colour screen each pixel three bytes, red, green, blue.
  const int w = 4, h = 3, size = true_colour() ? 3 : 1;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> colours;
  for (int i = 0; i < w * h; ++i) {
    const uint32_t c = i % 5 == 2 ? colour(0x102030, 7) : colour(Rgb(uint8_t(i * 20 + 5), 0x40, uint8_t(i)), uint8_t(i + 10));
    colours.push_back(c);
    if (size == 1)
      bytes.push_back(uint8_t(c));
    else
      bytes.insert(bytes.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  Picture p{uint16_t(w), uint16_t(h), far_ptr<uint8_t>(farmalloc(uint32_t(bytes.size()))), {}};
  for (size_t i = 0; i < bytes.size(); ++i) p.picture[uint16_t(i)] = bytes[i];
  const int32_t transparent = int32_t(colour(0x102030, 7));
  const struct {
    int x, y;
    int32_t transparent;
  } places[] = {{10, 10, transparent}, {-2, -1, transparent}, {318, 198, transparent},
                {50, 60, kNoColour}, {400, 10, transparent}};
  for (bool own_memory : {false, true})
    for (auto& at : places) {
      clear();
      if (own_memory)
        BlitPixels(int16_t(at.x), int16_t(at.y), uint16_t(w), uint16_t(h), bytes.data(), at.transparent);
      else
        Blit(int16_t(at.x), int16_t(at.y), p, at.transparent);
      int wrong = 0;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
          const int px = x - at.x, py = y - at.y;
          uint32_t want = 0;
          if (px >= 0 && px < w && py >= 0 && py < h) {
            const uint32_t c = colours[size_t(py * w + px)];
            if (int32_t(c) != at.transparent) want = c;
          }
          if (shown(x, y) != want && ++wrong <= 5)
            ADD_FAILURE() << (own_memory ? "BlitPixels" : "Blit") << " at " << at.x << ","
                          << at.y << ": pixel " << x << ", " << y;
        }
    }
  farfree(p.picture);
}

TEST_P(Draw, TextInTheBiosFontsInAnyColourClipped) {
  const uint32_t ink = colour(Rgb(255, 255, 0), 14), paper = colour(Rgb(0, 0, 170), 1);
  const struct {
    const char* text;
    int x, y;
    uint8_t height;
    int32_t background;
  } texts[] = {
      {"Ag\x82", 10, 20, 8, kNoColour},   // a character of the 8 x 8 font's second half
      {"Ag\x82", 10, 20, 16, int32_t(paper)},
      {"xy", -3, 195, 8, int32_t(paper)},  // cut at the left and at the bottom
      {"ab\ncd", 300, 100, 16, kNoColour}, // the line runs off the right; the next starts at x
  };
  for (auto& t : texts) {
    clear();
    const int16_t end = DrawText(int16_t(t.x), int16_t(t.y), t.text, ink, t.background, t.height);
    // Where each character's cell is.
    std::vector<std::array<int, 3>> cells;  // x, y, character
    int cx = t.x, cy = t.y;
    for (const char* p = t.text; *p; ++p) {
      if (*p == '\n') {
        cx = t.x, cy += t.height;
        continue;
      }
      cells.push_back({cx, cy, uint8_t(*p)});
      cx += 8;
    }
    EXPECT_EQ(end, cx) << t.text;
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        uint32_t want = 0;
        for (auto& cell : cells) {
          const int gx = x - cell[0], gy = y - cell[1];
          if (gx < 0 || gx >= 8 || gy < 0 || gy >= t.height) continue;
          const uint8_t* glyph = t.height == 8 ? machine::font8x8(uint8_t(cell[2])) : machine::font8x16(uint8_t(cell[2]));
          if (glyph[gy] >> (7 - gx) & 1)
            want = ink;
          else if (t.background != kNoColour)
            want = uint32_t(t.background);
        }
        if (shown(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << t.text << " in " << int(t.height) << ": pixel " << x << ", " << y;
      }
  }
  clear();
  EXPECT_EQ(DrawText(5, 5, "no such font", ink, kNoColour, 14), 5);
  expect_only([](int, int) { return false; }, ink, "a font of another height");
}

INSTANTIATE_TEST_SUITE_P(Screens, Draw,
                         testing::Values(ScreenCase{"mode13h", 0x13, 64},
                                         ScreenCase{"mode10Fh", 0x10F, 64},
                                         ScreenCase{"mode10Fh_granularity4", 0x10F, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// SetScreen sets the three modes it knows and refuses others, and 0x10F where the BIOS has
// no such mode, leaving the screen it draws on as it was; on the text screen nothing is drawn.
TEST(Screens, SetScreenRefusesWhatItCannotSetAndTheTextScreenTakesNoDrawing) {
  const struct {
    machine::VbeKind vbe;
    uint16_t mode;
    int8_t set;
    uint16_t after;
  } cases[] = {{machine::VbeKind::present, 0x13, 1, 0x13}, {machine::VbeKind::present, 0x10F, 1, 0x10F},
               {machine::VbeKind::present, 0x03, 1, 0x03},  {machine::VbeKind::no_10f, 0x10F, 0, 0x13},
               {machine::VbeKind::absent, 0x10F, 0, 0x13},  {machine::VbeKind::present, 0x12, 0, 0x13},
               {machine::VbeKind::present, 0x113, 0, 0x13}};
  for (const auto& c : cases) {
    MachineFixture f(testing_support::vbe_options(c.vbe));
    testing_support::reset_vesa_globals();
    ASSERT_EQ(SetScreen(0x13), 1);
    EXPECT_EQ(SetScreen(c.mode), c.set) << std::hex << c.mode;
    EXPECT_EQ(ScreenMode(), c.after) << std::hex << c.mode;
  }
  MachineFixture f;
  ASSERT_EQ(SetScreen(0x03), 1);
  std::vector<uint8_t> window(0x10000), text(4000);
  for (uint32_t i = 0; i < window.size(); ++i) window[i] = far_ptr<uint8_t>(0xA000, 0)[uint16_t(i)];
  for (uint16_t i = 0; i < text.size(); ++i) text[i] = far_ptr<uint8_t>(0xB800, 0)[i];
  FillRect(-5, -5, 400, 300, 7);
  FillCircle(100, 100, 50, 7);
  DrawLine(0, 0, 319, 199, 7);
  DrawText(0, 0, "text", 7, 1, 8);
  PutPixel(3, 3, 7);
  EXPECT_EQ(GetPixel(3, 3), 0u);
  for (uint32_t i = 0; i < window.size(); ++i)
    ASSERT_EQ(far_ptr<uint8_t>(0xA000, 0)[uint16_t(i)], window[i]) << "window byte " << i;
  for (uint16_t i = 0; i < text.size(); ++i)
    ASSERT_EQ(far_ptr<uint8_t>(0xB800, 0)[i], text[i]) << "text byte " << i;
}

// The palette calls, through the DAC's ports: what each leaves in the DAC, and each step of
// a fade as the DAC receives it.
class Palette : public testing::Test {
 protected:
  Palette() { EXPECT_EQ(SetScreen(0x13), 1); }
  const std::array<uint8_t, 768>& dac() { return fixture_.machine().vga().dac(); }
  MachineFixture fixture_;
};

TEST_F(Palette, SetAndGetARangeKeepingSixBitsAndStoppingAtTheEnd) {
  const std::array<uint8_t, 768> before = dac();
  uint8_t values[30];
  for (int i = 0; i < 30; ++i) values[i] = uint8_t(i * 9 + 64);  // bit 6 set in each
  SetPalette(250, 10, values);  // entries 250 to 255; nothing wraps to 0
  for (int i = 0; i < 768; ++i) {
    const int want = i >= 750 ? values[i - 750] & 63 : before[size_t(i)];
    EXPECT_EQ(dac()[size_t(i)], want) << "value " << i;
  }
  uint8_t got[30] = {};
  GetPalette(252, 10, got);  // 252 to 255
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], values[i + 6] & 63) << i;
  for (int i = 12; i < 30; ++i) EXPECT_EQ(got[i], 0) << i;
}

TEST_F(Palette, RotateTurnsTheRangeOnly) {
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = uint8_t(i / 3 % 64);
  const struct {
    int first, last, by;
    std::vector<int> entries;  // the entry whose colour each of first..last then has
  } cases[] = {
      {10, 14, 2, {13, 14, 10, 11, 12}},
      {10, 14, -1, {11, 12, 13, 14, 10}},
      {10, 14, 7, {13, 14, 10, 11, 12}},  // 7 is 2 more than a whole turn
      {10, 14, 5, {10, 11, 12, 13, 14}},
      {14, 10, 1, {}},                    // first past last: nothing
  };
  for (auto& c : cases) {
    SetPalette(0, 256, ramp);
    RotatePalette(uint8_t(c.first), uint8_t(c.last), int16_t(c.by));
    for (int e = 0; e < 256; ++e) {
      int from = e;
      if (!c.entries.empty() && e >= c.first && e <= c.last) from = c.entries[size_t(e - c.first)];
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(dac()[size_t(e * 3 + k)], ramp[from * 3 + k])
            << c.first << ".." << c.last << " by " << c.by << ": entry " << e;
    }
  }
}

TEST_F(Palette, FadesStepOnceARetraceToBlackAndBack) {
  uint8_t target[768];
  for (int i = 0; i < 768; ++i) target[i] = uint8_t((i * 7) % 64);
  SetPalette(0, 256, target);
  // Each fade step is one block of 768 values from entry 0, sent while the vertical retrace
  // is under way (the status port's bit 3, read when the block starts).
  std::vector<std::vector<uint8_t>> steps;
  std::vector<bool> in_retrace;
  fixture_.machine().on_port_write = [&](uint16_t port, uint8_t value) {
    if (port == 0x3C8) {
      steps.emplace_back();
      in_retrace.push_back(fixture_.machine().in(0x3DA) & 0x08);
    }
    if (port == 0x3C9) steps.back().push_back(value);
  };
  const struct {
    bool to_black;
    uint16_t count;
  } fades[] = {{true, 4}, {false, 3}, {true, 0}, {false, 0}};
  for (auto& f : fades) {
    SetPalette(0, 256, target);
    steps.clear();
    in_retrace.clear();
    (f.to_black ? FadeToBlack(f.count) : FadeFromBlack(target, f.count));
    ASSERT_EQ(steps.size(), std::max<size_t>(f.count, 1)) << f.to_black;
    for (size_t s = 0; s < steps.size(); ++s) {
      ASSERT_EQ(steps[s].size(), 768u);
      const int n = f.count, step = int(s) + 1;
      if (n) {
        EXPECT_TRUE(in_retrace[s]) << "step " << step << " of " << n;
      }
      for (int i = 0; i < 768; ++i) {
        int want = f.to_black ? (n ? target[i] * (n - step) / n : 0)
                              : (n ? target[i] * step / n : target[i]);
        EXPECT_EQ(steps[s][size_t(i)], want) << "step " << step << " of " << n << ", value " << i;
      }
    }
  }
}

}  // namespace
