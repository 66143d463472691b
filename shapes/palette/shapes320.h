// The 256-colour shape primitives for a canvas row stride of 320, the build of
// palshapes1 (canvas 320 x 200). Declared in vgakit::shapes320; a program gets them unqualified.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/picture_record.h"
#include "shapes/palette/sin_acos.h"
#include "shapes/palette/wait.h"

namespace vgakit::shapes320 {
inline constexpr uint16_t S = 320;  // row stride of every index computation
#include "shapes/palette/primitives.inc"
}  // namespace vgakit::shapes320

#ifndef VGAKIT_ALL_VARIANTS
namespace vgakit {
namespace palette_shapes = shapes320;  // a program uses one stride
}
#include "shapes/palette/use_primitives.inc"
#endif
