// Interrupt 0x1A, the BIOS time service, on the timer's count in the BIOS data area:
// AH = 00h reads it (CX:DX the count, AL the midnight flag, which the read clears), AH = 01h
// sets it from CX:DX (and clears the flag). The real-time clock's functions are not there:
// they return with the carry flag set, as a BIOS whose clock does not run does.
#pragma once
#include "machine/dos.h"

namespace machine {

class Timer;

// The caller brings the count up to date first (it is a read of the tick count).
void time_bios_interrupt(Timer& timer, REGPACK& regs);

}  // namespace machine
