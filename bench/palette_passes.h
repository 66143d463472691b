// The drawing and showing of one pass of the 256-colour shape demos, for the full-screen
// canvas (pass320, palshapes1) and the 160 x 120 one (pass160, palshapes2), for the benchmarks.
#pragma once
#include "shapes/palette/paldemo.h"
#include "shapes/palette/shapes160.h"
#include "shapes/palette/shapes320.h"

namespace pass320 {
namespace Shapes = vgakit::shapes320;
using namespace vgakit;
constexpr uint16_t W = 320, H = 200;
constexpr uint8_t R = 90;
constexpr uint16_t kScreenRow = 0;
#include "shapes/palette/demo_pass.inc"
}  // namespace pass320

namespace pass160 {
namespace Shapes = vgakit::shapes160;
using namespace vgakit;
constexpr uint16_t W = 160, H = 120;
constexpr uint8_t R = 45;
constexpr uint16_t kScreenRow = 50;
#include "shapes/palette/demo_pass.inc"
}  // namespace pass160
