// The kernel lab: any kernel of the table, or one's own, on any picture, filtered by the
// library's own filter code, and the figures of that computation for every byte. Shared by
// vgakit-filter and the lab page's module; a leaf that runs the library on the programs'
// heap alone (the machine's memory and heap, no devices and nothing of the host).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/filter_core.h"

namespace vgakit::lab {

// Nine coefficients (top row first, each row left to right) and a divisor, laid out as a
// kernel of the table; `number` is the table's kernel (0 .. 37) or -1 for one's own.
struct Kernel {
  std::array<int8_t, 10> values{};
  int number = -1;
};

// "N" (a kernel of the table) or nine coefficients and a divisor, "c0 c1 ... c8 / d", the
// numbers apart by spaces or commas; each -128 to 127, the divisor not 0. False with
// `error` saying what is wrong.
bool parse_kernel(const std::string& text, Kernel* kernel, std::string* error);
// "c0 c1 ... c8 / d".
std::string kernel_text(const Kernel& kernel);
// "kernel 23 (name)" or "your kernel".
std::string kernel_title(const Kernel& kernel);

// A picture as the programs hold it: `depth` 8 (a palette index a pixel, rows top first)
// or 24 (red, green, blue a pixel).
struct Screen {
  int width = 0, height = 0;
  int depth = 8;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // depth 8: the colours as the screen shows them
};

// Reads `path` for `depth`: a BMP of that bit count that the library's loader reads is taken
// as it is; any other picture is converted as vgakit-picture converts it (320 x 200 in 256
// colours, 160 x 120 in 24 bits) and read back by the loader. False with one line in `error`.
bool load_picture(const std::string& path, int depth, Screen* screen, std::string* error);

// The picture through the kernel: a kernel of the table by the filter the programs call
// (`filter` in 256 colours, `filter2` in true colour), one's own by the library's plain path.
Screen filter(const Screen& source, const Kernel& kernel);

// One byte of the filtered picture: copied when `border`, else computed with the figures of
// `steps` (x, y and channel are set in both cases, and `steps.stored` is the byte).
struct ByteFigures {
  bool border = false;
  filter_core::ByteSteps steps{};
};

// Every byte's figures, row by row (index (y * width + x) * bytes a pixel + channel), as one
// run of the library's plain path reported them.
std::vector<ByteFigures> explain(const Screen& source, const Kernel& kernel);

// Why a computed byte is not the kernel's exact result (no 16-bit wrap, no truncation):
// one bit each.
enum Reason : uint8_t {
  kWrapped = 1,      // the running sum left -32768 .. 32767 and wrapped
  kTruncated = 2,    // the division had a remainder, dropped toward zero
  kClamped = 4,      // the quotient was below zero: 0 stored
  kLowEightBits = 8  // the quotient was above 255: its low eight bits stored
};
uint8_t reasons(const ByteFigures& figures, int divisor);
// The sum after product i in exact arithmetic.
int32_t exact_sum(const filter_core::ByteSteps& steps, int i);

// What --explain prints for pixel (x, y): its neighbourhood, the nine products, the running
// sum with each wrap, the division, the rule that stores the byte and the byte, for each
// channel. `figures` is explain()'s result for `source`.
std::string explanation_text(const Screen& source, const Kernel& kernel,
                             const std::vector<ByteFigures>& figures, int x, int y,
                             const std::string& name);

}  // namespace vgakit::lab
