// truezoom: a true-colour gradient in VESA mode 0x10F (320 x 200, 3 bytes a pixel: blue,
// green, red), written through the banked 64 KB window at A000h. Red rises to the right,
// green downwards, blue along the diagonal; every second (18 timer ticks) the gradient
// steps out, its bands growing narrower. Any key ends; without the VESA BIOS or the mode it
// says so and ends with status 1.
#include <vgakit/dos.h>

static far_ptr<uint8_t> window(0xA000, 0);
static uint16_t granularity;   // KB: the unit of the window's position
static int bank = -1;          // the 64 KB bank the window shows

static void set_text_mode() {
  REGPACK r = {};
  r.r_ax = 0x0003;
  intr(0x10, &r);
}

static void show_bank(int b) {
  REGPACK r = {};
  r.r_ax = 0x4F05;  // window A's position, in granularity units
  r.r_bx = 0;
  r.r_dx = uint16_t(b * 64 / granularity);
  intr(0x10, &r);
  bank = b;
}

// One byte of video memory at `address`, the window moved there first if need be.
static void put(uint32_t address, uint8_t value) {
  if (int(address >> 16) != bank) show_bank(int(address >> 16));
  window[uint16_t(address)] = value;
}

static void draw(int step) {
  const uint32_t scale = 256 + step * 32;  // 1/256ths of a colour step a pixel
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      uint32_t address = y * 960 + x * 3;
      put(address, uint8_t((x + y) * scale / 520));
      put(address + 1, uint8_t(y * scale / 256));
      put(address + 2, uint8_t(x * scale / 320));
    }
}

int dos_main() {
  // Mode information (function 4F01h) into a block the BIOS can reach: WinGranularity is
  // the word at offset 4.
  far_ptr<uint8_t> info = far_ptr<uint8_t>(farstatic(256));
  REGPACK r = {};
  r.r_ax = 0x4F01;
  r.r_cx = 0x10F;
  r.r_es = info.seg;
  r.r_di = info.off;
  intr(0x10, &r);
  if (r.r_ax != 0x004F) {
    cprintf("truezoom: no VESA BIOS with mode 0x10F\n");
    return 1;
  }
  granularity = uint16_t(info[4] | info[5] << 8);
  if (granularity == 0) granularity = 64;
  r = {};
  r.r_ax = 0x4F02;
  r.r_bx = 0x10F;
  intr(0x10, &r);
  if (r.r_ax != 0x004F) {
    cprintf("truezoom: the VESA BIOS refuses mode 0x10F\n");
    return 1;
  }

  for (int step = 0; !kbhit(); step = (step + 1) % 32) {
    draw(step);
    uint16_t start = *my_clock;
    while (uint16_t(*my_clock - start) < 18) {
    }
  }
  getch();
  set_text_mode();
  return 0;
}
