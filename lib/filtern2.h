// Filter for 256-colour pictures into a destination the caller has prepared.
#pragma once
#include <cstdint>

#include "lib/filters_table.h"
#include "lib/picture_record.h"

namespace vgakit::filtern2 {

// Fills the pixel block of Dest with Source through the kernel at offset `Filt` of
// `Filters`, exactly as the allocating filter does; nothing of Dest but its pixel bytes is
// written and nothing is allocated. A `Filt` that is not a multiple of 10 from 0 to 370
// selects the kernel it falls in, the last one beyond 370.
// Returns 0 when done. Writes nothing and returns 1 when Dest is not the size of Source,
// has more than 65535 pixels, has no block, or shares a byte of its block with Source's.
int16_t Filter(const Picture& Source, Picture& Dest, uint16_t Filt);

}  // namespace vgakit::filtern2
