// The 256-colour shape primitives for a canvas row stride of 160, the build of
// palshapes2 (canvas 160 x 120). Declared in vgakit::shapes160; a program gets them unqualified.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/picture_record.h"
#include "shapes/palette/sin_acos.h"
#include "shapes/palette/wait.h"

namespace vgakit::shapes160 {
inline constexpr uint16_t S = 160;  // row stride of every index computation
#include "shapes/palette/primitives.inc"
}  // namespace vgakit::shapes160

#ifndef VGAKIT_ALL_VARIANTS
namespace vgakit {
namespace palette_shapes = shapes160;  // a program uses one stride
}
#include "shapes/palette/use_primitives.inc"
#endif
