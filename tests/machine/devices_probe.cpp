// A small DOS program on the PC's own devices, for the end-to-end tests. The first key
// chooses what it does:
//   m  resets the mouse, shows its cursor, and for each further key up to 'q' prints
//      "mouse X Y BUTTONS" as int 33h AX=0003h gives them (in mode 13h when the second
//      key is 'g');
//   s  plays 1,193,182 / 2711 Hz (about 440) for a second of the run's clock, then stops;
//   k  installs a keyboard handler that notes each scan code from port 0x60 and chains to
//      the BIOS's, then reads keys with getch up to 'q' and prints the codes and the keys'
//      codes.
#include <cstdio>
#include <string>

#include "machine/dos.h"

namespace {
InterruptHandler g_old_keyboard;
unsigned char g_codes[64];
int g_code_count;
void keyboard_handler() {
  if (g_code_count < 64) g_codes[g_code_count++] = inp(0x60);
  g_old_keyboard();
}
}  // namespace

int dos_main() {
  int what = getch();
  if (what == 'm') {
    REGPACK r{};
    int key = getch();
    if (key == 'g') {
      r.r_ax = 0x13;
      intr(0x10, &r);
    }
    r.r_ax = 0;
    intr(0x33, &r);
    std::printf("reset %04X %u\n", unsigned(r.r_ax), unsigned(r.r_bx));
    r.r_ax = 1;
    intr(0x33, &r);
    while (key != 'q') {
      r.r_ax = 3;
      intr(0x33, &r);
      std::printf("mouse %u %u %u\n", unsigned(r.r_cx), unsigned(r.r_dx), unsigned(r.r_bx));
      key = getch();
    }
    return 0;
  }
  if (what == 's') {
    outp(0x43, 0xB6);
    outp(0x42, 2711 & 0xFF);
    outp(0x42, 2711 >> 8);
    outp(0x61, uint8_t(inp(0x61) | 3));
    delay(1000);
    nosound();
    return 0;
  }
  if (what == 'k') {
    g_old_keyboard = getvect(0x09);
    setvect(0x09, keyboard_handler);
    std::string keys;
    for (int key = 0; key != 'q';) {
      key = getch();
      keys += " " + std::to_string(key);
    }
    setvect(0x09, g_old_keyboard);
    std::printf("codes");
    for (int i = 0; i < g_code_count; ++i) std::printf(" %02X", g_codes[i]);
    std::printf("\nkeys%s\n", keys.c_str());
    return 0;
  }
  return 1;
}
