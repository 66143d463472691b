// The 256-colour shape primitives at both row strides: cases worked out by hand, and the
// independent point model of palette_model.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <functional>
#include <string>

#include "shapes/common/circle_steps.h"
#include "shapes/palette/primitives.h"
#include "tests/shapes/palette/palette_model.h"
#include "tests/support/machine_fixture.h"

namespace {

using palette_model::Canvas;
using palette_model::Steps;

// One stride's build of the primitives, so that every test runs against both.
struct Build {
  const char* name;
  int stride;
  void (*DrawPixelXY)(int16_t, uint8_t, uint8_t, Picture*);
  void (*VertLine1)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*VertLine2)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*HorizLine1)(int16_t, int16_t, uint8_t, uint8_t, Picture*);
  void (*HorizLine2)(int16_t, int16_t, uint8_t, uint8_t, Picture*);
  void (*Line1)(int16_t, int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*Box1)(int16_t, int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*FillBox1)(int16_t, int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*Circle1)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*Circle2)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*FillCircle1)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
  void (*FillCircle2)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
};

template <uint16_t S>
constexpr Build BuildOf(const char* name) {
  using Shapes = vgakit::palette::Shapes<S>;
  return {name, S, &Shapes::DrawPixelXY, &Shapes::VertLine1, &Shapes::VertLine2,
          &Shapes::HorizLine1, &Shapes::HorizLine2, &Shapes::Line1, &Shapes::Box1,
          &Shapes::FillBox1, &Shapes::Circle1, &Shapes::Circle2, &Shapes::FillCircle1,
          &Shapes::FillCircle2};
}
const Build kBuilds[] = {BuildOf<320>("shapes320"), BuildOf<160>("shapes160")};
void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }

constexpr uint8_t kBackground = 7;
constexpr uint8_t kInk = 200;

// A 64 KB canvas in the emulated heap, so that every 16-bit offset is inside it. The
// record's x, y and palette hold values the primitives must not rely on.
class Primitives : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    FillSinAcos();
    P.x = 1;
    P.y = 1;
    P.picture = farmalloc(65536);
    P.palette = nullptr;
    ASSERT_TRUE(P.picture);
    std::memset(P.picture.host(), kBackground, 65536);
  }
  const Build& b() const { return GetParam(); }
  Canvas expected() const {
    Canvas c{b().stride};
    std::fill(c.bytes.begin(), c.bytes.end(), kBackground);
    return c;
  }
  // Compares the whole block, naming the first differing pixel.
  void expect_canvas(const Canvas& want, const std::string& what) {
    const uint8_t* got = P.picture.host();
    for (size_t i = 0; i < 65536; ++i) {
      if (got[i] != want.bytes[i]) {
        ADD_FAILURE() << what << ": byte " << i << " (column " << i % b().stride << ", row "
                      << i / b().stride << ") is " << int(got[i]) << ", expected "
                      << int(want.bytes[i]);
        return;
      }
    }
  }
  uint8_t pixel(int x, int y) const {
    return P.picture.host()[(y * b().stride + x) & 0xFFFF];
  }

  testing_support::MachineFixture fixture;
  Picture P{};
};

INSTANTIATE_TEST_SUITE_P(BothStrides, Primitives, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

// The outlines' (dx, dy) steps as worked out by hand; each step paints its eight mirror
// images around the centre (50, 50).
TEST_P(Primitives, CircleStepsAsWorkedOut) {
  struct Case {
    const char* what;
    bool fixed_point;
    uint8_t radius;
    Steps steps;
  } cases[] = {
      {"Circle1 r1", false, 1, {{0, 0}}},
      {"Circle2 r1", true, 1, {{0, 0}}},
      {"Circle1 r2", false, 2, {{0, 1}, {1, 1}}},
      {"Circle2 r2", true, 2, {{0, 1}, {1, 1}}},
      {"Circle1 r5", false, 5, {{0, 4}, {1, 4}, {2, 4}, {3, 3}}},
      {"Circle2 r5", true, 5, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}},
      {"Circle1 r10", false, 10,
       {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 8}, {6, 7}, {7, 7}}},
      {"Circle2 r10", true, 10,
       {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 8}, {6, 8}, {7, 7}}},
  };
  for (const Case& c : cases) {
    std::memset(P.picture.host(), kBackground, 65536);
    (c.fixed_point ? b().Circle2 : b().Circle1)(50, 50, c.radius, kInk, &P);
    Canvas want = expected();
    palette_model::outline(want, 50, 50, c.steps, kInk);
    expect_canvas(want, c.what);
  }
  // Radius 5: the rightmost pixel of Circle1 is (54, 50); (55, 50) is never painted.
  std::memset(P.picture.host(), kBackground, 65536);
  b().Circle1(50, 50, 5, kInk, &P);
  EXPECT_EQ(pixel(54, 50), kInk);
  EXPECT_EQ(pixel(55, 50), kBackground);
}

