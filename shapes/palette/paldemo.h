// What the two 256-colour shape demos share apart from the stride: the start-up and the
// clearing of the canvas. The pieces all five shape demos share are in shapes/common/demo.h.
#pragma once
#include <cstdint>

#include "lib/picture_record.h"
#include "shapes/common/demo.h"

namespace vgakit::paldemo {

// Mode 0x13, SIN_ACOS filled, the generator seeded with the tick word.
void StartDemo();
// Every byte of P's x * y pixels set to colour 0.
void ClearPicture(Picture& P);

}  // namespace vgakit::paldemo
