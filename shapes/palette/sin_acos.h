// The unit quarter circle in 16.16 fixed point, read by Circle2 and FillCircle2.
#pragma once
#include <cstdint>

// Entry i is sin(acos(i / 1024)) * 65536, truncated: [0] = 65536 down to [1023] = 2895.
extern int32_t SIN_ACOS[1024];

// Fills SIN_ACOS; the shape demos call it once at start, before anything is drawn.
void FillSinAcos();