TEST_P(Primitives, RadiusOneFillsOnlyTheCentre) {
  for (auto fill : {b().FillCircle1, b().FillCircle2}) {
    std::memset(P.picture.host(), kBackground, 65536);
    fill(30, 40, 1, kInk, &P);
    Canvas want = expected();
    want.plot(30, 40, kInk);
    expect_canvas(want, "radius 1");
  }
  // FillCircle1 with radius 0 paints nothing.
  std::memset(P.picture.host(), kBackground, 65536);
  b().FillCircle1(30, 40, 0, kInk, &P);
  expect_canvas(expected(), "FillCircle1 radius 0");
}

// Line1: 256 points at t = a / 256, each coordinate truncated; where the last point lies
// depends on the direction and the length.
TEST_P(Primitives, Line1PointsAndEnds) {
  struct Case {
    int16_t x1, x2;
    uint8_t y1, y2;
    int last_x, last_y;  // the point for a = 255, by hand
  } cases[] = {
      {10, 20, 20, 30, 19, 29},     // grows by 10: stops one short of (20, 30)
      {20, 10, 30, 20, 10, 20},     // falls by 10: ends exactly on (10, 20)
      {40, 40, 60, 60, 40, 60},     // equal ends: one pixel
      {0, 256, 0, 0, 255, 0},       // grows by 256: d - 1 past the start
      {10, 310, 5, 5, 308, 5},      // grows by 300: d - 2
      {310, 10, 5, 5, 11, 5},       // falls by 300: one short
      {100, 100, 0, 255, 100, 254}, // down by 255
      {100, 100, 255, 0, 100, 0},   // up by 255: exactly on the end
      {-20, 5, 0, 10, 4, 9},        // from a negative column: -19.9 is -19, not -20
      // The widest: 65535 columns and 255 rows (the column wraps into other rows).
      {-32768, 32767, 0, 255, 32511, 254},
      {32767, -32768, 255, 0, -32512, 0},
  };
  for (const Case& c : cases) {
    std::memset(P.picture.host(), kBackground, 65536);
    b().Line1(c.x1, c.x2, c.y1, c.y2, kInk, &P);
    EXPECT_EQ(palette_model::line_point(c.x1, c.x2, c.y1, c.y2, 255),
              std::make_pair(c.last_x, c.last_y));
    Canvas want = expected();
    palette_model::line(want, c.x1, c.x2, c.y1, c.y2, kInk);
    expect_canvas(want, "Line1 " + std::to_string(c.x1) + "," + std::to_string(c.x2) + "," +
                            std::to_string(c.y1) + "," + std::to_string(c.y2));
    EXPECT_EQ(pixel(c.last_x, c.last_y), kInk);
  }
  // The end point of a line growing right and down stays unpainted.
  std::memset(P.picture.host(), kBackground, 65536);
  b().Line1(10, 20, 20, 30, kInk, &P);
  EXPECT_EQ(pixel(20, 30), kBackground);
  EXPECT_EQ(pixel(10, 20), kInk);
  // A line 300 columns wide leaves gaps: 256 points cannot cover 301 columns.
  std::memset(P.picture.host(), kBackground, 65536);
  b().Line1(10, 310, 5, 5, kInk, &P);
  int painted = 0;
  for (int x = 10; x <= 310; ++x) painted += pixel(x, 5) == kInk;
  EXPECT_EQ(painted, 256);
  // The points in integers are those of double precision, x1 + (x2 - x1) * t truncated
  // toward zero with t = a / 256, for the ends of every coordinate's range.
  const int ends[] = {-32768, -32767, -300, -1, 0, 1, 255, 319, 32767};
  for (int from : ends) {
    for (int to : ends) {
      for (int a = 0; a < 256; ++a) {
        const double t = a / 256.0;
        const auto [x, y] = palette_model::line_point(from, to, from & 0xFF, to & 0xFF, a);
        ASSERT_EQ(x, int32_t(from + double(to - from) * t)) << from << " to " << to << ", " << a;
        ASSERT_EQ(y, int32_t((from & 0xFF) + double((to & 0xFF) - (from & 0xFF)) * t));
      }
    }
  }
}

