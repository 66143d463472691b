// A delay counted in BIOS timer ticks.
#pragma once
#include <cstdint>

// Returns once `ticks` ticks (taken as unsigned 16-bit: -1 is 65535) have passed, by
// reading the tick word through my_clock; the word's wrap from 65535 to 0 is harmless.
void wait(int16_t ticks);
