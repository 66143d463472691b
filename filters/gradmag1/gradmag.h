// The gradient-magnitude demo shared by gradmag1 and gradmag2, which differ only in their
// pair of kernels.
#pragma once
#include <cstdint>

// Exit statuses besides the loader's codes 1 to 5.
constexpr int kExitHeapExhausted = 6;
constexpr int kExitWrongPicture = 7;  // butrscrn.bmp is not 320 x 200 with 8 bits per pixel

// Shows butrscrn.bmp, its responses to the kernels at offsets `first` and `second`, and the
// per-pixel magnitude of the two responses, one screen per key, then sets text mode back.
// Returns the exit status: 0, a loader code, kExitHeapExhausted or kExitWrongPicture.
int GradientMagnitudeDemo(uint16_t first, uint16_t second);
