// A DOS program for the front-end tests: four coloured quadrants in mode 0x13 until a key,
// then text mode echoing every code that getch returns, one key per line. 'q' ends it with
// status 3, 'e' with a line on standard error and status 4, '$' spins without ever calling
// the platform again, '#' aborts, '%' blocks opening the FIFO "fifo" (retried when a signal
// cuts the wait short) and never calls the platform again, 'w' adds a line "P F" to the
// file "wake_ups": how many times the host's program thread and front-end thread have woken.
// 'm' writes "mouse X Y B": the mouse driver's position and buttons (int 33h AX=0003h); 'r'
// waits until port 0x60 gives the break code of 'r' itself (93h: the key let go) and then
// writes "released 93"; 's' sounds the speaker at 880 Hz, and silences it the next time; 'b'
// waits for the next key through the BIOS (int 16h AH=00h) and writes "bios XXXX", its word.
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
    if (c == 'm') {
      REGPACK m{};
      m.r_ax = 0x0003;
      intr(0x33, &m);
      cprintf("mouse %d %d %d\r\n", m.r_cx, m.r_dx, m.r_bx);
    }
    if (c == 'r') {
      uint8_t code;
      while ((code = inp(0x60)) != 0x93) kbhit();
      cprintf("released %02X\r\n", code);
    }
    if (c == 'b') {
      REGPACK k{};
      k.r_ax = 0x0000;
      intr(0x16, &k);
      cprintf("bios %04X\r\n", k.r_ax);
    }
    if (c == 's') {
      static bool sounding = false;
      sounding = !sounding;
      if (sounding)
        sound(880);
      else
        nosound();
    }
    if (c == '#') std::abort();
    if (c == '%') {
      while (true) {
        if (std::FILE* f = std::fopen("fifo", "r")) std::fclose(f);
      }
    }
  }
}
