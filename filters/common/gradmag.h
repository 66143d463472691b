// The gradient-magnitude demo shared by gradmag1 and gradmag2, which differ only in their
// pair of kernels.
#pragma once
#include <cstdint>

// Shows butrscrn.bmp, its responses to the kernels at offsets `first` and `second`, and the
// per-pixel magnitude of the two responses, one screen per key, then sets text mode back.
// Returns the exit status: 0, a loader code, kExitHeapExhausted, or kExitWrongPicture when
// butrscrn.bmp is not 320 x 200 with 8 bits per pixel.
int GradientMagnitudeDemo(uint16_t first, uint16_t second);