// Straight lines and boxes, including the empty ones, a column outside the row (it falls
// into the neighbouring row) and a row run across the 64 KB wrap.
TEST_P(Primitives, LinesAndBoxes) {
  const int S = b().stride;
  const int wrap_row = 65536 / S;  // a row whose bytes cross offset 65536 (320: 204, 160: 409)
  struct Case {
    const char* what;
    std::function<void(const Build&, Picture*)> draw;
    std::function<void(Canvas&)> model;
  } cases[] = {
      {"DrawPixelXY", [](const Build& b, Picture* p) { b.DrawPixelXY(3, 4, kInk, p); },
       [](Canvas& c) { c.plot(3, 4, kInk); }},
      {"VertLine1", [](const Build& b, Picture* p) { b.VertLine1(5, 10, 20, kInk, p); },
       [](Canvas& c) { palette_model::vline(c, 5, 10, 20, kInk); }},
      {"VertLine2", [](const Build& b, Picture* p) { b.VertLine2(5, 10, 20, kInk, p); },
       [](Canvas& c) { palette_model::vline(c, 5, 10, 20, kInk); }},
      {"VertLine2 one pixel", [](const Build& b, Picture* p) { b.VertLine2(5, 9, 9, kInk, p); },
       [](Canvas& c) { c.plot(5, 9, kInk); }},
      {"HorizLine1", [](const Build& b, Picture* p) { b.HorizLine1(7, 150, 3, kInk, p); },
       [](Canvas& c) { palette_model::hline(c, 7, 150, 3, kInk); }},
      {"HorizLine2", [](const Build& b, Picture* p) { b.HorizLine2(7, 150, 3, kInk, p); },
       [](Canvas& c) { palette_model::hline(c, 7, 150, 3, kInk); }},
      {"HorizLine2 from a negative column",
       [](const Build& b, Picture* p) { b.HorizLine2(-5, 4, 10, kInk, p); },
       [](Canvas& c) { palette_model::hline(c, -5, 4, 10, kInk); }},
      {"Box1", [](const Build& b, Picture* p) { b.Box1(10, 40, 20, 30, kInk, p); },
       [](Canvas& c) { palette_model::box(c, 10, 40, 20, 30, kInk); }},
      {"FillBox1", [](const Build& b, Picture* p) { b.FillBox1(10, 40, 20, 30, kInk, p); },
       [](Canvas& c) { palette_model::fill_box(c, 10, 40, 20, 30, kInk); }},
      {"Box1 with x1 = x2 is one column",
       [](const Build& b, Picture* p) { b.Box1(12, 12, 20, 30, kInk, p); },
       [](Canvas& c) { palette_model::vline(c, 12, 20, 30, kInk); }},
      {"HorizLine1 x1 > x2", [](const Build& b, Picture* p) { b.HorizLine1(9, 8, 3, kInk, p); },
       [](Canvas&) {}},
      {"HorizLine2 x1 > x2", [](const Build& b, Picture* p) { b.HorizLine2(9, 8, 3, kInk, p); },
       [](Canvas&) {}},
      {"VertLine1 y1 > y2", [](const Build& b, Picture* p) { b.VertLine1(9, 8, 7, kInk, p); },
       [](Canvas&) {}},
      {"VertLine2 y1 > y2", [](const Build& b, Picture* p) { b.VertLine2(9, 8, 7, kInk, p); },
       [](Canvas&) {}},
      {"FillBox1 y1 > y2", [](const Build& b, Picture* p) { b.FillBox1(1, 9, 8, 7, kInk, p); },
       [](Canvas&) {}},
      // Row 255 is the last an 8-bit row can name; the row loops still end there.
      {"VertLine2 to row 255", [](const Build& b, Picture* p) { b.VertLine2(6, 250, 255, kInk, p); },
       [](Canvas& c) { palette_model::vline(c, 6, 250, 255, kInk); }},
      {"VertLine1 to row 255", [](const Build& b, Picture* p) { b.VertLine1(6, 250, 255, kInk, p); },
       [](Canvas& c) { palette_model::vline(c, 6, 250, 255, kInk); }},
      {"FillBox1 to row 255", [](const Build& b, Picture* p) { b.FillBox1(2, 5, 253, 255, kInk, p); },
       [](Canvas& c) { palette_model::fill_box(c, 2, 5, 253, 255, kInk); }},
  };
  for (const Case& c : cases) {
    std::memset(P.picture.host(), kBackground, 65536);
    c.draw(b(), &P);
    Canvas want = expected();
    c.model(want);
    expect_canvas(want, c.what);
  }
  // A run that crosses offset 65536 continues at offset 0 of the block.
  if (wrap_row <= 255) {
    std::memset(P.picture.host(), kBackground, 65536);
    b().HorizLine2(0, int16_t(S - 1), uint8_t(wrap_row), kInk, &P);
    Canvas want = expected();
    palette_model::hline(want, 0, S - 1, wrap_row, kInk);
    expect_canvas(want, "HorizLine2 across the wrap");
    EXPECT_EQ(P.picture.host()[0], kInk);
  }
}

