// rowedge's own filter: the two windows of its table, margins, wrap-around of large sums.
#include "filters/rowedge/rowedge_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// A picture in the heap holding `pixels` (top row first).
Picture make(uint16_t w, uint16_t h, const std::vector<uint8_t>& pixels) {
  Picture P{w, h, farmalloc(uint32_t(w) * h), nullptr};
  for (size_t i = 0; i < pixels.size(); ++i) P.picture[uint16_t(i)] = pixels[i];
  return P;
}

std::vector<uint8_t> bytes(const Picture& P) {
  return std::vector<uint8_t>(P.picture.host(), P.picture.host() + uint32_t(P.x) * P.y);
}

// The centre pixel of a 3-row picture whose top row is `top` and bottom row `bottom`.
TEST(RowedgeFilter, CentreSumsAndTheirLowEightBits) {
  struct {
    const char* name;
    uint16_t filt, width;
    uint8_t top, middle, bottom;
    uint8_t centre;
  } cases[] = {
      {"3x3 570 stores 58", 0, 3, 200, 77, 10, 58},
      {"3x3 -570 stores 0", 0, 3, 10, 77, 200, 0},
      {"3x3 uniform stores 0", 0, 3, 90, 90, 90, 0},
      {"3x3 255 exactly", 0, 3, 85, 1, 0, 255},
      {"3x3 258 stores 2", 0, 3, 86, 1, 0, 2},
      {"3x7 1785 stores 249", 10, 9, 255, 3, 0, 249},
      {"3x7 -1785 stores 0", 10, 9, 0, 3, 255, 0},
      {"3x7 uniform stores 0", 10, 9, 40, 40, 40, 0},
  };
  testing_support::MachineFixture f;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> px;
    for (uint8_t v : {c.top, c.middle, c.bottom}) px.insert(px.end(), c.width, v);
    Picture S = make(c.width, 3, px), D{};
    ASSERT_EQ(rowedge::Filter(S, D, c.filt), 0);
    ASSERT_EQ(D.x, c.width);
    ASSERT_EQ(D.y, 3);
    EXPECT_TRUE(D.palette.is_null());
    std::vector<uint8_t> expected = px;  // margins: copies of the source
    expected[c.width + c.width / 2] = c.centre;
    EXPECT_EQ(bytes(D), expected);
  }
}

// Both windows over a whole 320 x 200 picture, every pixel against the sum of the row above
// minus the row below over the window's columns: each weight the filter reads from its table
// counts in it. The margins are copies.
TEST(RowedgeFilter, MarginsOf320By200AreCopies) {
  testing_support::MachineFixture f;
  std::vector<uint8_t> px(64000);
  for (int i = 0; i < 64000; ++i) px[i] = uint8_t((i / 320) * 37 + (i % 320) * (i % 320) * 3);
  Picture S = make(320, 200, px);
  for (uint16_t filt : {0, 10}) {
    SCOPED_TRACE(filt);
    Picture D{};
    ASSERT_EQ(rowedge::Filter(S, D, filt), 0);
    std::vector<uint8_t> out = bytes(D);
    int side = filt == 0 ? 1 : 4, half = filt == 0 ? 1 : 3;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        int at = y * 320 + x;
        bool margin = x < side || x >= 320 - side || y == 0 || y == 199;
        if (margin) {
          ASSERT_EQ(out[at], px[at]) << x << "," << y;
          continue;
        }
        // Upper row minus lower row over the window's columns.
        int sum = 0;
        for (int u = x - half; u <= x + half; ++u) sum += px[at - 320 + u - x] - px[at + 320 + u - x];
        ASSERT_EQ(out[at], sum > 0 ? sum % 256 : 0) << x << "," << y;
      }
    farfree(D.picture);
  }
}

TEST(RowedgeFilter, ThinPicturesAreCopied) {
  testing_support::MachineFixture f;
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{1, 9}, {9, 1}, {2, 5}, {7, 2}, {7, 7}}) {
    for (uint16_t filt : {0, 10}) {
      if (filt == 0 && w == 7 && h == 7) continue;  // has an interior with the 3 x 3 window
      SCOPED_TRACE(testing::Message() << w << "x" << h << " filt " << filt);
      std::vector<uint8_t> px(w * h);
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(200 - 31 * i);
      Picture S = make(w, h, px), D{};
      ASSERT_EQ(rowedge::Filter(S, D, filt), 0);
      EXPECT_EQ(bytes(D), px);
    }
  }
}

TEST(RowedgeFilter, ExhaustedHeapReturnsOneAndKeepsTheSize) {
  auto o = testing_support::headless_options();
  o.heap_bytes = 64;
  testing_support::MachineFixture f(o);
  Picture S = make(8, 8, std::vector<uint8_t>(64, 1));
  Picture D{3, 4, far_ptr<uint8_t>(0x1234, 0), nullptr};
  EXPECT_EQ(rowedge::Filter(S, D, 0), 1);
  EXPECT_TRUE(D.picture.is_null());
  EXPECT_EQ(D.x, 3);
  EXPECT_EQ(D.y, 4);
}

}  // namespace
