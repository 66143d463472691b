// True-colour Filter that allocates its destination: every channel of a picture of three
// bytes per pixel (red, green, blue) filtered on its own with a kernel of the Filters table.
#pragma once
#include <cstdint>

#include "lib/filters_table.h"
#include "lib/picture_record.h"

namespace vgakit::filter2 {

// Allocates Source.x * Source.y * 3 bytes into Dest.picture (an earlier block there is not
// released) and fills them with Source seen through the kernel that Filt selects. Returns 0
// with Dest.x, Dest.y set to Source's, or 1 with Dest.picture null and nothing else changed
// when the block cannot be allocated: the heap is exhausted or the picture would exceed 65535
// bytes. Dest.palette is never touched; Source may be the same record as Dest.
int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace vgakit::filter2
