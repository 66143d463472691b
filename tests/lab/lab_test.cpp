// The lab's reading of one byte's figures: why a stored byte is not the kernel's exact
// result, and which way a wrapped sum left the signed 16-bit range.
#include <gtest/gtest.h>

#include <string>

#include "lab/lab.h"

namespace {

namespace lab = vgakit::lab;

// One computed byte whose last product alone makes `sum` (the products before it are 0),
// divided into `quotient`.
lab::ByteFigures Byte(int16_t sum, int32_t quotient) {
  lab::ByteFigures f;
  f.steps.products[8] = sum;
  f.steps.sums[8] = sum;
  f.steps.dividend = sum;
  f.steps.quotient = quotient;
  return f;
}

TEST(LabReasons, EachRuleOnItsEdge) {
  struct Case {
    int16_t sum;
    int divisor;
    int32_t quotient;
    uint8_t reasons;
  } cases[] = {
      {0, 1, 0, 0},                       // zero is stored as it is: not clamped
      {-1, 1, -1, lab::kClamped},         // the first quotient below zero
      {255, 1, 255, 0},                   // the last byte stored as it is
      {256, 1, 256, lab::kLowEightBits},  // the first quotient above a byte
      {7, 2, 3, lab::kTruncated},         // 3.5 dropped to 3
      {-7, 2, -3, lab::kTruncated | lab::kClamped},
      {512, 2, 256, lab::kLowEightBits},  // divides evenly: no truncation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sum) + " / " + std::to_string(c.divisor));
    EXPECT_EQ(lab::reasons(Byte(c.sum, c.quotient), c.divisor), c.reasons);
  }
  lab::ByteFigures border = Byte(-1, -1);
  border.border = true;  // a copied byte was never computed, so nothing is said of it
  EXPECT_EQ(lab::reasons(border, 1), 0);
}

// Nine equal coefficients on a 3 x 3 picture of 255s: the running sum goes out of range on
// the second product, one way or the other, and the text says which.
TEST(LabReasons, AWrapSaysWhichWayItWent) {
  struct Case {
    int coefficient;
    const char* says;
    const char* never;
    uint8_t reasons;
  } cases[] = {
      // 9 x -128 x 255 = -293760, which wraps to -31616 (+ 5 x 65536): wrapped and clamped.
      {-128, "below -32768", "above 32767", lab::kWrapped | lab::kClamped},
      // 9 x 127 x 255 = 291465, which wraps to 29321 (- 4 x 65536): 29321 & 0xFF stored.
      {127, "above 32767", "below -32768", lab::kWrapped | lab::kLowEightBits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coefficient);
    lab::Screen source;
    source.width = source.height = 3;
    source.pixels.assign(9, 255);
    lab::Kernel kernel;
    for (int i = 0; i < 9; ++i) kernel.values[i] = int8_t(c.coefficient);
    kernel.values[9] = 1;
    const auto figures = lab::explain(source, kernel);
    ASSERT_EQ(figures.size(), 9u);
    const lab::ByteFigures& centre = figures[4];
    ASSERT_FALSE(centre.border);
    EXPECT_EQ(centre.steps.quotient, c.coefficient < 0 ? -31616 : 29321);
    EXPECT_EQ(lab::reasons(centre, 1), c.reasons);
    const std::string text = lab::explanation_text(source, kernel, figures, 1, 1, "p.bmp");
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find(c.never), std::string::npos) << text;
  }
}

}  // namespace
