// fire: flames in mode 0x13. A 160 x 100 field of heat, shown as 2 x 2 pixels: each frame
// the two rows below the screen get random embers, and every cell becomes a little less
// than the mean of the four cells below it, so the heat rises and fades. The palette, black
// through red and yellow to white, is loaded with one BIOS call (int 10h AX=1012h). Any key
// ends.
#include <vgakit/dos.h>

const int W = 160, H = 100;
static uint8_t heat[H + 2][W];
static far_ptr<uint8_t> screen(0xA000, 0);

static void set_mode(uint8_t mode) {
  REGPACK r = {};
  r.r_ax = mode;
  intr(0x10, &r);
}

static void wait_retrace() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
}

// 0..63 black to red, 64..127 red to yellow, 128..191 yellow to white, then white.
static void load_palette() {
  far_ptr<uint8_t> table = far_ptr<uint8_t>(farstatic(768));
  for (int i = 0; i < 256; ++i) {
    table[uint16_t(i * 3)] = uint8_t(i < 64 ? i : 63);
    table[uint16_t(i * 3 + 1)] = uint8_t(i < 64 ? 0 : i < 128 ? i - 64 : 63);
    table[uint16_t(i * 3 + 2)] = uint8_t(i < 128 ? 0 : i < 192 ? i - 128 : 63);
  }
  REGPACK r = {};
  r.r_ax = 0x1012;  // set a block of DAC registers
  r.r_bx = 0;       // from register 0
  r.r_cx = 256;     // all of them
  r.r_es = table.seg;
  r.r_dx = table.off;
  intr(0x10, &r);
}

static void burn() {
  for (int y = H; y < H + 2; ++y)
    for (int x = 0; x < W; ++x) heat[y][x] = dos::rand() % 2 == 0 ? 0 : 255;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int sum = heat[y + 1][(x + W - 1) % W] + heat[y + 1][x] + heat[y + 1][(x + 1) % W] +
                heat[y + 2][x];
      heat[y][x] = uint8_t(sum * 15 / 64);  // the mean, less 1/16
    }
}

static void show() {
  uint8_t line[320];
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) line[x * 2] = line[x * 2 + 1] = heat[y][x];
    for (int k = 0; k < 2; ++k)
      for (int x = 0; x < 320; ++x) screen[uint16_t((y * 2 + k) * 320 + x)] = line[x];
  }
}

int dos_main() {
  set_mode(0x13);
  load_palette();
  dos::srand(*my_clock);
  while (!kbhit()) {
    burn();
    wait_retrace();
    show();
  }
  getch();
  set_mode(0x03);
  return 0;
}
