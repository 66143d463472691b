// A tiny DOS program that exercises the platform end to end: mode set, pixels, palette,
// console text in both modes, keys, the tick word and the exit status.
// The first key chooses a way out: 'e' ends at once with dos_exit(5); 's' spins without
// another call into the platform; anything else reads a second key, goes back to text mode,
// writes its text out to standard output (a test sends its signals once it is there), polls
// until a key is waiting and returns 3 if it is 'q', else 4.
#include <cstdio>

#include "machine/dos.h"

int dos_main() {
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  far_ptr<uint8_t> vga(0xA000, 0);
  for (uint16_t x = 0; x < 320; ++x) vga[uint16_t(100 * 320 + x)] = uint8_t(x);
  outp(0x3C8, 1);
  outp(0x3C9, 63), outp(0x3C9, 0), outp(0x3C9, 0);
  cprintf("ticks %u", unsigned(*my_clock));
  int first = getch();
  if (first == 'e') dos_exit(5);
  if (first == 's') {
    volatile unsigned spin = 0;
    for (;;) spin = spin + 1;
  }
  int second = getch();
  r.r_ax = 0x03;
  intr(0x10, &r);
  cprintf("keys %d %d\n", first, second);
  std::fflush(stdout);
  while (!kbhit()) {
  }
  cprintf("ticks %u\n", unsigned(*my_clock));
  return getch() == 'q' ? 3 : 4;
}
