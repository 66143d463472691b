// True-colour Filter into a destination the caller has prepared: every channel of a picture
// of three bytes per pixel (red, green, blue) filtered on its own with a kernel of the
// Filters table. Allocates nothing, so it can run on every frame.
#pragma once
#include <cstdint>

#include "lib/filters_table.h"
#include "lib/picture_record.h"

namespace vgakit::filter3 {

// Writes every pixel byte of Dest (Dest.x, Dest.y equal to Source's, Dest.picture a block of
// x * y * 3 bytes) with Source seen through the kernel that Filt selects; nothing else in
// Dest is written. Writes nothing at all when the sizes differ, when the picture would exceed
// 65535 bytes, or when the two blocks share bytes (Source being Dest included).
void Filter(const Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace vgakit::filter3
