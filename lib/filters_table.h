// The table of 38 3 x 3 kernels shared by every filter header. Kernel k is elements
// 10k .. 10k + 8 (top row, middle row, bottom row, each left to right) and its divisor 10k + 9;
// a kernel is selected by its offset Filt = 10k.
#pragma once
#include <cstdint>

constexpr int kKernelCount = 38;
// A constant expression, so that the filters can be built with each kernel as constants.
inline constexpr int8_t Filters[kKernelCount * 10] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  9,   // 0 box blur
    1,  1,  1,  1,  2,  1,  1,  1,  1,  10,  // 1 weighted mean, centre 2
    1,  1,  1,  1,  4,  1,  1,  1,  1,  12,  // 2 weighted mean, centre 4 (low-pass)
    1,  1,  1,  1,  12, 1,  1,  1,  1,  20,  // 3 weighted mean, centre 12
    1,  2,  1,  2,  4,  2,  1,  2,  1,  16,  // 4 binomial blur
    -1, -1, -1, -1, 9,  -1, -1, -1, -1, 1,   // 5 sharpen, 8-neighbour
    0,  -1, 0,  -1, 5,  -1, 0,  -1, 0,  1,   // 6 sharpen, 4-neighbour
    1,  -2, 1,  -2, 5,  -2, 1,  -2, 1,  1,   // 7 sharpen: kernel 14 plus the pixel
    0,  -1, 0,  -1, 20, -1, 0,  -1, 0,  16,  // 8 mild sharpen
    0,  -1, 0,  0,  1,  0,  0,  0,  0,  1,   // 9 minus the pixel above
    0,  0,  0,  -1, 1,  0,  0,  0,  0,  1,   // 10 minus the pixel to the left
    -1, 0,  0,  0,  1,  0,  0,  0,  0,  1,   // 11 minus the pixel above-left
    0,  -1, 0,  -1, 4,  -1, 0,  -1, 0,  1,   // 12 Laplacian, 4-neighbour
    -1, -1, -1, -1, 8,  -1, -1, -1, -1, 1,   // 13 Laplacian, 8-neighbour
    1,  -2, 1,  -2, 4,  -2, 1,  -2, 1,  1,   // 14 Laplacian variant
    -1, 0,  -1, 0,  4,  0,  -1, 0,  -1, 1,   // 15 diagonal Laplacian
    0,  -1, 0,  0,  2,  0,  0,  -1, 0,  1,   // 16 vertical second difference
    0,  0,  0,  -1, 2,  -1, 0,  0,  0,  1,   // 17 horizontal second difference
    -1, 1,  1,  -1, -2, 1,  -1, 1,  1,  1,   // 18 compass
    -1, -1, 1,  -1, -2, 1,  1,  1,  1,  1,   // 19 compass
    -1, -1, -1, 1,  -2, 1,  1,  1,  1,  1,   // 20 compass
    1,  -1, -1, 1,  -2, -1, 1,  1,  1,  1,   // 21 compass
    1,  1,  -1, 1,  -2, -1, 1,  1,  -1, 1,   // 22 compass
    1,  1,  1,  1,  -2, 1,  1,  -1, -1, 1,   // 23 compass (coefficients sum to 2)
    1,  1,  1,  1,  -2, 1,  -1, -1, -1, 1,   // 24 compass
    1,  1,  1,  -1, -2, 1,  -1, -1, 1,  1,   // 25 compass
    -1, 0,  1,  -1, 1,  1,  -1, 0,  1,  1,   // 26 directional difference plus the pixel
    -1, -1, 0,  -1, 1,  1,  0,  1,  1,  1,   // 27
    -1, -1, -1, 0,  1,  0,  1,  1,  1,  1,   // 28
    0,  -1, -1, 1,  1,  -1, 1,  1,  0,  1,   // 29
    1,  0,  -1, 1,  1,  -1, 1,  0,  -1, 1,   // 30
    1,  1,  0,  1,  1,  -1, 0,  -1, -1, 1,   // 31
    1,  1,  1,  0,  1,  0,  -1, -1, -1, 1,   // 32
    0,  1,  1,  -1, 1,  1,  -1, -1, 0,  1,   // 33
    1,  2,  1,  0,  0,  0,  -1, -2, -1, 1,   // 34 Sobel, vertical gradient
    1,  0,  -1, 2,  0,  -2, 1,  0,  -1, 1,   // 35 Sobel, horizontal gradient
    -1, -1, -1, 0,  0,  0,  1,  1,  1,  1,   // 36 Prewitt, vertical gradient
    1,  0,  -1, 1,  0,  -1, 1,  0,  -1, 1,   // 37 Prewitt, horizontal gradient
};
