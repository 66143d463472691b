// A DOS program for the front-end tests: four coloured quadrants in mode 0x13 until a key,
// then text mode echoing every code that getch returns, one key per line. 'q' ends it with
// status 3, 'e' with a line on standard error and status 4, '$' spins without ever calling
// the platform again, '#' aborts, '%' blocks opening the FIFO "fifo" (retried when a signal
// cuts the wait short) and never calls the platform again, 'w' adds a line "P F" to the
// file "wake_ups": how many times the host's program thread and front-end thread have woken.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/machine.h"
#include "machine/dos.h"

int dos_main() {
  REGPACK r{};
  r.r_ax = 0x13;
  intr(0x10, &r);
  // Colours 1..4: pure red, green, blue, white.
  const uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
  outp(0x3C8, 1);
  for (const auto& c : colours) outp(0x3C9, c[0]), outp(0x3C9, c[1]), outp(0x3C9, c[2]);
  far_ptr<uint8_t> vga(0xA000, 0);
  for (uint16_t y = 0; y < 200; ++y)
    for (uint16_t x = 0; x < 320; ++x)
      vga[uint16_t(y * 320 + x)] = uint8_t(1 + (x >= 160 ? 1 : 0) + (y >= 100 ? 2 : 0));
  getch();

  r.r_ax = 0x03;
  intr(0x10, &r);
  cprintf("ready\r\n");
  while (true) {
    int c = getch();
    if (c == 0)
      cprintf("key 0 %d\r\n", getch());
    else
      cprintf("key %d\r\n", c);
    if (c == 'q') return 3;
    if (c == 'e') {
      std::fputs("frontend_probe: a line on standard error\n", stderr);
      return 4;
    }
    if (c == '$') {
      volatile unsigned long spins = 0;
      while (true) spins = spins + 1;
    }
    if (c == 'w') {
      host::Machine::WakeUps w = host::Machine::current().wake_ups();
      int fd = open("wake_ups", O_WRONLY | O_CREAT | O_APPEND, 0644);
      dprintf(fd, "%llu %llu\n", (unsigned long long)w.program_thread,
              (unsigned long long)w.front_end_thread);
      close(fd);
    }
    if (c == '#') std::abort();
    if (c == '%') {
      while (true) {
        if (std::FILE* f = std::fopen("fifo", "r")) std::fclose(f);
      }
    }
  }
}