// Circles of every radius at a centre far enough from the edges, against the model.
TEST_P(Primitives, CirclesMatchTheModelForEveryRadius) {
  // Rows and columns past the canvas wrap the same way in the model (mod 65536).
  const int cx = b().stride / 2, cy = 127;
  for (int r = 1; r <= 255; ++r) {
    struct {
      void (*draw)(int16_t, uint8_t, uint8_t, uint8_t, Picture*);
      void (*model)(Canvas&, int, int, int, uint8_t);
      const char* what;
    } kinds[] = {{b().Circle1, palette_model::circle1, "Circle1"},
                 {b().Circle2, palette_model::circle2, "Circle2"},
                 {b().FillCircle1, palette_model::fill_circle1, "FillCircle1"},
                 {b().FillCircle2, palette_model::fill_circle2, "FillCircle2"}};
    for (auto& k : kinds) {
      std::memset(P.picture.host(), kBackground, 65536);
      k.draw(int16_t(cx), uint8_t(cy), uint8_t(r), kInk, &P);
      Canvas want = expected();
      k.model(want, cx, cy, r, kInk);
      expect_canvas(want, std::string(k.what) + " radius " + std::to_string(r));
      if (HasFailure()) return;
    }
  }
}

// FillCircle2 paints a disc without holes that covers Circle2's outline; FillCircle1's
// rings leave 6 to 10 per cent of that disc unpainted.
TEST_P(Primitives, FilledDiscsAndGaps) {
  const int max_radius = b().stride == 320 ? 90 : 45;
  const int cx = 100, cy = 100;
  for (int r = 10; r <= max_radius; ++r) {
    std::memset(P.picture.host(), kBackground, 65536);
    b().FillCircle2(cx, cy, uint8_t(r), kInk, &P);
    std::vector<uint8_t> disc(P.picture.host(), P.picture.host() + 65536);
    auto in_disc = [&](int x, int y) { return disc[(y * b().stride + x) & 0xFFFF] == kInk; };
    // Rows and columns: the painted pixels are one unbroken run through the centre.
    for (int d = -(r - 1); d <= r - 1; ++d) {
      int row_runs = 0, col_runs = 0;
      for (int e = -r; e <= r; ++e) {
        row_runs += in_disc(cx + e, cy + d) && !in_disc(cx + e - 1, cy + d);
        col_runs += in_disc(cx + d, cy + e) && !in_disc(cx + d, cy + e - 1);
      }
      ASSERT_EQ(row_runs, 1) << "radius " << r << " row " << d;
      ASSERT_EQ(col_runs, 1) << "radius " << r << " column " << d;
    }
    // Circle2 over the disc in another colour changes no pixel outside it.
    b().Circle2(cx, cy, uint8_t(r), kInk + 1, &P);
    int disc_pixels = 0;
    for (size_t i = 0; i < 65536; ++i) {
      disc_pixels += disc[i] == kInk;
      if (P.picture.host()[i] == kInk + 1) {
        ASSERT_EQ(disc[i], kInk) << "radius " << r;
      }
    }
    // FillCircle1 on a fresh canvas: the disc's pixels it leaves at the background.
    std::memset(P.picture.host(), kBackground, 65536);
    b().FillCircle1(cx, cy, uint8_t(r), kInk, &P);
    int gaps = 0;
    for (size_t i = 0; i < 65536; ++i)
      gaps += disc[i] == kInk && P.picture.host()[i] == kBackground;
    double share = double(gaps) / disc_pixels;
    EXPECT_GE(share, 0.06) << "radius " << r;
    EXPECT_LE(share, 0.10) << "radius " << r;
  }
}

