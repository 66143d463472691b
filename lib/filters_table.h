// The table of 38 3 x 3 kernels shared by every filter header. Kernel k is elements
// 10k .. 10k + 8 (top row, middle row, bottom row, each left to right) and its divisor 10k + 9;
// a kernel is selected by its offset Filt = 10k.
#pragma once
#include <cstdint>

constexpr int kKernelCount = 38;
extern const int8_t Filters[kKernelCount * 10];
