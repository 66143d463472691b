// plasma: a palette-cycling plasma in mode 0x13. The picture is drawn once, a sum of four
// sine waves for each pixel; what moves is the palette, rotated by one entry and written to
// the DAC through its ports at the start of each vertical retrace. Any key ends.
#include <math.h>
#include <vgakit/dos.h>

static far_ptr<uint8_t> screen(0xA000, 0);
static uint8_t sine[256];         // 1..255, one period
static uint8_t palette[256 * 3];  // 6-bit red, green, blue

static void set_mode(uint8_t mode) {
  REGPACK r = {};
  r.r_ax = mode;
  intr(0x10, &r);
}

// Bit 3 of the input status register is set during the vertical retrace: wait for the end
// of one under way, then for the start of the next.
static void wait_retrace() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
}

int dos_main() {
  for (int i = 0; i < 256; ++i) sine[i] = uint8_t(128 + 127 * sin(i * 2 * M_PI / 256));
  // Red, green and blue follow the same wave a third of a period apart.
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = sine[i] >> 2;
    palette[i * 3 + 1] = sine[(i + 85) & 255] >> 2;
    palette[i * 3 + 2] = sine[(i + 170) & 255] >> 2;
  }

  set_mode(0x13);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      screen[uint16_t(y * 320 + x)] = uint8_t((sine[x & 255] + sine[(y * 2) & 255] +
                                               sine[(x + y) & 255] +
                                               sine[(x * 2 - y + 256) & 255]) / 4);

  int shift = 0;
  while (!kbhit()) {
    wait_retrace();
    outp(0x3C8, 0);  // from DAC entry 0 on; the index steps by itself after each blue
    for (int i = 0; i < 256; ++i) {
      const uint8_t* colour = &palette[((i + shift) & 255) * 3];
      outp(0x3C9, colour[0]);
      outp(0x3C9, colour[1]);
      outp(0x3C9, colour[2]);
    }
    shift = (shift + 1) & 255;
  }
  getch();
  set_mode(0x03);
  return 0;
}