// Circle1 sums the cosine n = k * (1/r) in single precision and draws the height
// r * sin(acos(n)): for every radius the 8-bit argument allows, acos only ever gets an
// argument in [-1, 1] and every height is a number, so no step raises the invalid-operation
// flag of the floating-point environment.
TEST_P(Primitives, Circle1CosineStaysInRange) {
  for (int r = 1; r <= 255; ++r) {
    std::feclearexcept(FE_ALL_EXCEPT);
    b().Circle1(int16_t(b().stride / 2), 127, uint8_t(r), kInk, &P);
    ASSERT_FALSE(std::fetestexcept(FE_INVALID)) << "radius " << r;
  }
}

// The heights kept per radius are those of stepping the cosine in place, for every radius,
// the first time and every later time they are asked for.
TEST(Circle1Stepping, KeptHeightsAreThoseOfSteppingInPlace) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r <= 255; ++r) {
      const vgakit::shapedemo::CircleSteps kept = vgakit::shapedemo::Circle1Steps(uint8_t(r));
      palette_model::Steps got;
      for (int dx = 0; dx < kept.count; ++dx) got.push_back({dx, kept.dy[dx]});
      ASSERT_EQ(got, palette_model::circle1_steps(r)) << "radius " << r << ", pass " << pass;
    }
  }
}

// SIN_ACOS against the rows worked out by hand and against the integer square root.
TEST(SinAcos, FilledWithTheUnitQuarterCircle) {
  FillSinAcos();
  EXPECT_EQ(SIN_ACOS[0], 65536);
  EXPECT_EQ(SIN_ACOS[1], 65535);
  EXPECT_EQ(SIN_ACOS[512], 56755);
  EXPECT_EQ(SIN_ACOS[1023], 2895);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(SIN_ACOS[i], palette_model::quarter_height(i)) << "entry " << i;
    if (i > 0) {
      ASSERT_LE(SIN_ACOS[i], SIN_ACOS[i - 1]) << "entry " << i;
    }
  }
}

}  // namespace

namespace {

// A picture whose segment reaches into window A (video memory) is drawn through its far
// pointer at every byte, one from the heap through one host address: both leave the same
// bytes, offsets wrapping inside the segment alike. Both pictures start 16 bytes into it.
TEST_P(Primitives, SameBytesWhereTheSegmentReachesIntoWindowA) {
  Picture heap{1, 1, P.picture + 16, nullptr};
  Picture across{1, 1, MK_FP<uint8_t>(0x9800, 16), nullptr};  // 0x98000 to 0xA7FFF
  auto bytes_of = [](const Picture& p) {
    std::vector<uint8_t> v(65536);
    for (uint32_t i = 0; i < 65536; ++i) v[i] = p.picture[uint16_t(i)];
    return v;
  };
  auto clear = [](Picture& p) {
    for (uint32_t i = 0; i < 65536; ++i) p.picture[uint16_t(i)] = kBackground;
  };
  const int S = b().stride;
  const struct {
    const char* what;
    std::function<void(Picture*)> draw;
  } draws[] = {
      {"VertLine2", [&](Picture* p) { b().VertLine2(int16_t(S - 3), 10, 255, kInk, p); }},
      {"Line1", [&](Picture* p) { b().Line1(int16_t(-40), int16_t(S + 30), 250, 3, kInk, p); }},
      {"Circle1", [&](Picture* p) { b().Circle1(5, 250, 200, kInk, p); }},
      {"Circle2", [&](Picture* p) { b().Circle2(int16_t(S - 5), 3, 180, kInk, p); }},
      {"FillCircle1", [&](Picture* p) { b().FillCircle1(int16_t(S / 2), 100, 90, kInk, p); }},
      {"FillCircle2", [&](Picture* p) { b().FillCircle2(int16_t(S / 3), 2, 120, kInk, p); }},
  };
  for (const auto& d : draws) {
    clear(heap);
    clear(across);
    d.draw(&heap);
    d.draw(&across);
    EXPECT_TRUE(bytes_of(heap) == bytes_of(across)) << d.what;
    EXPECT_NE(bytes_of(heap), std::vector<uint8_t>(65536, kBackground)) << d.what << " drew nothing";
  }
}

}  // namespace
