// An independent model of the true-colour shape demos, written apart from their code: the
// generator, the shape table, the primitives on a plain byte canvas, the kernel filter, and
// what the screen shows at each key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/generator.h"

namespace rgbshapes_model {

constexpr int kW = 160, kH = 120;
using Canvas = std::vector<uint8_t>;  // kW * kH * 3 bytes, red, green, blue

using testing_support::Generator;

// Draws the shape of one pass into `c`.
void draw_pass(Generator& g, Canvas& c);

// One code the program reads, at the end of pass `pass`.
struct Code {
  int pass;
  int code;
};

// Replays a run seeded with `seed` that reads `codes` (in order, the last one "x"); `kernel`
// maps a code to its kernel offset, or -1 when it is not a filter key of the demo.
// Returns the picture in the canvas area of the screen when each code is read.
std::vector<Canvas> shown_at_codes(uint16_t seed, const std::vector<Code>& codes,
                                   int (*kernel)(int code));

}  // namespace rgbshapes_model
